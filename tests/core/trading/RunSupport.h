#pragma once
// A workbench with a run driver and history hooks that attach a C++ trading system to every
// loaded chart, for the run driver and end-to-end tests.

#include "TradingTestSupport.h"

#include "core/dealer/RunDriver.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrelon::core::testing {

class CppSystemHooks final : public ChartSystemHooks {
public:
    explicit CppSystemHooks(CppSystem::Body body) : m_body(std::move(body)) { }
    void loadTradingSystem(Chart& chart) override { attach(chart); }
    void loadDefaultTradingSystem(Chart& chart) override { attach(chart); }
    bool compileScript(Chart&) override { return true; }
    int lines = 10;
    CppSystem* system = nullptr;

private:
    void attach(Chart& chart)
    {
        auto made = std::make_unique<CppSystem>(m_body);
        made->lines = lines;
        system = made.get();
        chart.trading.system = std::move(made);
    }
    CppSystem::Body m_body;
};

// What the driver asked of the windows.
class RecordingRunHooks final : public RunDriverHooks {
public:
    std::function<void()> onMessages;
    int messagePasses = 0;
    int pauses = 0;
    int positions = 0;
    void processMessages() override
    {
        ++messagePasses;
        if (onMessages)
            onMessages();
    }
    void pause(int) override { ++pauses; }
    void positionChart(bool, bool) override { ++positions; }
};

struct RunBench {
    Workbench workbench;
    RecordingRunHooks view;
    RunDriver driver { workbench, &view };
    CppSystemHooks hooks;

    explicit RunBench(CppSystem::Body body) : hooks(std::move(body))
    {
        workbench.hooks = HistoryHooks { &hooks, &driver, nullptr };
        workbench.startupComplete = true;
    }
    // Opens a history into a fresh current chart; the loader attaches the system and loops.
    Chart& open(const std::string& path, bool loopAfterLoad = true)
    {
        Chart& chart = workbench.createChart();
        chart.profile.loopAfterHistoryLoaded = loopAfterLoad;
        workbench.makeCurrent(chart);
        Result<void> loaded = loadHistory(workbench, LoadMode::Interactive, path);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? std::string() : loaded.error().message);
        return *workbench.currentChart();
    }
};

inline std::string fixturePath(const std::string& name)
{
    return std::string(KESTRELON_SOURCE_DIR) + "/tests/core/trading/fixtures/" + name;
}

} // namespace kestrelon::core::testing
