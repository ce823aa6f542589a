#pragma once
// What the history side of the workbench asks of the parts built on top of it: the trading system
// (attach, compile, open the editor), the run results (reset), the run driver (first candle or
// loop) and the windows (progress, refresh of the actions, current-chart display). Every method
// has a harmless default, so the core runs with no hooks at all.
//
// Without a trading-system host (attachesTradingSystems() false) a load ends once the series is in
// place: it does not compile and does not run the first candle or the loop.

#include <string>

namespace kestrelon::core {

class Chart;

enum class LoadStage { Loading, Converting, Done };

class HistoryHooks {
public:
    virtual ~HistoryHooks() = default;

    // The trading system. loadTradingSystem reads chart.scriptFileName (it exists);
    // loadDefaultTradingSystem takes the default settings of the program INI and the template.
    virtual bool attachesTradingSystems() const { return false; }
    virtual void loadTradingSystem(Chart&) { }
    virtual void loadDefaultTradingSystem(Chart&) { }
    // Compiles the chart's script; false when the engine holds a compile error.
    virtual bool compileScript(Chart&) { return true; }
    virtual void openScriptEditor(Chart&) { } // acTS after a compile error
    // AskSaveTS: offered before a chart is closed.
    virtual void askSaveTradingSystem(Chart&) { }

    // ClearStatistic: reset the chart's run results.
    virtual void resetRunResults(Chart&) { }
    // The run driver: acLoop, or StepToCandle(num) and a repaint.
    virtual void runLoop(Chart&) { }
    virtual void stepToCandle(Chart&, int) { }

    // Windows.
    virtual void progress(LoadStage, int /*position*/, int /*maximum*/) { }
    virtual void refreshActions() { }
    virtual void currentChartChanged(Chart*) { }
    virtual void chartLoaded(Chart&) { } // repaint, PositionChart, focus
};

} // namespace kestrelon::core
