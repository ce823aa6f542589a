// A PascalScript trading system that calls every script function backtests a real history from
// the first candle to the last; its first deals are checked by hand against the history's lines.
//
// systems/all_functions.pas on EURUSD_D.txt with a start deposit of 5000: on a CrossMA(5, 20)
// cross it takes a position of 10000 at the close (SetLot) and places a stop 50 pips and a take
// profit 100 pips away, linked so that one cancels the other (В/О/). Candle n is line n + 1 of
// the file (line 1 is the header). EUR/USD spread: 4 pips.

#include "core/dealer/RunDriver.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptHostHooks.h"
#include "core/script/ScriptLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

const std::string kSystems = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/systems/";
const std::string kData = std::string(KESTRELON_SHARED_DATA) + "/";

class ScriptHostBacktestTest : public ::testing::Test {
protected:
    ScriptHostBacktestTest() : driver(bench), hooks(bench)
    {
        bench.hooks = HistoryHooks { &hooks, &driver, nullptr };
        bench.startupComplete = true;
    }

    Chart& backtest(const std::string& system, const std::string& history)
    {
        Chart& chart = bench.createChart();
        bench.makeCurrent(chart);
        chart.scriptFileName = kSystems + system;
        bench.settings.scriptsPath.clear();
        Result<void> loaded = loadHistory(bench, LoadMode::Interactive, kData + history);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
        EXPECT_EQ(hooks.lastCompileMessage(), "");
        return chart;
    }

    static bool hasLine(const Chart& chart, const std::string& line)
    {
        for (const std::string& shown : chart.log.shownLines())
            if (shown == line)
                return true;
        return false;
    }

    Workbench bench;
    RunDriver driver;
    ScriptHostHooks hooks;
};

TEST_F(ScriptHostBacktestTest, EveryFunctionSystemRunsToTheEndWithDealsCheckedByHand)
{
    bench.desk.startAccount = "5000";
    Chart& chart = backtest("all_functions.pas", "EURUSD_D.txt");
    ASSERT_EQ(chart.trading.lastRunError, "");
    EXPECT_EQ(chart.num, chart.cnt());
    EXPECT_EQ(chart.cnt(), 5015);
    const auto& marks = chart.positionMarks();
    ASSERT_GE(marks.size(), 3U);

    // Deal 1. Candle 30 (08.12.2009, close 1.46909): downward cross, sell 10000 at the bid close;
    // stop buy at 1.46909 + 50 / 10000 = 1.47409. Candle 31 (09.12.2009, high 1.47809): the ask
    // range 1.46909 + 0.0004 .. 1.47809 + 0.0004 crosses it: closed at 1.47409,
    // (1.46909 - 1.47409) * 10000 = -50 pips, -50 * 10000 / 10000 = -50 dollars.
    EXPECT_EQ(marks[0].openCandle, 30);
    EXPECT_DOUBLE_EQ(marks[0].openPrice, 1.46909);
    EXPECT_EQ(marks[0].closeCandle, 31);
    EXPECT_DOUBLE_EQ(marks[0].closePrice, 1.47409);
    EXPECT_NEAR(marks[0].pips, -50, 1e-9);
    EXPECT_NEAR(marks[0].dollars, -50, 1e-9);
    EXPECT_TRUE(hasLine(chart, "08.12.2009 00:00:00 ВЫСТАВИТЬ ОРДЕР 1: 10000 EUR/USD 1.47409 В/О/2 "));
    EXPECT_TRUE(hasLine(chart, "08.12.2009 00:00:00 ОТКРЫТИЕ -10000 EUR/USD 1.46909"));
    EXPECT_TRUE(
        hasLine(chart, "09.12.2009 00:00:00 ИСПОЛНЕН STOP LOSS ЗАКРЫТИЕ 10000 EUR/USD 1.47409 Итог = -50$ (-50п.)"));
    // The take profit is cancelled by the stop's execution (В/О/1), then the script sees
    // PrevState once and deletes the cancelled order 2.
    EXPECT_TRUE(hasLine(chart, "09.12.2009 00:00:00 ОТМЕНЕН TAKE PROFIT 10000 EUR/USD 1.45909"));
    EXPECT_TRUE(hasLine(chart, "09.12.2009 00:00:00 ЗАКРЫТИЕ -50п."));

    // Deal 2. Candle 106 (07.03.2010, close 1.36350): upward cross, buy at the ask
    // 1.36350 + 0.0004 = 1.3639; stop sell at 1.3635 - 0.0050 = 1.3585. Candle 107 (low 1.36038)
    // stays above it; candle 108 (09.03.2010, low 1.35337) reaches it:
    // (1.3585 - 1.3639) * 10000 = -54 pips.
    EXPECT_EQ(marks[1].openCandle, 106);
    EXPECT_DOUBLE_EQ(marks[1].openPrice, 1.3639);
    EXPECT_EQ(marks[1].closeCandle, 108);
    EXPECT_DOUBLE_EQ(marks[1].closePrice, 1.3585);
    EXPECT_NEAR(marks[1].pips, -54, 1e-9);
    // The run after the opening sees it once, with the margin-call rate and the profit at the close
    // of candle 107: (1.36147 - 1.3639) * 10000 = -24.3 dollars.
    bool openingSeen = false;
    for (const std::string& line : chart.log.shownLines())
        openingSeen = openingSeen
                      || (line.rfind("08.03.2010 00:00:00 ОТКРЫТИЕ 0п., маржин-колл ", 0) == 0
                          && line.find(", прибыль -24.3") != std::string::npos);
    EXPECT_TRUE(openingSeen);

    // Deal 3. Candle 119 (22.03.2010, close 1.35661): sell; take profit buy at 1.35661 - 0.0100 =
    // 1.34661. Candle 120 (23.03.2010, low 1.34584, ask 1.34624) reaches it: +100 pips.
    EXPECT_EQ(marks[2].openCandle, 119);
    EXPECT_DOUBLE_EQ(marks[2].closePrice, 1.34661);
    EXPECT_NEAR(marks[2].pips, 100, 1e-9);

    // The first candle: the spread between Spread(close) and the close, 4 pips.
    EXPECT_TRUE(hasLine(chart, "04.11.2009 00:00:00 Пара EUR/USD, спред 4п."));
    // Candle 31 = MinCandle + 30 (09.12.2009, a Wednesday): the week from Sunday 06.12 up to the
    // current candle; highs 1.48729, 1.49042, 1.48652, 1.47809.
    EXPECT_TRUE(hasLine(chart, "09.12.2009 00:00:00 Максимум недели 1.49042"));
    // Layer 1 is Move(5) of the close: candle 40 = (1.45383 + 1.45219 + 1.43427 + 1.43364 +
    // 1.43301) / 5 = 7.20694 / 5 = 1.441388 -> 1.4414; width and colour, set on the first candle
    // only, stay.
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 1, LayerAttribute::Rate), 1.4414);
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 1, LayerAttribute::Width), 2);
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 1, LayerAttribute::Color), 8421376); // clTeal
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 4, LayerAttribute::DrawType), 1);

    // Candle colours: lime on some white candles above the channel middle, none elsewhere.
    int lime = 0;
    for (int num = 1; num <= chart.cnt(); ++num) {
        const double colour = chart.candle(num).candleColor;
        EXPECT_TRUE(colour == -1 || colour == 65280) << num;
        lime += colour == 65280 ? 1 : 0;
    }
    EXPECT_GT(lime, 100);

    // ChangeAccount(-100) on the first hundredth candle with more than 100 dollars of profit:
    // one withdrawal (a deal-list record with prices -1), and the account adds up.
    int withdrawals = 0;
    for (const TPositionMarkRec& mark : marks)
        withdrawals += mark.openPrice == -1 ? 1 : 0;
    EXPECT_EQ(withdrawals, 1);
    const TradingState& trading = chart.trading;
    EXPECT_DOUBLE_EQ(trading.account.removal, 100);
    EXPECT_DOUBLE_EQ(trading.account.payment, 5000);
    EXPECT_NEAR(trading.account.account, 5000 + trading.statistics.usdProfit - 100, 1e-6);
    EXPECT_EQ(trading.statistics.tradeCount, trading.statistics.winCount + trading.statistics.lossCount);
    EXPECT_GT(trading.statistics.tradeCount, 100);

    // SingleCourse_ON on candle Cnt - 5 closes the position, deletes the orders and switches
    // trading off for the last candles.
    EXPECT_TRUE(bench.desk.singleCourse);
    EXPECT_EQ(trading.position.openLot, 0);
    EXPECT_TRUE(trading.orders.empty());
    const std::vector<std::string> log = chart.log.shownLines();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[log.size() - 2].rfind("09.11.2025 00:00:00 > Торговля остановлена, сделок ", 0), 0U)
        << log[log.size() - 2];
    EXPECT_EQ(log.back(), "> Достигнут конец истории.");
}

TEST_F(ScriptHostBacktestTest, TerminateStopsTheRunOnItsCandle)
{
    Chart& chart = backtest("account_terminate.pas", "USDJPY_D.txt");
    ASSERT_EQ(chart.trading.lastRunError, "");
    EXPECT_EQ(chart.num, 401); // MinCandle + 400
    const std::vector<std::string> log = chart.log.shownLines();
    ASSERT_GE(log.size(), 2U);
    EXPECT_NE(log[log.size() - 2].find(" Итог "), std::string::npos);
    EXPECT_NE(log[log.size() - 2].find("$ на 401"), std::string::npos);
    EXPECT_EQ(log.back().substr(log.back().size() - std::string("> Работа скрипта прервана...").size()),
              "> Работа скрипта прервана...");
    // SingleCourse_ON when the pips fell below -150: noted once, no position change after it.
    std::size_t off = log.size();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].find("> Просадка больше 150п.") != std::string::npos && off == log.size())
            off = i;
    ASSERT_LT(off, log.size());
    for (std::size_t i = off + 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].find("ОТКРЫТИЕ"), std::string::npos) << log[i];
    EXPECT_TRUE(bench.desk.singleCourse);
    EXPECT_EQ(chart.trading.position.openLot, 0);
    // Terminate leaves no order marks and no layer values for its candle.
    EXPECT_DOUBLE_EQ(chart.candle(401).candleColor, -1);
    EXPECT_GT(chart.positionMarks().size(), 10U);
}

} // namespace
