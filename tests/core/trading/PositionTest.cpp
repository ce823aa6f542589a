// The position worker, the account and the run statistics, driven through the dealer.

#include "TradingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::DealerBench;
using testing::setCandles;

class PositionTest : public ::testing::Test {
protected:
    // Two candles let a deal open on one day and close on the next. Their number also limits the
    // list of deal marks, which FullDealListOverwritesItsLastRecord relies on.
    void SetUp() override
    {
        setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.5220, 1.4850, 1.5000 },
                                  { 2026, 12, 21, 0, 0, 1.5000, 1.5250, 1.4900, 1.5100 } });
        bench.start(1);
        bench.chart.log.clear();
    }
    // position() and statistics() return references to the live state, so a reference kept from
    // them shows the next trade too; account() returns a copy.
    const PositionState& position() const { return bench.chart.trading.position; }
    const TradeStatistics& statistics() const { return bench.chart.trading.statistics; }
    double account() const { return bench.chart.trading.account.account; }

    DealerBench bench;
};

TEST_F(PositionTest, OpensLong)
{
    bench.trade(10000, 1.5);
    EXPECT_EQ(position().openLot, 10000);
    EXPECT_DOUBLE_EQ(position().openRate, 1.5);
    EXPECT_DOUBLE_EQ(position().carryRate, 1.5);
    EXPECT_DOUBLE_EQ(position().openDate, bench.chart.candle(1).date);
    ASSERT_EQ(bench.lines().size(), 1U);
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ОТКРЫТИЕ 10000 EUR/USD 1.5000");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogBlack);
    EXPECT_FALSE(bench.chart.log.entries()[0].prefixed);
    ASSERT_EQ(bench.chart.positionMarkCount(), 1);
    EXPECT_DOUBLE_EQ(bench.chart.positionMarks()[0].openCandle, 1);
    EXPECT_DOUBLE_EQ(bench.chart.positionMarks()[0].openPrice, 1.5);
    EXPECT_EQ(bench.desk.prevState, "ОТКРЫТИЕ");
}

// A reversal books nothing to the account: the long's 100 pips are folded into the new opening
// rate, 1.52 instead of 1.51. The final 200 is therefore 100 from the long (1.50 to 1.51) and 100
// from the short (1.51 to 1.50).
TEST_F(PositionTest, ReversesLongToShort)
{
    bench.trade(10000, 1.5);
    bench.trade(-20000, 1.51);
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 ПЕРЕВОРОТ -20000 EUR/USD 1.5100");
    EXPECT_EQ(position().openLot, -10000);
    // (10000 x 1.5 - 20000 x 1.51) / (10000 - 20000) = 1.52
    EXPECT_NEAR(position().openRate, 1.52, 1e-12);
    EXPECT_DOUBLE_EQ(account(), 1000); // nothing realised
    EXPECT_EQ(statistics().tradeCount, 0);
    bench.stand(2);
    bench.trade(10000, 1.50);
    // 10000 x (1.50 - 1.52) x -1 = 200 pips; (1.50 - 1.52) x -10000 = 200 dollars
    EXPECT_EQ(bench.lines()[2], "21.12.2026 00:00:00 ЗАКРЫТИЕ 10000 EUR/USD 1.5000 Итог = 200$ (200п.)");
    EXPECT_EQ(position().openLot, 0);
    EXPECT_NEAR(account(), 1200, 1e-9);
    EXPECT_EQ(statistics().tradeCount, 1);
    EXPECT_NEAR(statistics().pipsProfit, 200, 1e-9);
    // There are two marks but one counted trade, because the reversal ends the first mark and
    // starts the second. The first shows 0 pips as its gain was carried on.
    ASSERT_EQ(bench.chart.positionMarkCount(), 2);
    const TPositionMarkRec& first = bench.chart.positionMarks()[0];
    EXPECT_DOUBLE_EQ(first.closeCandle, 1);
    EXPECT_DOUBLE_EQ(first.closePrice, 1.51);
    EXPECT_DOUBLE_EQ(first.pips, 0);
    const TPositionMarkRec& second = bench.chart.positionMarks()[1];
    EXPECT_NEAR(second.openPrice, 1.52, 1e-12);
    EXPECT_DOUBLE_EQ(second.closeCandle, 2);
    EXPECT_NEAR(second.pips, 200, 1e-9);
    EXPECT_NEAR(second.dollars, 200, 1e-9);
}

TEST_F(PositionTest, AddsThenClosesPart)
{
    bench.trade(10000, 1.5);
    bench.trade(10000, 1.51);
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 ДОЛИВКА 10000 EUR/USD 1.5100");
    EXPECT_NEAR(position().openRate, 1.505, 1e-12); // (1.5 + 1.51) / 2
    // A partial close books nothing to the account either. Selling the rest at 1.52 would give
    // (1.52 - 1.49) x 10000 = 300, the 150 pips of both halves.
    bench.trade(-10000, 1.52);
    EXPECT_EQ(bench.lines()[2], "18.12.2026 00:00:00 ЧАСТИЧНОЕ ЗАКРЫТИЕ -10000 EUR/USD 1.5200");
    // (20000 x 1.505 - 10000 x 1.52) / (20000 - 10000) = 1.49: the closed part's 150 pips stay in it
    EXPECT_NEAR(position().openRate, 1.49, 1e-12);
    EXPECT_EQ(position().openLot, 10000);
    EXPECT_DOUBLE_EQ(account(), 1000);
    EXPECT_EQ(bench.desk.prevState, "ЧАСТИЧНОЕ ЗАКРЫТИЕ");
}

// A deal that ends at 0 counts as a trade but as neither win nor loss, and its line has no total.
TEST_F(PositionTest, CloseWithoutResultHasNoTotal)
{
    bench.trade(10000, 1.5);
    bench.trade(-10000, 1.5);
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 ЗАКРЫТИЕ -10000 EUR/USD 1.5000");
    EXPECT_EQ(statistics().tradeCount, 1);
    EXPECT_EQ(statistics().winCount + statistics().lossCount, 0);
}

TEST(UsdBasedPosition, ResultIsDividedByTheClosingRate)
{
    DealerBench bench("USD/CHF");
    setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.2, 1.22, 1.19, 1.2 } });
    bench.start(1);
    bench.trade(10000, 1.2);
    // The profit of a USD/CHF deal arises in francs: 100 francs at 1.21 are 82.64 dollars. The
    // pips are not divided and stay 100.
    bench.trade(-10000, 1.21);
    // (1.21 - 1.2) x 10000 / 1.21 = 82.644...
    EXPECT_NEAR(bench.chart.trading.account.account, 1000 + 100 / 1.21, 1e-9);
    EXPECT_EQ(bench.lines().back(), "18.12.2026 00:00:00 ЗАКРЫТИЕ -10000 USD/CHF 1.2100 Итог = 82.64$ (100п.)");
}

TEST_F(PositionTest, WithdrawalNeverTakesMoreThanAPositiveAccount)
{
    // The attached system does nothing itself; it is there so that the variable updates sent on an
    // account change can be read back.
    testing::CppSystem& system
        = bench.attach([](Dealer&, const ScriptVariables&, testing::SystemOutputs&, LayersArray&) {});
    bench.dealer().changeAccount(-5000);
    // 5000 is asked, but the account holds 1000, so 1000 is taken, and that is also what the
    // removal total, the log and the mark show.
    EXPECT_DOUBLE_EQ(account(), 0);
    EXPECT_DOUBLE_EQ(bench.chart.trading.account.removal, 1000);
    EXPECT_EQ(bench.lines().back(), "18.12.2026 00:00:00 СНЯТЬ СО СЧЕТА: 1000$");
    ASSERT_EQ(bench.chart.positionMarkCount(), 1);
    const TPositionMarkRec& mark = bench.chart.positionMarks()[0];
    // A movement of the account has no deal price: its mark has -1 for both prices and the amount
    // in dollars, negative for a withdrawal.
    EXPECT_DOUBLE_EQ(mark.openPrice, -1);
    EXPECT_DOUBLE_EQ(mark.closePrice, -1);
    EXPECT_DOUBLE_EQ(mark.dollars, -1000);
    ASSERT_EQ(system.updates.size(), 2U);
    EXPECT_EQ(system.updates[0].first, "Account");
    EXPECT_EQ(system.updates[1].first, "Removal");
    // with the account at 0 a withdrawal is taken as asked
    bench.dealer().changeAccount(-100);
    EXPECT_DOUBLE_EQ(account(), -100);
}

TEST_F(PositionTest, DepositAddsToPayment)
{
    bench.dealer().changeAccount(250.5);
    EXPECT_DOUBLE_EQ(account(), 1250.5);
    // payment starts at the deposit of 1000 and grows with the top-up: 1000 + 250.5.
    EXPECT_DOUBLE_EQ(bench.chart.trading.account.payment, 1250.5);
    EXPECT_EQ(bench.lines().back(), "18.12.2026 00:00:00 ПОПОЛНИТЬ СЧЕТ: 250.5$");
    bench.dealer().changeAccount(0); // nothing
    EXPECT_EQ(bench.lines().size(), 1U);
}

TEST_F(PositionTest, SingleCourseOnClosesCancelsAndSwitchesTradingOff)
{
    EXPECT_EQ(bench.dealer().orders().setOrder(1.52, 10000).value(), OrderResult::Placed);
    bench.trade(-10000, 1.49);
    bench.chart.log.clear();
    bench.dealer().singleCourseOn("Стоп торговле");
    // a short closes at the history's close 1.5000, without the spread
    ASSERT_EQ(bench.lines().size(), 3U);
    // The lines come in a fixed order: close, delete, message. The loss is (1.49 - 1.50) x 10000 =
    // -100; with the spread of 4 pips it would be -104.
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ЗАКРЫТИЕ 10000 EUR/USD 1.5000 Итог = -100$ (-100п.)");
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 СНЯТЬ ВСЕ ОРДЕРА");
    EXPECT_EQ(bench.lines()[2], "18.12.2026 00:00:00 > Стоп торговле");
    EXPECT_EQ(bench.chart.log.entries()[2].shownColour(), kLogBlue);
    EXPECT_TRUE(bench.desk.singleCourse);
    // With the switch already on, a second call writes no line, so its text is not shown.
    bench.dealer().singleCourseOn("again");
    EXPECT_EQ(bench.lines().size(), 3U);
    EXPECT_EQ(bench.dealer().orders().setOrder(1.52, 10000).value(), OrderResult::TradingOff);
}

TEST_F(PositionTest, FullDealListOverwritesItsLastRecord)
{
    // two candles: at most 10 x 2 = 20 records; 25 deals want 25
    for (int i = 1; i <= 25; ++i) {
        // Deal i makes 10 x i pips. Deals 1 to 19 fill indexes 0 to 18, and from deal 20 on the
        // result goes to index 19, so index 18 keeps 190 while the last one ends at 250.
        bench.trade(10000, 1.5);
        bench.trade(-10000, 1.5 + 0.001 * i);
    }
    EXPECT_EQ(bench.chart.positionMarkCount(), 20);
    // the last deal (1.5250 - 1.5000 = 250 pips) was written into the last record
    EXPECT_NEAR(bench.chart.positionMarks().back().pips, 250, 1e-9);
    EXPECT_NEAR(bench.chart.positionMarks()[18].pips, 190, 1e-9);
    // A deposit needs a mark too and, with the list full, replaces the last deal's.
    bench.dealer().changeAccount(10);
    EXPECT_EQ(bench.chart.positionMarkCount(), 20);
    EXPECT_DOUBLE_EQ(bench.chart.positionMarks().back().dollars, 10);
}

// Deals by pips: +30, 0, +20, -10 on EUR/USD with lot 10000, so dollars equal pips.
TEST_F(PositionTest, StatisticsOfFourDeals)
{
    const double exits[] = { 1.5030, 1.5000, 1.5020, 1.4990 };
    for (double exit : exits) {
        bench.trade(10000, 1.5);
        bench.trade(-10000, exit);
    }
    const TradeStatistics& s = statistics();
    EXPECT_EQ(s.tradeCount, 4);
    EXPECT_EQ(s.winCount, 2);
    EXPECT_EQ(s.lossCount, 1);
    EXPECT_EQ(s.advantage, 1);
    EXPECT_EQ(s.avgWinPips, 25); // Round(50 / 2)
    EXPECT_EQ(s.avgLossPips, 10);
    EXPECT_EQ(s.maxWinStreak, 2); // the 0 deal does not break the streak
    EXPECT_EQ(s.maxLossStreak, 1);
    EXPECT_NEAR(s.grossProfitUSD, 50, 1e-9);
    EXPECT_NEAR(s.grossLossUSD, 10, 1e-9);
    // Gross profit over gross loss is 50 / 10; the next value first takes the largest win, 30, out
    // of the profit.
    EXPECT_NEAR(s.pf, 5, 1e-9);
    EXPECT_NEAR(s.dpf, 2, 1e-9); // (50 - 30) / 10
    EXPECT_NEAR(s.usdProfit, 40, 1e-9);
    EXPECT_NEAR(s.percProfit, 4, 1e-9); // 40 / (1000 / 100)
    EXPECT_NEAR(s.maxWinPips, 30, 1e-9);
    EXPECT_NEAR(s.maxLossPips, 10, 1e-9);
    // account 1000 -> 1030 (peak) -> 1030 -> 1050 (peak) -> 1040: drawdown 10, FV 40 / 10 = 4
    EXPECT_NEAR(s.usdMIDD, 10, 1e-9);
    EXPECT_NEAR(s.fv, 4, 1e-9);
    EXPECT_NEAR(s.pipsMIDD, 10, 1e-9);
    // MO = Round((2 x 25 - 1 x 10) / 4) = 10
    EXPECT_EQ(s.expectedPips, 10);
    // The texts carry their units: 40 pips, 40 dollars, and 4 percent of the 1000 deposit.
    const StatusBarTexts& bar = bench.chart.trading.statusBar;
    EXPECT_EQ(bar[0], "4");
    EXPECT_EQ(bar[1], "1");
    EXPECT_EQ(bar[2], "40п.");
    EXPECT_EQ(bar[3], "40$");
    EXPECT_EQ(bar[4], "4%");
    EXPECT_EQ(bar[5], "10$");
    EXPECT_EQ(bar[6], "2");
    EXPECT_EQ(bar[7], "4");
}

TEST(AverageWin, RoundsHalvesUpward)
{
    TradeStatistics s;
    s.reset(1000);
    s.closingUpdate(10);
    s.closingUpdate(15);
    // Rounding halves to the even number would give 12 here and 10 for the 10.5 below.
    EXPECT_EQ(s.avgWinPips, 13); // 12.5 -> 13
    TradeStatistics t;
    t.reset(1000);
    t.closingUpdate(10);
    t.closingUpdate(11);
    EXPECT_EQ(t.avgWinPips, 11); // 10.5 -> 11
    t.closingUpdate(-3);
    t.closingUpdate(-4);
    // Losses are averaged as positive amounts, (3 + 4) / 2 = 3.5, and the two wins before them do
    // not enter.
    EXPECT_EQ(t.avgLossPips, 4); // 3.5 -> 4
}

TEST_F(PositionTest, DrawdownFromAPeak)
{
    bench.trade(10000, 1.5);
    bench.trade(-10000, 1.52); // +200: account 1200, the peak
    bench.trade(10000, 1.5);
    bench.trade(-10000, 1.47); // -300: account 900
    EXPECT_NEAR(statistics().usdMIDD, 300, 1e-9);
    // The percentage is taken from the start deposit, 300 / (1000 / 100) = 30, not from the peak
    // of 1200, which would give 25.
    EXPECT_NEAR(statistics().percMIDD, 30, 1e-9);
    EXPECT_NEAR(statistics().percProfit, -10, 1e-9);
}

TEST_F(PositionTest, WithdrawalCountsAsAFallAtTheNextChange)
{
    bench.dealer().changeAccount(-500);
    EXPECT_DOUBLE_EQ(statistics().usdMIDD, 0); // sampled only at position changes
    // Opening a position is enough to take the sample; no close is needed. The account is 500 by
    // then, against a peak of 1000.
    bench.trade(10000, 1.5);
    EXPECT_DOUBLE_EQ(statistics().usdMIDD, 500);
}

// Takes the place of the journal: a test sets onlyProfit to steer which runs are written, and the
// appended rows are kept for reading.
class JournalSpy final : public StatisticJournalSink {
public:
    bool onlyProfit = true;
    std::vector<JournalRow> rows;
    bool profitOnly() const override { return onlyProfit; }
    void appendRun(const JournalRow& row) override { rows.push_back(row); }
};

TEST_F(PositionTest, DropToJournalOnlyProfitableRunsWhenProfitOnly)
{
    JournalSpy journal;
    // The desk keeps just the address of this local, so the journal must outlive the last
    // clearStatistic call of the test.
    bench.desk.journal = &journal;
    bench.dealer().clearStatistic(1); // no deals: never dropped
    journal.onlyProfit = false;
    bench.dealer().clearStatistic(1);
    EXPECT_TRUE(journal.rows.empty());
    bench.trade(10000, 1.5);
    bench.trade(-10000, 1.49); // a loss: FV 0
    journal.onlyProfit = true;
    bench.dealer().clearStatistic(1);
    EXPECT_TRUE(journal.rows.empty());
    EXPECT_EQ(statistics().tradeCount, 0); // reset all the same
    // The reset wiped the first deal, so the loss is made again for the run that is to be written.
    bench.trade(10000, 1.5);
    bench.trade(-10000, 1.49);
    journal.onlyProfit = false;
    // The callback supplies the first column of the row, the parameters as text.
    bench.chart.trading.parametersForJournal = [](bool) { return std::string("Period=14"); };
    bench.dealer().clearStatistic(1);
    ASSERT_EQ(journal.rows.size(), 1U);
    const JournalRow& row = journal.rows[0];
    EXPECT_EQ(row[0], "Period=14");
    EXPECT_EQ(row[1], "EUR/USD");
    EXPECT_EQ(row[2], "день");
    EXPECT_EQ(row[3], "18.12.2026 00:00:00");
    EXPECT_EQ(row[4], "18.12.2026 00:00:00");
    EXPECT_EQ(row[5], "1000");
    EXPECT_EQ(row[6], "10000");
    EXPECT_EQ(row[7], "1");
    EXPECT_EQ(row[8], "-1");
    EXPECT_EQ(row[9], "-100");
    EXPECT_EQ(row[10], "-100");
    // The loss in percent of the start deposit: -100 / (1000 / 100) = -10.
    EXPECT_EQ(row[11], "-10");
    EXPECT_EQ(row[12], "100");
    EXPECT_EQ(row[13], "0");
    EXPECT_EQ(row[14], "-1");
}

TEST_F(PositionTest, ResetRestoresTheStartOfARun)
{
    // The start deposit is text on the desk and takes effect at the reset, where one percent
    // becomes 5000 / 100 = 50.
    bench.desk.startAccount = "5000";
    EXPECT_EQ(bench.dealer().orders().setOrder(1.53, 10000).value(), OrderResult::Placed);
    bench.trade(10000, 1.5);
    bench.dealer().singleCourseOn({});
    // These values are set away from their defaults so that the reset has something to clear: the
    // colour returns to -1 and the layer's rate to 0.
    bench.chart.candle(1).candleColor = 255;
    bench.chart.setLayerValue(1, 2, LayerAttribute::Rate, 1.5);
    bench.chart.setLayerValue(1, 2, LayerAttribute::Color, 77);
    bench.dealer().clearStatistic(0);
    const TradingState& t = bench.chart.trading;
    EXPECT_TRUE(t.orders.empty());
    EXPECT_FALSE(t.position.isOpen());
    EXPECT_DOUBLE_EQ(t.account.account, 5000);
    EXPECT_DOUBLE_EQ(t.account.payment, 5000);
    EXPECT_DOUBLE_EQ(t.statistics.maxAccount, 5000);
    EXPECT_DOUBLE_EQ(t.statistics.onePercent, 50);
    EXPECT_FALSE(bench.desk.singleCourse);
    EXPECT_EQ(bench.chart.positionMarkCount(), 0);
    EXPECT_DOUBLE_EQ(bench.chart.candle(1).candleColor, -1);
    EXPECT_DOUBLE_EQ(bench.chart.layerValue(1, 2, LayerAttribute::Rate), 0);
    EXPECT_DOUBLE_EQ(bench.chart.layerValue(1, 2, LayerAttribute::Color), 77); // other attributes stay
    EXPECT_EQ(t.statusBar, (StatusBarTexts { "0", "0", "0п.", "0$", "0%", "0$", "0", "0" }));
}

TEST(StartDeposit, EmptyOrTooSmallBecomesTheMinimum)
{
    DeskState desk;
    desk.minDeposit = 34; // Round(1000 / 30)
    desk.startAccount = "abc";
    // The check returns true when it had to replace the text: abc is no number, and 20 is below
    // 34. 1000 passes and stays as it is.
    EXPECT_TRUE(checkStartDeposit(desk));
    EXPECT_EQ(desk.startAccount, "34");
    desk.startAccount = "20";
    EXPECT_TRUE(checkStartDeposit(desk));
    EXPECT_EQ(desk.startAccount, "34");
    desk.startAccount = "1000";
    EXPECT_FALSE(checkStartDeposit(desk));
    desk.startAccount = "";
    EXPECT_DOUBLE_EQ(startDepositValue(desk), 34);
    desk.lotParam = "";
    desk.conditions.minLot = 10000;
    EXPECT_TRUE(checkLotParam(desk));
    EXPECT_EQ(desk.lotParam, "10000");
}

} // namespace
} // namespace kestrelon::core

namespace kestrelon::core {
namespace {

TEST(StatisticsRounding, WholePipDealsAverageToThemselves)
{
    // (1.2345 - 1.2270) x 10000 = 75 pips, which binary arithmetic gives as 75.00000000000x: the
    // averages and the expectation stay 75 instead of being rounded up to 76.
    TradeStatistics s;
    s.reset(1000);
    s.closingUpdate((1.2345 - 1.2270) * 10000);
    s.closingUpdate((1.2345 - 1.2270) * 10000);
    EXPECT_EQ(s.avgWinPips, 75);
    // With two wins and no loss the expectation equals the average win: (2 x 75) / 2 = 75.
    EXPECT_EQ(s.expectedPips, 75);
    // This difference is inexact in binary as well, and its average must still come out as 54. The
    // expectation is then (150 - 54) / 3 = 96 / 3 = 32.
    s.closingUpdate(-(1.3639 - 1.3585) * 10000); // a 54-pip loss
    EXPECT_EQ(s.avgLossPips, 54);
    EXPECT_EQ(s.expectedPips, 32); // Round((2 x 75 - 54) / 3 = 32)
}

} // namespace
} // namespace kestrelon::core
