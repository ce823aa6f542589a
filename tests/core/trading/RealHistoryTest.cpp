// A loop over a real daily history (EURUSD_D.txt, 5015 candles from 04.11.2009 to 14.11.2025) with
// a trading system that holds a position for 500 candles out of every 1000, long and short in
// turn. The deals were checked by hand against the file's closes (spread 4 pips, no swaps).

#include "RunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kestrelon::core {
namespace {

using testing::RunBench;
using testing::SystemOutputs;

void holdHalfTheTime(Dealer&, const ScriptVariables& v, SystemOutputs& out, LayersArray&)
{
    if (v.num % 1000 == 500)
        out.setLot = (v.num / 1000) % 2 == 0 ? 10000 : -10000;
    else if (v.num % 1000 == 0 && v.openLot != 0)
        out.setLot = -v.openLot;
}

TEST(RealHistory, LoopRunsToTheEndOfEurUsdDaily)
{
    const std::string path = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "shared data not present: " << path;
    RunBench bench(holdHalfTheTime);
    bench.workbench.desk.startAccount = "100000"; // no margin call on a 10000 lot
    Chart& chart = bench.open(path);
    ASSERT_EQ(chart.cnt(), 5015);
    EXPECT_EQ(chart.num, 5015);
    EXPECT_FALSE(bench.workbench.loopRunning);
    EXPECT_EQ(chart.log.shownLines().back(), "> Достигнут конец истории.");
    // deal 1: long at the close of candle 500 (09.06.2011, 1.45367) + 4 pips = 1.45407, sold at the
    //         close of candle 1000 (13.01.2013, 1.33579): (1.33579 - 1.45407) x 10000 = -1182.8
    // deal 2: short at candle 1500 (19.08.2014, 1.33203), bought back at candle 2000 (25.03.2016,
    //         1.11624 + 0.0004 = 1.11664): (1.33203 - 1.11664) x 10000 = 2153.9
    // deals 3..5 in the same way: -379.7, 1979.2, 845.7
    const std::vector<std::string> lines = chart.log.shownLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "13.01.2013 00:00:00 ЗАКРЫТИЕ -10000 EUR/USD 1.33579 Итог = -1182.8$ (-1182.8п.)"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "25.03.2016 00:00:00 ЗАКРЫТИЕ 10000 EUR/USD 1.11664 Итог = 2153.9$ (2153.9п.)"),
              lines.end());
    const TradeStatistics& s = chart.trading.statistics;
    EXPECT_EQ(s.tradeCount, 5);
    EXPECT_EQ(s.winCount, 3);
    EXPECT_EQ(s.lossCount, 2);
    EXPECT_NEAR(s.pipsProfit, 3416.3, 1e-6);     // -1182.8 + 2153.9 - 379.7 + 1979.2 + 845.7
    EXPECT_NEAR(s.grossProfitUSD, 4978.8, 1e-6); // 2153.9 + 1979.2 + 845.7
    EXPECT_NEAR(s.grossLossUSD, 1562.5, 1e-6);   // 1182.8 + 379.7
    EXPECT_NEAR(s.pf, 4978.8 / 1562.5, 1e-9);
    EXPECT_NEAR(s.dpf, (4978.8 - 2153.9) / 1562.5, 1e-9);
    EXPECT_EQ(s.avgWinPips, 1660); // Round(4978.8 / 3 = 1659.6)
    EXPECT_EQ(s.avgLossPips, 782); // Round(781.25)
    EXPECT_EQ(s.maxWinStreak, 2);  // L W L W W
    EXPECT_EQ(s.maxLossStreak, 1);
    // the account at the closes: 98817.2, 100971.1, 100591.4, 102570.6, 103416.3 (peak 100000 first)
    EXPECT_NEAR(s.usdMIDD, 1182.8, 1e-6);
    EXPECT_NEAR(s.pipsMIDD, 1182.8, 1e-6);
    EXPECT_NEAR(s.percProfit, 3.4163, 1e-9); // 3416.3 / (100000 / 100)
    EXPECT_NEAR(s.fv, 3416.3 / 1182.8, 1e-9);
    EXPECT_NEAR(chart.trading.account.account, 103416.3, 1e-6);
    EXPECT_EQ(chart.positionMarkCount(), 5);
}

} // namespace
} // namespace kestrelon::core
