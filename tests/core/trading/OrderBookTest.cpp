// Orders as the script places, changes, reads and deletes them; the order lines are compared as
// text because the text is what later rules test.

#include "TradingTestSupport.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::DealerBench;
using testing::setCandles;

// EUR/USD spread 4 pips: a close of 1.4896 is an ask of 1.4900.
class OrderBookTest : public ::testing::Test {
protected:
    // The bench stands on the first candle, so rates are measured against bid 1.4896 and ask
    // 1.4900 until a test calls stand(2). The log is emptied last so that each test can index the
    // lines it causes from 0.
    void SetUp() override
    {
        setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.4920, 1.4850, 1.4896 },
                                  { 2026, 12, 21, 0, 0, 1.4896, 1.4990, 1.4890, 1.4996 } });
        bench.start(1);
        bench.chart.log.clear();
    }
    const std::string& line(std::size_t index) { return bench.chart.trading.orders.line(index); }
    // A refusal and a failed call both come back as false, but a failed call also fails the test
    // through EXPECT_TRUE. The parameter order differs from setOrder, which takes items before
    // type and id.
    bool place(double rate, std::int64_t lot = 10000, std::string_view type = {}, int id = 0, int items = 0)
    {
        Result<OrderResult> placed = bench.dealer().orders().setOrder(rate, lot, items, type, id);
        EXPECT_TRUE(placed.ok());
        return placed.ok() && accepted(*placed);
    }

    DealerBench bench;
};

TEST_F(OrderBookTest, PlacesBuyStopAboveTheAsk)
{
    EXPECT_TRUE(place(1.5));
    EXPECT_EQ(line(0), "1 Активный 18.12.2026 00:00:00 10000 EUR/USD 1.5000  S/L");
    ASSERT_EQ(bench.lines().size(), 1U);
    // an empty type leaves a trailing space after the rate
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ВЫСТАВИТЬ ОРДЕР 1: 10000 EUR/USD 1.5000 ");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogBlack);
}

// The sign of the lot gives the side, and the side picks the price to compare with, so the same
// rate 1.48 is a limit for a buy and a stop for a sell. The rates are 100, 96 and 104 pips away,
// clear of the ten-pip refusal.
TEST_F(OrderBookTest, MarkersBySideAndPrice)
{
    EXPECT_TRUE(place(1.48, 10000));  // buy below the ask 1.4900: limit
    EXPECT_TRUE(place(1.48, -10000)); // sell below the bid 1.4896: stop
    EXPECT_TRUE(place(1.50, -10000)); // sell above the bid: limit
    EXPECT_EQ(OrderBook::marker(line(0)), "T/P");
    EXPECT_EQ(OrderBook::marker(line(1)), "S/L");
    EXPECT_EQ(OrderBook::marker(line(2)), "T/P");
}

TEST_F(OrderBookTest, StopTradeInsideTheProfitZone)
{
    bench.stand(2); // bid 1.4996
    // The open long is what changes the marker: a sell below the bid with no position gets S/L, as
    // in MarkersBySideAndPrice.
    bench.trade(10000, 1.4800);
    // a sell at 1.4900: OpenRate 1.48 <= 1.49 < 1.4996
    EXPECT_TRUE(place(1.49, -10000));
    EXPECT_EQ(OrderBook::marker(line(0)), "S/T");
}

TEST_F(OrderBookTest, RefusesRateWithinTenPips)
{
    // rate 0 is the current price: 0 pips away
    EXPECT_FALSE(place(0));
    ASSERT_EQ(bench.lines().size(), 1U);
    // The line shows 1.4900 although 0 was asked, so the current price is put in before the
    // distance is checked.
    EXPECT_EQ(bench.lines()[0],
              "18.12.2026 00:00:00 ОРДЕР НЕ ПРИНЯТ 10000 EUR/USD 1.4900 - ОШИБКА: менее 10п. от текущей цены");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogRed);
    EXPECT_TRUE(bench.chart.trading.orders.empty());
}

TEST_F(OrderBookTest, NineAndAHalfPipsCountAsTen)
{
    // On the first candle the ask is 1.4900 and both rates would be about 109 pips away, so
    // neither would reach the boundary.
    bench.stand(2);               // ask 1.4996 + 0.0004 = 1.5000
    EXPECT_TRUE(place(1.50095));  // 9.5 pips -> 10
    EXPECT_FALSE(place(1.50094)); // 9.4 pips -> 9
    EXPECT_EQ(bench.chart.trading.orders.size(), 1U);
}

TEST_F(OrderBookTest, ItemsShiftTheRate)
{
    // The shift comes before the distance check: 1.49 is the ask itself and would be refused at 0
    // pips, while 1.4925 is 25 pips away and passes. Field 6 is the rate, as fields are split at
    // spaces and counted from 0.
    EXPECT_TRUE(place(1.49, 10000, {}, 0, 25)); // 1.49 + 25 pips
    EXPECT_EQ(OrderBook::field(line(0), 6), "1.4925");
}

TEST_F(OrderBookTest, LinkedOrderAtCurrentPriceIsTakeProfit)
{
    EXPECT_TRUE(place(1.5));
    // Without a link the same rate 0 is refused, as in RefusesRateWithinTenPips; with a link to
    // active order 1 it is accepted. A rate equal to the ask gets T/P, not S/L.
    EXPECT_TRUE(place(0, 10000, "П/И/1 "));
    // parent 1 is active, so the linked order waits; rate = ask 1.4900
    EXPECT_EQ(line(1), "2 Ожидание 18.12.2026 00:00:00 10000 EUR/USD 1.4900 П/И/1  T/P");
}

TEST_F(OrderBookTest, LinkToAnOrderThatIsNotActiveDropsTheLinkCode)
{
    EXPECT_TRUE(place(1.52, 10000, "П/И/7 follow up"));
    EXPECT_EQ(line(0), "1 Активный 18.12.2026 00:00:00 10000 EUR/USD 1.5200 follow up S/L");
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ВЫСТАВИТЬ ОРДЕР 1: 10000 EUR/USD 1.5200 follow up");
}

TEST_F(OrderBookTest, ParentNumberIsReadUpToTheNextSpace)
{
    // The lowest rate is 1.501, 110 pips above the ask, so none of the hundred is refused and the
    // order numbers match i.
    for (int i = 1; i <= 100; ++i)
        EXPECT_TRUE(place(1.5 + i * 0.001));
    // Order 10 is final, order 100 active: "П/И/100 " names 100 and the new order waits.
    EXPECT_TRUE(bench.dealer().orders().setOrderState(10, kOrderExecuted));
    EXPECT_TRUE(place(1.7, 10000, "П/И/100 "));
    EXPECT_EQ(OrderBook::field(line(100), 1), "Ожидание");
    // "П/И/123" names no order (not 12, which is active): the new order is active at once.
    EXPECT_TRUE(place(1.71, 10000, "П/И/123 follow up"));
    EXPECT_EQ(OrderBook::field(line(101), 1), "Активный");
    EXPECT_NE(line(101).find(" 1.7100 follow up S/L"), std::string::npos) << line(101);
}

TEST_F(OrderBookTest, ParentNumberThatIsNoNumberFailsTheCall)
{
    // setOrder is called directly because place() treats a failed Result as a test failure. A
    // malformed link is an error of the call, not a refusal code, and it leaves the order list
    // empty.
    Result<OrderResult> placed = bench.dealer().orders().setOrder(1.52, 10000, 0, "П/И/ab ", 0);
    ASSERT_FALSE(placed.ok());
    EXPECT_NE(placed.error().message.find("\"ab\""), std::string::npos);
    EXPECT_TRUE(bench.chart.trading.orders.empty());
}

// The executed order keeps its place in the list, so the third order sits at index 2 with number
// 3. Counting just the active orders would hand out 2 a second time.
TEST_F(OrderBookTest, NewNumberFollowsTheLargestIncludingFinalOrders)
{
    EXPECT_TRUE(place(1.5));
    EXPECT_TRUE(place(1.51));
    EXPECT_TRUE(bench.dealer().orders().setOrderState(1, kOrderExecuted));
    EXPECT_TRUE(place(1.52));
    EXPECT_EQ(bench.chart.trading.orders.record(2).number, 3);
}

TEST_F(OrderBookTest, ChangingAnExecutedOrderIsRefused)
{
    EXPECT_TRUE(place(1.5));
    EXPECT_TRUE(bench.dealer().orders().setOrderState(1, kOrderExecuted));
    bench.chart.log.clear();
    EXPECT_FALSE(place(1.51, 10000, {}, 1));
    ASSERT_EQ(bench.lines().size(), 1U);
    // The refusal quotes the stored rate 1.5000, not the asked 1.51, and ends with the final state
    // in capitals.
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ИЗМЕНИТЬ STOP LOSS 10000 EUR/USD 1.5000 - ИСПОЛНЕН");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogRed);
}

TEST_F(OrderBookTest, ChangingAWaitingOrderKeepsItWaiting)
{
    EXPECT_TRUE(place(1.5));
    EXPECT_TRUE(place(1.47, -10000, "П/И/1 "));
    bench.chart.log.clear();
    EXPECT_TRUE(place(1.46, -20000, "П/И/1 ", 2));
    EXPECT_EQ(line(1), "2 Ожидание 18.12.2026 00:00:00 -20000 EUR/USD 1.4600 П/И/1  S/L");
    EXPECT_EQ(bench.lines()[0],
              "18.12.2026 00:00:00 ИЗМЕНИТЬ STOP LOSS -10000 EUR/USD 1.4700 НА -20000 EUR/USD 1.4600");
}

TEST_F(OrderBookTest, TradingSwitchedOffOrNoLotRefusesSilently)
{
    bench.desk.singleCourse = true;
    EXPECT_FALSE(place(1.5));
    // Trading is switched on again so that the second refusal can come from the lot alone.
    bench.desk.singleCourse = false;
    bench.chart.trading.account.account = 5; // limit Round(500) -> 0 below MinLot
    EXPECT_FALSE(place(1.5));
    EXPECT_TRUE(bench.lines().empty());
}

TEST_F(OrderBookTest, ValidatedLotIsWrittenNotTheAskedOne)
{
    EXPECT_TRUE(place(1.5, 12345)); // TrimLot -> 12000
    EXPECT_EQ(OrderBook::field(line(0), 4), "12000");
    EXPECT_EQ(bench.chart.trading.orders.record(0).lot, 12000);
}

// std::get throws when the variant holds another type, so these reads also fix the type a code
// returns: text for the lot, double for date and rate, int32 for code 6.
TEST_F(OrderBookTest, GetOrderFields)
{
    EXPECT_TRUE(place(1.5));
    EXPECT_TRUE(place(1.47, -10000, "note text"));
    Dealer dealer = bench.dealer();
    EXPECT_EQ(std::get<std::string>(dealer.orders().getOrder(0, 2)), "Активный");
    EXPECT_DOUBLE_EQ(std::get<double>(dealer.orders().getOrder(1, 2)), bench.chart.candle(1).date);
    EXPECT_DOUBLE_EQ(std::get<double>(dealer.orders().getOrder(2, 2)), 0.0);
    EXPECT_EQ(std::get<std::string>(dealer.orders().getOrder(3, 2)), "EUR/USD");
    EXPECT_EQ(std::get<std::string>(dealer.orders().getOrder(4, 2)), "-10000"); // text, not a number
    EXPECT_DOUBLE_EQ(std::get<double>(dealer.orders().getOrder(5, 2)), 1.47);
    EXPECT_EQ(std::get<std::int32_t>(dealer.orders().getOrder(6, 0)), 1);
    EXPECT_EQ(std::get<std::int32_t>(dealer.orders().getOrder(6, 1)), 2);
    EXPECT_EQ(std::get<std::int32_t>(dealer.orders().getOrder(6, 99)), 0);
    EXPECT_EQ(std::get<std::string>(dealer.orders().getOrder(7, 2)), "STOP LOSS -10000 EUR/USD 1.4700");
    // A miss returns an int32 0 even for code 5, whose hit is a double, so a caller can't choose
    // the type from the code alone.
    EXPECT_EQ(std::get<std::int32_t>(dealer.orders().getOrder(5, 9)), 0);  // no such order
    EXPECT_EQ(std::get<std::int32_t>(dealer.orders().getOrder(12, 1)), 0); // no such code
}

// The marker words come before the lot, and the separating space stays when there is no marker.
// The link text is left out of the description.
TEST_F(OrderBookTest, DescriptionWithoutMarkerStartsWithASpace)
{
    EXPECT_EQ(bench.dealer().orders().orderDescription("1 Активный 18.12.2026 00:00:00 10000 EUR/USD 1.4900 П/И/1 "),
              " 10000 EUR/USD 1.4900");
}

TEST_F(OrderBookTest, DeleteOrders)
{
    Dealer dealer = bench.dealer();
    EXPECT_FALSE(dealer.orders().deleteOrders(0)); // empty: nothing logged
    EXPECT_TRUE(bench.lines().empty());
    EXPECT_TRUE(place(1.5));
    EXPECT_TRUE(place(1.51));
    EXPECT_TRUE(place(1.52));
    bench.chart.log.clear();
    // An unknown number returns false and writes nothing: the two lines counted at the end belong
    // to the deletion of order 2 and of all orders.
    EXPECT_FALSE(dealer.orders().deleteOrders(9));
    EXPECT_TRUE(dealer.orders().deleteOrders(2));
    EXPECT_EQ(bench.lines().back(), "18.12.2026 00:00:00 СНЯТЬ STOP LOSS 10000 EUR/USD 1.5100");
    EXPECT_EQ(bench.chart.trading.orders.size(), 2U);
    EXPECT_TRUE(dealer.orders().deleteOrders(0));
    EXPECT_EQ(bench.lines().back(), "18.12.2026 00:00:00 СНЯТЬ ВСЕ ОРДЕРА");
    EXPECT_EQ(bench.lines().size(), 2U);
    EXPECT_TRUE(bench.chart.trading.orders.empty());
}

TEST_F(OrderBookTest, CancellingWritesAGreenLineAndIsFinal)
{
    EXPECT_TRUE(place(1.5));
    bench.chart.log.clear();
    Dealer dealer = bench.dealer();
    EXPECT_TRUE(dealer.orders().setOrderState(1, kOrderCanceled, CancelCause::MarginCall));
    EXPECT_EQ(line(0), "1 Отменен 18.12.2026 00:00:00 10000 EUR/USD 1.5000  S/L");
    ASSERT_EQ(bench.lines().size(), 1U);
    EXPECT_EQ(bench.lines()[0], "18.12.2026 00:00:00 ОТМЕНЕН STOP LOSS 10000 EUR/USD 1.5000 - MARGIN CALL");
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogGreen);
    EXPECT_FALSE(dealer.orders().setOrderState(1, kOrderActive));
    EXPECT_FALSE(dealer.orders().setOrderState(5, kOrderCanceled));
}

// The replacement runs over the whole line, so a state word in the script's own text changes along
// with the state.
TEST_F(OrderBookTest, StateWordIsReplacedEverywhereIgnoringCase)
{
    EXPECT_TRUE(place(1.5, 10000, "АКТИВНЫЙ вход"));
    EXPECT_TRUE(bench.dealer().orders().setOrderState(1, kOrderExecuted));
    EXPECT_EQ(line(0), "1 Исполнен 18.12.2026 00:00:00 10000 EUR/USD 1.5000 Исполнен вход S/L");
}

TEST(ItemsBetweenOnChart, UsesTheChartPair)
{
    DealerBench yen("USD/JPY");
    // A pip is 0.01 for USD/JPY, so 0.055 is 5.5 pips and comes out as 6 with the last argument
    // true. For EUR/USD 0.0045 / 0.0001 = 45. The order of the two rates gives no sign: the yen
    // call has the smaller one first, the euro call the larger.
    EXPECT_EQ(yen.dealer().orders().itemsBetween(110.5, 110.555, true), 6);
    DealerBench euro;
    EXPECT_EQ(euro.dealer().orders().itemsBetween(1.2345, 1.23), 45);
}

} // namespace
} // namespace kestrelon::core
