// A whole run over a small daily EUR/USD history with a trading system written in C++: the trade
// log, line by line, and the statistics, checked by hand.

#include "RunSupport.h"

#include "core/common/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrelon::core {
namespace {

using testing::RunBench;
using testing::SystemOutputs;

// Buy on candle 1; a stop loss 50 pips under the open rate and a take profit that the stop
// cancels ("В/О/1 ") on candle 2; sell short on candle 6, reverse to long on candle 8, withdraw
// 100 dollars on candle 9, close on candle 11 and write a summary on the last candle.
void referenceSystem(Dealer& dealer, const ScriptVariables& v, SystemOutputs& out, LayersArray& layers)
{
    layers.setValue(1, 1, dealer.currentCandle().close);
    switch (v.num) {
    case 1: out.setLot = 10000; break;
    case 2:
        (void)dealer.orders().setOrder(v.openRate, -10000, -50);
        (void)dealer.orders().setOrder(v.openRate, -10000, 100, "В/О/1 ");
        break;
    case 6: out.setLot = -10000; break;
    case 8: out.setLot = 20000; break;
    case 9: dealer.changeAccount(-100); break;
    case 11: out.setLot = -v.openLot; break;
    case 12: dealer.addToLog("Сделок: " + std::to_string(dealer.chart().trading.statistics.tradeCount)); break;
    default: break;
    }
}

std::vector<std::string> expectedLines(const std::string& name)
{
    Result<DecodedText> text = readTextFile(testing::fixturePath(name));
    EXPECT_TRUE(text.ok());
    std::vector<std::string> lines;
    std::string_view rest = text.ok() ? std::string_view(text->text) : std::string_view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.workbench.settings.swapToLog = true;
        bench.workbench.settings.swaps[1].swapLong = "-0.5"; // EUR/USD: a long pays half a pip a day
        bench.workbench.settings.swaps[1].swapShort = "0.2"; // a short earns 0.2 pips a day
        bench.workbench.desk.layers.reset(5);
        chart = &bench.open(testing::fixturePath("EURUSD_D_fixture.txt"));
    }
    RunBench bench { referenceSystem };
    Chart* chart = nullptr;
};

// Hand check of the deals (spread 4 pips, so a buy at the close of 1.1520 is at 1.1524):
//  deal 1: long from 1.1524; roll-overs shift the open rate by +0.00005 twice to 1.1525; the stop
//          (1.15245 - 50 pips = 1.14745) closes it on candle 4: 10000 x (1.14745 - 1.1525) = -50.5
//  deal 2: short at 1.1480, shifted by -0.00002 twice (short swap income) to 1.14804, reversed by
//          +20000 at 1.1444: open rate (10000 x 1.14804 - 20000 x 1.1444) / -10000 = 1.14076;
//          three long roll-overs (one over the weekend, 5 days of -0.5 pips) raise it to 1.14101;
//          closed at 1.1590: 10000 x (1.1590 - 1.14101) = 179.9
TEST_F(EndToEnd, TradeLogLineByLine)
{
    const std::vector<std::string> shown = chart->log.shownLines();
    const auto start = std::find(shown.begin(), shown.end(), "> Переход к началу истории.");
    ASSERT_NE(start, shown.end());
    const std::vector<std::string> run(start, shown.end());
    EXPECT_EQ(run, expectedLines("EURUSD_D_fixture.expected.log"));
}

TEST_F(EndToEnd, LineColours)
{
    const std::vector<LogEntry>& entries = chart->log.entries();
    const auto colourOf = [&entries](std::string_view start) {
        for (const LogEntry& entry : entries)
            if (entry.shownText().find(start) != std::string::npos)
                return entry.shownColour();
        return LogColour { 0x123456 };
    };
    EXPECT_EQ(colourOf("ОТКРЫТИЕ 10000"), kLogBlack);
    EXPECT_EQ(colourOf("ИСПОЛНЕН STOP LOSS"), kLogGreen);
    EXPECT_EQ(colourOf("ОТМЕНЕН TAKE PROFIT"), kLogGreen);
    EXPECT_EQ(colourOf("Swap 3 days"), kLogGreen);
    EXPECT_EQ(colourOf("Сделок: 2"), kLogBlack);
    EXPECT_EQ(colourOf("Достигнут конец истории."), kLogBlue);
}

TEST_F(EndToEnd, StatisticsByName)
{
    const TradeStatistics& s = chart->trading.statistics;
    EXPECT_EQ(s.tradeCount, 2);
    EXPECT_EQ(s.winCount, 1);
    EXPECT_EQ(s.lossCount, 1);
    EXPECT_EQ(s.advantage, 0);
    EXPECT_NEAR(s.pipsProfit, 129.4, 1e-9); // -50.5 + 179.9
    EXPECT_NEAR(s.usdProfit, 129.4, 1e-9);
    EXPECT_NEAR(s.percProfit, 12.94, 1e-9); // 129.4 / 10
    EXPECT_NEAR(s.grossProfitUSD, 179.9, 1e-9);
    EXPECT_NEAR(s.grossLossUSD, 50.5, 1e-9);
    EXPECT_NEAR(s.pf, 179.9 / 50.5, 1e-9);
    EXPECT_NEAR(s.dpf, 0, 1e-9); // (179.9 - 179.9) / 50.5
    // the account at the position changes: 1000, 949.5, 949.5, 989.7 (+60 -19.8), 1029.4
    EXPECT_NEAR(s.usdMIDD, 50.5, 1e-9);
    EXPECT_NEAR(s.percMIDD, 5.05, 1e-9);
    EXPECT_NEAR(s.fv, 129.4 / 50.5, 1e-9);
    EXPECT_NEAR(s.pipsMIDD, 50.5, 1e-9);
    EXPECT_NEAR(s.maxAccount, 1029.4, 1e-9);
    EXPECT_EQ(s.avgWinPips, 180);  // Round(179.9)
    EXPECT_EQ(s.avgLossPips, 51);  // Round(50.5)
    EXPECT_EQ(s.expectedPips, 65); // Round((180 - 51) / 2) = Round(64.5)
    // 1000 + 26 - 10.5 - 66 + 60 - 19.8 + 62.2 - 100 + 39.5 + 38.5 - 0.5
    EXPECT_NEAR(chart->trading.account.account, 1029.4, 1e-9);
    EXPECT_DOUBLE_EQ(chart->trading.account.removal, 100);
    EXPECT_EQ(chart->trading.statusBar, (StatusBarTexts { "2", "0", "129.4п.", "129.4$", "12.94%", "50.5$", "0", "2.56" }));
    EXPECT_FALSE(bench.workbench.loopRunning);
    EXPECT_EQ(chart->num, chart->cnt());
}

TEST_F(EndToEnd, DealListAndMarks)
{
    // deal 1, the short segment, the long segment after the reversal, the withdrawal
    ASSERT_EQ(chart->positionMarkCount(), 4);
    const auto& marks = chart->positionMarks();
    EXPECT_DOUBLE_EQ(marks[0].openCandle, 1);
    EXPECT_DOUBLE_EQ(marks[0].closeCandle, 4);
    EXPECT_NEAR(marks[0].pips, -50.5, 1e-9);
    EXPECT_DOUBLE_EQ(marks[1].openCandle, 6);
    EXPECT_DOUBLE_EQ(marks[1].closeCandle, 8);
    EXPECT_DOUBLE_EQ(marks[1].pips, 0); // ended by a reversal
    EXPECT_DOUBLE_EQ(marks[2].openCandle, 8);
    // the withdrawal on candle 9 came after the long segment's record and keeps its own values
    EXPECT_DOUBLE_EQ(marks[3].openPrice, -1);
    EXPECT_DOUBLE_EQ(marks[3].closePrice, -1);
    EXPECT_DOUBLE_EQ(marks[3].dollars, -100);
    // the roll-overs and the close on candle 11 went to the segment's record
    EXPECT_NEAR(marks[2].openPrice, 1.14101, 1e-12);
    EXPECT_DOUBLE_EQ(marks[2].closeCandle, 11);
    EXPECT_NEAR(marks[2].pips, 179.9, 1e-9);
    EXPECT_NEAR(marks[2].dollars, 179.9, 1e-9);
    // order marks: orders 1 and 2 active on candles 2 and 3
    ASSERT_EQ(chart->orderMarkCount(), 4);
    EXPECT_DOUBLE_EQ(chart->orderMarks()[3].candle, 3);
    EXPECT_DOUBLE_EQ(chart->orderMarks()[3].orderNumber, 2);
    // layer 1 carries each candle's close
    EXPECT_DOUBLE_EQ(chart->layerValue(7, 1, LayerAttribute::Rate), 1.1420);
}

} // namespace
} // namespace kestrelon::core
