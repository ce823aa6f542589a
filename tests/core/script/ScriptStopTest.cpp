// Stopping a trading-system script that never ends: the chart's stop through the run driver from
// the poll hook (as the workbench's "Стоп" does from its event loop), the process-wide stop from
// another thread (as a signal handler does), and runs started after a process-wide stop.

#include "core/common/StopRequest.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kestrelon::core;

namespace {

constexpr const char* kEndless = "var i: integer;\nbegin\n  i:= 0;\n  while true do i:= i + 1;\nend.";

class ScriptStopTest : public ::testing::Test {
protected:
    ScriptStopTest() : driver(workbench)
    {
        Chart& c = workbench.createChart();
        workbench.makeCurrent(c);
        std::vector<TCandleRec> candles(1);
        for (int num = 1; num <= 5; ++num) {
            TCandleRec rec;
            rec.date = 45000 + num;
            rec.open = rec.high = rec.low = rec.close = 1.2;
            rec.candleColor = -1;
            candles.push_back(rec);
        }
        c.setSeries(candles);
        c.currency = "EUR/USD";
        c.period = c.historyPeriod = "день";
        chart = &c;
    }
    ~ScriptStopTest() override { clearStopRequest(); }

    ScriptTradingSystem& attach(const char* text)
    {
        auto system = std::make_unique<ScriptTradingSystem>();
        system->instance().setText(text);
        ScriptTradingSystem& result = *system;
        chart->trading.system = std::move(system);
        const Chart* charts[] = { chart };
        EXPECT_EQ(compileTradingSystem(result, *chart, workbench.desk, charts), nullptr);
        return result;
    }

    Workbench workbench;
    RunDriver driver;
    Chart* chart = nullptr;
};

TEST_F(ScriptStopTest, StopFromThePollHookInterruptsAnEndlessLoop)
{
    ScriptTradingSystem& system = attach(kEndless);
    int polls = 0;
    system.setInterruptPoll([&] {
        if (++polls == 3)
            driver.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    driver.runLoop(LoopKind::Loop);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(polls, 3);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(chart->trading.lastRunError, "Выполнение скрипта прервано");
    EXPECT_FALSE(workbench.loopRunning);
    EXPECT_EQ(chart->num, 1); // the loop ended with the candle whose run was interrupted
}

TEST_F(ScriptStopTest, ProcessWideStopFromAnotherThreadEndsTheRunAndEveryLaterRun)
{
    attach(kEndless);
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        requestStop();
    });
    driver.runLoop(LoopKind::Loop);
    stopper.join();
    EXPECT_EQ(chart->trading.lastRunError, "Выполнение скрипта прервано");
    EXPECT_FALSE(workbench.loopRunning);

    // A run that starts while the stop stands fails at once, even a script that would end.
    attach("begin\n  SetLot:= 0;\n  Terminate:= False;\nend.");
    chart->trading.lastRunError.clear();
    driver.next();
    EXPECT_EQ(chart->trading.lastRunError, "Выполнение скрипта прервано");

    clearStopRequest();
    chart->trading.lastRunError.clear();
    driver.next();
    EXPECT_EQ(chart->trading.lastRunError, "");
}

TEST_F(ScriptStopTest, InterruptBetweenRunsDoesNotStopTheNextRun)
{
    ScriptTradingSystem& system = attach("begin\n  SetLot:= 0;\n  Terminate:= False;\nend.");
    system.interrupt();
    driver.next();
    EXPECT_EQ(chart->trading.lastRunError, "");
}

} // namespace
