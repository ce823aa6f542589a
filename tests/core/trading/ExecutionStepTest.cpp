// The candle execution step: margin calls, order execution with gaps, links and the candle path,
// roll-overs with swap, the trading system's run and read-back, and the end-of-range checks.

#include "TradingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::CppSystem;
using testing::DealerBench;
using testing::setCandles;
using testing::SystemOutputs;

bool place(DealerBench& bench, double rate, std::int64_t lot, std::string_view type = {})
{
    Result<OrderResult> placed = bench.dealer().orders().setOrder(rate, lot, 0, type, 0);
    return placed.ok() && accepted(*placed);
}

void step(DealerBench& bench, int num)
{
    bench.stand(num);
    bench.dealer().processCandle();
}

// EUR/USD, spread 4 pips. Candle 2 gaps up: bid low 1.5026 (ask 1.5030), high 1.5096 (ask 1.5100).
TEST(ExecutionStep, StopOrderFillsOnGap)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.4950, 1.4990, 1.4940, 1.4986 },
                              { 2026, 12, 17, 1, 0, 1.5040, 1.5096, 1.5026, 1.5090 },
                              { 2026, 12, 17, 2, 0, 1.5090, 1.5100, 1.5080, 1.5090 } });
    bench.start(1);
    ASSERT_TRUE(place(bench, 1.5020, 10000)); // ask 1.4990: 30 pips away, a buy stop
    bench.chart.log.clear();
    step(bench, 2);
    // previous close 1.4990 (ask) <= 1.5020 <= high 1.5100 (ask): executed at its own rate
    ASSERT_EQ(bench.lines().size(), 1U);
    EXPECT_EQ(bench.lines()[0], "17.12.2026 01:00:00 ИСПОЛНЕН STOP LOSS ОТКРЫТИЕ 10000 EUR/USD 1.5020");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogGreen);
    EXPECT_DOUBLE_EQ(bench.chart.trading.position.openRate, 1.502);
    EXPECT_EQ(OrderBook::field(bench.chart.trading.orders.line(0), 1), "Исполнен");
}

TEST(ExecutionStep, OrdersOfOneCandleExecuteInListOrder)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                              { 2026, 12, 17, 1, 0, 1.5000, 1.5200, 1.4800, 1.5000 } });
    bench.start(1);
    bench.trade(10000, 1.5004);
    ASSERT_TRUE(place(bench, 1.4900, -10000)); // stop loss
    ASSERT_TRUE(place(bench, 1.5100, -10000)); // take profit, placed second
    bench.chart.log.clear();
    step(bench, 2);
    // the stop loss closes the long; the take profit then opens a short
    ASSERT_GE(bench.lines().size(), 2U);
    EXPECT_EQ(bench.lines()[0],
              "17.12.2026 01:00:00 ИСПОЛНЕН STOP LOSS ЗАКРЫТИЕ -10000 EUR/USD 1.4900 Итог = -104$ (-104п.)");
    EXPECT_EQ(bench.lines()[1], "17.12.2026 01:00:00 ИСПОЛНЕН TAKE PROFIT ОТКРЫТИЕ -10000 EUR/USD 1.5100");
    EXPECT_EQ(bench.chart.trading.position.openLot, -10000);
}

TEST(ExecutionStep, CancelLinkCancelsTheOtherOrder)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                              { 2026, 12, 17, 1, 0, 1.5000, 1.5200, 1.4800, 1.5000 } });
    bench.start(1);
    bench.trade(10000, 1.5004);
    ASSERT_TRUE(place(bench, 1.4900, -10000, "В/О/2 "));
    ASSERT_TRUE(place(bench, 1.5100, -10000, "В/О/1 "));
    bench.chart.log.clear();
    step(bench, 2);
    ASSERT_EQ(bench.lines().size(), 3U); // the last is "> Достигнут конец истории."
    EXPECT_EQ(bench.lines()[1], "17.12.2026 01:00:00 ОТМЕНЕН TAKE PROFIT -10000 EUR/USD 1.5100");
    EXPECT_EQ(bench.chart.log.entries()[1].colour, kLogGreen);
    EXPECT_FALSE(bench.chart.trading.position.isOpen());
}

// A white candle O 1.5000, L 1.4900, H 1.5300, C 1.5200 after a close of 1.5010. The coding looks
// at one candle, so the candle's type is known from the first candle on.
class LinkedOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5020, 1.5000, 1.5010 },
                                  { 2026, 12, 17, 1, 0, 1.5000, 1.5300, 1.4900, 1.5200 },
                                  { 2026, 12, 17, 2, 0, 1.5200, 1.5210, 1.4940, 1.5000 } });
        bench.chart.coding.candles = "1";
        bench.start(1);
    }
    std::string_view state(std::size_t index) { return OrderBook::field(bench.chart.trading.orders.line(index), 1); }
    DealerBench bench;
};

TEST_F(LinkedOrderTest, WaitingOrderExecutesAfterItsParentInTheSameLeg)
{
    ASSERT_TRUE(place(bench, 1.4980, -10000));           // parent: sell stop
    ASSERT_TRUE(place(bench, 1.4950, -10000, "П/И/1 ")); // waits for it
    EXPECT_EQ(state(1), "Ожидание");
    step(bench, 2);
    // both rates lie in the falling leg 1 (Open -> Low): the linked order executes as well
    EXPECT_EQ(state(0), "Исполнен");
    EXPECT_EQ(state(1), "Исполнен");
    EXPECT_EQ(bench.chart.trading.position.openLot, -20000);
}

TEST_F(LinkedOrderTest, LinkedOrderAboveItsParentExecutes)
{
    ASSERT_TRUE(place(bench, 1.5100, -10000));           // sell limit above the bid
    ASSERT_TRUE(place(bench, 1.5200, -10000, "П/И/1 ")); // above its parent on a white candle
    step(bench, 2);
    EXPECT_EQ(state(1), "Исполнен");
}

TEST_F(LinkedOrderTest, LinkedOrderInAnotherLegWaitsForTheNextCandle)
{
    ASSERT_TRUE(place(bench, 1.5250, -10000));           // parent in leg 3 (High -> Close)
    ASSERT_TRUE(place(bench, 1.4950, -10000, "П/И/1 ")); // order in leg 1
    step(bench, 2);
    EXPECT_EQ(state(0), "Исполнен");
    EXPECT_EQ(state(1), "Активный");
    EXPECT_EQ(bench.chart.trading.position.openLot, -10000);
    step(bench, 3); // low 1.4940 reaches it; the parent is no longer the last parent
    EXPECT_EQ(state(1), "Исполнен");
    EXPECT_EQ(bench.chart.trading.position.openLot, -20000);
}

// The opposite assumption (OppositeCandlePath) takes the white candle O 1.5000 L 1.4900 H 1.5300
// C 1.5200 as Open -> High -> Low -> Close. Where the two paths disagree on a linked order, the
// subscriber hears of it with the outcome under the path in force.
class PathDecisions final : public TradingEvents {
public:
    void intrabarPathDecided(const IntrabarPathDecision& decision) override { decisions.push_back(decision); }
    std::vector<IntrabarPathDecision> decisions;
};

struct PathCase {
    const char* name;
    double parentRate;
    double linkedRate;
    bool opposite;
    const char* linkedState; // after candle 2
    bool decided;            // the two paths disagree
};

constexpr PathCase kPathCases[] = {
    // parent in leg 3 (High -> Close), order in leg 1 (Open -> Low): waits on the program's path;
    // on the opposite path the parent 1.5250 comes first (leg 1, Open -> High), the order after it
    { "leg_three_parent_waits", 1.5250, 1.4950, false, "Активный", true },
    { "leg_three_parent_opposite_executes", 1.5250, 1.4950, true, "Исполнен", true },
    // parent 1.5100 and order 1.5200 above it: the program's path goes up through both (leg 3);
    // the opposite one crosses both rising in leg 3 (Low -> Close) as well
    { "both_above_agree", 1.5100, 1.5200, false, "Исполнен", false },
    { "both_above_agree_opposite", 1.5100, 1.5200, true, "Исполнен", false },
    // both in leg 1 of the program's path (Open -> Low); on the opposite path the order 1.4950
    // lies below the parent 1.4980, which a falling price reaches first
    { "same_leg_executes", 1.4980, 1.4950, false, "Исполнен", false },
};

class OppositePathTest : public LinkedOrderTest, public ::testing::WithParamInterface<PathCase> { };

TEST_P(OppositePathTest, AssumedPathDecidesTheLinkedOrder)
{
    const PathCase& c = GetParam();
    PathDecisions events;
    bench.desk.events = &events;
    bench.desk.conditions.oppositeCandlePath = c.opposite;
    ASSERT_TRUE(place(bench, c.parentRate, -10000));
    ASSERT_TRUE(place(bench, c.linkedRate, -10000, "П/И/1 "));
    step(bench, 2);
    bench.desk.events = nullptr;
    EXPECT_EQ(state(0), "Исполнен");
    EXPECT_EQ(state(1), c.linkedState);
    ASSERT_EQ(events.decisions.size(), c.decided ? 1U : 0U);
    if (c.decided) {
        EXPECT_EQ(events.decisions[0].candle, 2);
        EXPECT_EQ(events.decisions[0].order, 2);
        EXPECT_EQ(events.decisions[0].parent, 1);
        EXPECT_EQ(events.decisions[0].executes, std::string_view(c.linkedState) == "Исполнен");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OppositePathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A black candle O 1.5200, H 1.5300, L 1.4900, C 1.5000 (asks 4 pips higher) is assumed to go
// Open -> High -> Low -> Close. A buy limit at 1.4950 fills in the last leg (Low -> Close); a buy
// linked to it at 1.5250 lies in the first leg (Open -> High), which came before: it waits.
TEST(LinkedOrderOnBlackCandle, OrderAboveItsParentInAnEarlierLegWaits)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5180, 1.5195, 1.5170, 1.5190 },
                              { 2026, 12, 17, 1, 0, 1.5200, 1.5300, 1.4900, 1.5000 },
                              { 2026, 12, 17, 2, 0, 1.5000, 1.5260, 1.4990, 1.5100 } });
    bench.start(1);
    ASSERT_TRUE(place(bench, 1.4950, 10000));           // buy limit under the ask 1.5194
    ASSERT_TRUE(place(bench, 1.5250, 10000, "П/И/1 ")); // waits for it
    step(bench, 2);
    EXPECT_EQ(OrderBook::field(bench.chart.trading.orders.line(0), 1), "Исполнен");
    EXPECT_EQ(OrderBook::field(bench.chart.trading.orders.line(1), 1), "Активный");
    EXPECT_EQ(bench.chart.trading.position.openLot, 10000);
    step(bench, 3); // ask high 1.5264 reaches 1.5250
    EXPECT_EQ(OrderBook::field(bench.chart.trading.orders.line(1), 1), "Исполнен");
    EXPECT_EQ(bench.chart.trading.position.openLot, 20000);
}

TEST_F(LinkedOrderTest, LackOfMoneyCancelsTheOrderAndItsLinkedOrders)
{
    ASSERT_TRUE(place(bench, 1.4980, -100000)); // the whole limit of 1000 x 100
    ASSERT_TRUE(place(bench, 1.4950, -10000, "П/И/1 "));
    ASSERT_TRUE(place(bench, 1.5300, 10000, "В/О/1 "));
    bench.dealer().changeAccount(-500); // limit 50000 now
    bench.chart.log.clear();
    step(bench, 2);
    ASSERT_EQ(bench.lines().size(), 3U);
    EXPECT_EQ(bench.lines()[0],
              "17.12.2026 01:00:00 ОТМЕНЕН STOP LOSS -100000 EUR/USD 1.4980 - недостаточно средств на счете");
    EXPECT_EQ(bench.lines()[1], "17.12.2026 01:00:00 ОТМЕНЕН STOP LOSS -10000 EUR/USD 1.4950");
    EXPECT_EQ(bench.lines()[2], "17.12.2026 01:00:00 ОТМЕНЕН STOP LOSS 10000 EUR/USD 1.5300");
    EXPECT_FALSE(bench.chart.trading.position.isOpen());
}

TEST(ExecutionStep, OrderNamingAFinalStateInItsTypeExecutesOncePerCandle)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                              { 2026, 12, 17, 1, 0, 1.5000, 1.5200, 1.4800, 1.5000 },
                              { 2026, 12, 17, 2, 0, 1.5000, 1.5200, 1.4800, 1.5000 } });
    bench.start(1);
    // the type text holds "Исполнен": the execution's state change is refused and the line stays
    // active; its linked order restarts the scan, which must not execute it a second time
    ASSERT_TRUE(place(bench, 1.5100, 10000, "Исполнен"));
    ASSERT_TRUE(place(bench, 1.5150, 10000, "П/И/1 "));
    step(bench, 2);
    EXPECT_EQ(bench.chart.trading.position.openLot, 20000); // order 1 once, then order 2
    EXPECT_EQ(OrderBook::field(bench.chart.trading.orders.line(0), 1), "Активный");
}

TEST(ExecutionStep, MarginCallClosesPosition)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                              { 2026, 12, 17, 1, 0, 1.5000, 1.5010, 1.4880, 1.4900 } });
    bench.start(1);
    bench.trade(100000, 1.5);                   // the whole limit: 1000 dollars carry 100 pips
    ASSERT_TRUE(place(bench, 1.4950, -100000)); // its stop loss
    bench.chart.log.clear();
    step(bench, 2);
    // margin rate 1.5 - 1000 / (100000 / 10000) pips = 1.4900 >= low 1.4880
    ASSERT_EQ(bench.lines().size(), 3U); // the last is "> Достигнут конец истории."
    EXPECT_EQ(bench.lines()[0],
              "17.12.2026 01:00:00 ИСПОЛНЕН MARGIN CALL ЗАКРЫТИЕ -100000 EUR/USD 1.4900 Итог = -1000$ (-100п.)");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogRed);
    EXPECT_EQ(bench.lines()[1], "17.12.2026 01:00:00 ОТМЕНЕН STOP LOSS -100000 EUR/USD 1.4950 - MARGIN CALL");
    EXPECT_NEAR(bench.chart.trading.account.account, 0, 1e-9);
    EXPECT_EQ(bench.chart.trading.statistics.tradeCount, 1);
}

TEST(ExecutionStep, ShortMarginCallComparesTheHighWithTheBid)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                              { 2026, 12, 17, 1, 0, 1.5000, 1.5095, 1.4990, 1.5000 },
                              { 2026, 12, 17, 2, 0, 1.5000, 1.5096, 1.4990, 1.5000 } });
    bench.start(1);
    bench.trade(-100000, 1.5);
    // margin rate 1.5 + 0.01 = 1.5100 (ask); as a bid 1.5100 - 0.0004 = 1.5096
    step(bench, 2);
    EXPECT_TRUE(bench.chart.trading.position.isOpen()); // high 1.5095 < 1.5096
    step(bench, 3);
    EXPECT_FALSE(bench.chart.trading.position.isOpen()); // high 1.5096 >= 1.5096: called
    EXPECT_EQ(bench.chart.trading.statistics.tradeCount, 1);
}

class RollOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Friday, Monday, Tuesday twice, Wednesday (daily candles)
        setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4900, 1.5010, 1.4890, 1.5000 },
                                  { 2026, 12, 21, 0, 0, 1.5000, 1.5110, 1.4990, 1.5100 },
                                  { 2026, 12, 22, 0, 0, 1.5100, 1.5110, 1.5090, 1.5100 },
                                  { 2026, 12, 22, 12, 0, 1.5100, 1.5110, 1.5090, 1.5050 },
                                  { 2026, 12, 23, 0, 0, 1.5050, 1.5060, 1.5040, 1.5050 } });
        bench.desk.conditions.swapToLog = true;
        bench.desk.conditions.pairs[1].longSwap = 1; // EUR/USD: one pip a day of income
        bench.start(1);
        bench.trade(10000, 1.49);
        bench.chart.log.clear();
    }
    DealerBench bench;
};

TEST_F(RollOverTest, WeekendRollsThreeDays)
{
    step(bench, 1);
    const PositionState& p = bench.chart.trading.position;
    ASSERT_EQ(bench.lines().size(), 3U); // start of history, swap, swap open
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 Swap 3 days 10000 EUR/USD 1.5000 Итог = 100п. (100$)");
    // carry 1.5000 - 3 x 1 / 10000 = 1.4997; open 1.4900 - 0.0003 = 1.4897
    EXPECT_EQ(bench.lines()[2], "18.12.2026 00:00:00 Swap Open 10000 EUR/USD 1.4997");
    EXPECT_FALSE(bench.chart.log.entries()[2].prefixed);
    EXPECT_NEAR(p.carryRate, 1.4997, 1e-12);
    EXPECT_NEAR(p.openRate, 1.4897, 1e-12);
    EXPECT_NEAR(p.positionPips, 100, 1e-9);
    EXPECT_NEAR(bench.chart.trading.account.account, 1100, 1e-9);
    EXPECT_NEAR(bench.chart.positionMarks().back().openPrice, 1.4897, 1e-12);
    // closing at 1.5100 later realises only the part from the carry rate
    bench.stand(2);
    bench.trade(-10000, 1.51);
    EXPECT_NEAR(bench.chart.trading.account.account, 1100 + 103, 1e-9);
    // the deal: from 1.4897 to 1.5100 = 203 pips, 203 dollars
    EXPECT_NEAR(bench.chart.trading.statistics.pipsProfit, 203, 1e-9);
}

TEST_F(RollOverTest, OneDayIsTomNextAndTheSameDateNothing)
{
    step(bench, 2); // Monday -> Tuesday
    EXPECT_EQ(bench.lines()[0], "21.12.2026 00:00:00 Swap t/n 10000 EUR/USD 1.5100 Итог = 200п. (200$)");
    bench.chart.log.clear();
    step(bench, 3); // Tuesday -> Tuesday 12:00: no roll-over
    EXPECT_TRUE(bench.lines().empty());
}

TEST_F(RollOverTest, LastCandleNeverRollsOver)
{
    step(bench, 5);
    ASSERT_EQ(bench.lines().size(), 1U);
    EXPECT_EQ(bench.lines()[0], "> Достигнут конец истории.");
}

TEST_F(RollOverTest, NothingIsLoggedWithSwapToLogOff)
{
    bench.desk.conditions.swapToLog = false;
    step(bench, 2);
    EXPECT_TRUE(bench.lines().empty());
    EXPECT_NEAR(bench.chart.trading.account.account, 1200, 1e-9);
}

class SystemStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCandles(bench.chart, { { 2026, 12, 17, 0, 0, 1.5000, 1.5010, 1.4990, 1.5000 },
                                  { 2026, 12, 17, 1, 0, 1.5000, 1.5010, 1.4990, 1.5010 },
                                  { 2026, 12, 17, 2, 0, 1.5010, 1.5030, 1.5000, 1.5020 } });
        bench.desk.layers.reset(5);
        bench.start(1);
        bench.chart.log.clear();
    }
    DealerBench bench;
};

TEST_F(SystemStepTest, TerminateOnTheFirstCandleLeavesNoMarksOrLayers)
{
    bench.attach([](Dealer& dealer, const ScriptVariables&, SystemOutputs& out, LayersArray& layers) {
        (void)dealer.orders().setOrder(1.52, 10000);
        layers.setValue(1, 1, 1.5);
        out.candleColor = 255;
        out.setLot = 10000;
        out.terminate = true;
    });
    step(bench, 1);
    EXPECT_EQ(bench.lines().back(), "17.12.2026 00:00:00 > Работа скрипта прервана...");
    EXPECT_FALSE(bench.loopRunning);
    EXPECT_EQ(bench.chart.orderMarkCount(), 0);
    EXPECT_EQ(bench.chart.allocatedLayers(), 0);
    EXPECT_DOUBLE_EQ(bench.chart.candle(1).candleColor, -1);
    EXPECT_FALSE(bench.chart.trading.position.isOpen());
}

TEST_F(SystemStepTest, ReadBackStoresLayersColourMarksAndTrades)
{
    bench.attach([](Dealer& dealer, const ScriptVariables& v, SystemOutputs& out, LayersArray& layers) {
        if (v.num == 1) {
            layers.setValue(2, 3, 255); // colour once
            (void)dealer.orders().setOrder(1.52, 10000);
            out.setLot = 12345; // validated to 12000
        }
        layers.setValue(2, 1, 1.5 + v.num * 0.001);
        out.candleColor = 65280;
    });
    step(bench, 1);
    step(bench, 2);
    EXPECT_DOUBLE_EQ(bench.chart.layerValue(2, 2, LayerAttribute::Rate), 1.502);
    EXPECT_DOUBLE_EQ(bench.chart.layerValue(2, 2, LayerAttribute::Color), 255); // kept by the array
    EXPECT_DOUBLE_EQ(bench.chart.candle(2).candleColor, 65280);
    // opened at the close on the ask: 1.5000 + 0.0004
    EXPECT_EQ(bench.chart.trading.position.openLot, 12000);
    EXPECT_DOUBLE_EQ(bench.chart.trading.position.openRate, 1.5004);
    ASSERT_EQ(bench.chart.orderMarkCount(), 2);
    const TOrderMarkRec& mark = bench.chart.orderMarks()[1];
    EXPECT_DOUBLE_EQ(mark.candle, 2);
    EXPECT_DOUBLE_EQ(mark.rate, 1.52);
    EXPECT_DOUBLE_EQ(mark.waiting, 0);
    EXPECT_DOUBLE_EQ(mark.lot, 10000);
    EXPECT_DOUBLE_EQ(mark.orderNumber, 1);
}

TEST_F(SystemStepTest, PreviousStateIsSeenByExactlyOneRun)
{
    std::vector<std::string> seen;
    bench.attach([&seen](Dealer&, const ScriptVariables& v, SystemOutputs& out, LayersArray&) {
        seen.emplace_back(v.prevState);
        if (v.num == 1)
            out.setLot = 10000;
    });
    step(bench, 1);
    step(bench, 2);
    step(bench, 3);
    EXPECT_EQ(seen, (std::vector<std::string> { "", "ОТКРЫТИЕ", "" }));
}

TEST_F(SystemStepTest, PositionValuesArePublished)
{
    ScriptVariables last;
    bench.attach([&last](Dealer&, const ScriptVariables& v, SystemOutputs& out, LayersArray&) {
        last = v;
        if (v.num == 1)
            out.setLot = -10000;
    });
    step(bench, 1);
    step(bench, 2);
    EXPECT_EQ(last.openLot, -10000);
    EXPECT_DOUBLE_EQ(last.openRate, 1.5);
    // (1.5010 - 1.5000) x -10000 = -10
    EXPECT_NEAR(last.todayProfit, -10, 1e-9);
    EXPECT_NEAR(last.posProfit, -10, 1e-9);
    EXPECT_EQ(last.num, 2);
    EXPECT_EQ(last.cnt, 3);
    EXPECT_DOUBLE_EQ(last.account, 1000);
    EXPECT_EQ(last.minLot, 1000);
}

TEST_F(SystemStepTest, SetLotIsIgnoredWhileTradingIsOff)
{
    bench.attach([](Dealer&, const ScriptVariables&, SystemOutputs& out, LayersArray&) { out.setLot = 10000; });
    bench.desk.singleCourse = true;
    step(bench, 2);
    EXPECT_FALSE(bench.chart.trading.position.isOpen());
    EXPECT_EQ(bench.desk.setLot, 10000); // validated, not applied
}

TEST_F(SystemStepTest, CompileErrorIsLoggedAtEveryStepAndStopsTheRun)
{
    CppSystem& system
        = bench.attach([](Dealer&, const ScriptVariables&, SystemOutputs& out, LayersArray&) { out.setLot = 10000; });
    system.error = CompileError { "3:5", "Unknown identifier 'x'" };
    step(bench, 2);
    step(bench, 3);
    EXPECT_EQ(bench.lines(),
              (std::vector<std::string> { "17.12.2026 01:00:00 > Ошибка в скрипте ТС (3:5): Unknown identifier 'x'",
                                          "17.12.2026 02:00:00 > Ошибка в скрипте ТС (3:5): Unknown identifier 'x'",
                                          "> Достигнут конец истории." }));
    EXPECT_FALSE(bench.loopRunning);
    EXPECT_FALSE(bench.chart.trading.position.isOpen());
}

class EventSpy final : public TradingEvents {
public:
    std::vector<std::string> questions;
    int candles = 0;
    void scriptRunFailed(std::string_view question) override { questions.emplace_back(question); }
    void candleShown(int, double, double) override { ++candles; }
};

TEST_F(SystemStepTest, RunTimeErrorAsksAndStillTakesTheReadBack)
{
    EventSpy events;
    bench.desk.events = &events;
    bench.attach([](Dealer&, const ScriptVariables&, SystemOutputs& out, LayersArray&) {
        out.setLot = 10000;
        out.runError = "Division by zero";
    });
    step(bench, 2);
    ASSERT_EQ(events.questions.size(), 1U);
    EXPECT_EQ(events.questions[0], "Ошибка при выполнении скрипта ТС: Division by zero\nОткрыть редактор скрипта ТС?");
    EXPECT_FALSE(bench.loopRunning);
    EXPECT_EQ(bench.chart.trading.position.openLot, 10000);
    EXPECT_EQ(bench.chart.trading.lastRunError, "Division by zero");
    EXPECT_EQ(events.candles, 1);
}

TEST_F(SystemStepTest, RangeMessages)
{
    step(bench, 1);
    EXPECT_EQ(bench.lines().back(), "> Переход к началу истории.");
    bench.chart.profile.minCandle = "2";
    step(bench, 2);
    EXPECT_EQ(bench.lines().back(), "> Переход к точке начала обработки.");
    bench.chart.profile.lastCandle = "2";
    bench.loopRunning = true;
    bench.chart.log.clear();
    step(bench, 2);
    EXPECT_EQ(bench.lines().back(), "> Достигнута точка окончания обработки.");
    EXPECT_FALSE(bench.loopRunning);
    // while trading is switched off the last candle of the range does not stop the run
    bench.loopRunning = true;
    bench.desk.singleCourse = true;
    step(bench, 2);
    EXPECT_TRUE(bench.loopRunning);
}

} // namespace
} // namespace kestrelon::core
