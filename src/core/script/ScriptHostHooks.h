#pragma once
// The trading-system side of a history load, with our script engine: attaching a chart's trading
// system from its file or from the template, and CompileTS with the Layers array sized from all
// open charts. Resetting, stepping and looping are the run driver's (ChartRunHooks), the windows'
// part is ChartViewHooks: a workbench's owner composes the three. The trading-system file loader
// (TradingSystemHooks) holds one of these for its compiles.
//
// The trading-system file is read as script lines only (readTradingSystemFile below); its settings
// sections are the trading-system file loader's.

#include "core/history/HistoryHooks.h"
#include "core/script/ScriptHost.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrelon::core {

class Workbench;

class ScriptHostHooks : public ChartSystemHooks {
public:
    explicit ScriptHostHooks(Workbench& workbench) : m_workbench(workbench) { }

    void loadTradingSystem(Chart& chart) override;
    void loadDefaultTradingSystem(Chart& chart) override;
    bool compileScript(Chart& chart) override;
    // The chart's script put back into its state right after its last successful compile, without
    // compiling (restartTradingSystem); false when there is none (compile it then).
    bool restartScript(Chart& chart);

    // The text of the last compile error shown ("Ошибка компиляции в ..."), empty after success.
    const std::string& lastCompileMessage() const { return m_lastCompileMessage; }

private:
    std::vector<const Chart*> openCharts() const;

    Workbench& m_workbench;
    std::string m_lastCompileMessage;
};

} // namespace kestrelon::core
