// The order desk's coded results: every code with its log line and colour, from the message table
// and through SetOrder.

#include "TradingTestSupport.h"

#include "core/dealer/OrderDesk.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::DealerBench;
using testing::setCandles;

// What first and second hold depends on the code: for Placed the order number and the new order,
// for Changed the old order and the new values.
struct Message {
    OrderResult result;
    std::string_view first;
    std::string_view second;
    std::string_view text; // "" = no line
    LogColour colour;
};

// The two silent rows pass x and y to show that the arguments are dropped when a code has no text.
constexpr Message kMessages[] = {
    { OrderResult::Placed, "3", "10000 EUR/USD 1.5000 S/L", "ВЫСТАВИТЬ ОРДЕР 3: 10000 EUR/USD 1.5000 S/L", kLogBlack },
    { OrderResult::Changed, "STOP LOSS 10000 EUR/USD 1.5000", "10000 EUR/USD 1.5100",
      "ИЗМЕНИТЬ STOP LOSS 10000 EUR/USD 1.5000 НА 10000 EUR/USD 1.5100", kLogBlack },
    { OrderResult::TradingOff, "x", "y", "", kLogBlack },
    { OrderResult::NoLot, "x", "y", "", kLogBlack },
    { OrderResult::TooCloseToPrice, "10000 EUR/USD 1.4905", "",
      "ОРДЕР НЕ ПРИНЯТ 10000 EUR/USD 1.4905 - ОШИБКА: менее 10п. от текущей цены", kLogRed },
    { OrderResult::OrderFinal, "STOP LOSS 10000 EUR/USD 1.5000", "ИСПОЛНЕН",
      "ИЗМЕНИТЬ STOP LOSS 10000 EUR/USD 1.5000 - ИСПОЛНЕН", kLogRed },
};

TEST(OrderMessages, EveryCodeHasItsTextAndColour)
{
    for (const Message& m : kMessages) {
        SCOPED_TRACE(static_cast<int>(m.result));
        EXPECT_EQ(orderMessageText(m.result, m.first, m.second), m.text);
        // The logged flag and the text must agree: a code is logged exactly when its text is not
        // empty. The trace names the code, since all rows would fail on the same lines.
        EXPECT_EQ(orderMessage(m.result).logged, !m.text.empty());
        EXPECT_EQ(orderMessage(m.result).colour, m.colour);
        EXPECT_EQ(accepted(m.result), m.result == OrderResult::Placed || m.result == OrderResult::Changed);
    }
}

TEST(OrderMessages, CancelSuffixes)
{
    // The other suffixes bring their own leading dash, so they can be appended straight to the
    // order text; a cancel through a link adds nothing.
    EXPECT_EQ(cancelSuffix(CancelCause::Link), "");
    EXPECT_EQ(cancelSuffix(CancelCause::MarginCall), " - MARGIN CALL");
    EXPECT_EQ(cancelSuffix(CancelCause::NoMoney), " - недостаточно средств на счете");
}

// EUR/USD spread 4 pips: a close of 1.4896 is an ask of 1.4900.
class OrderDeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.4920, 1.4850, 1.4896 } });
        bench.start(1);
        bench.chart.log.clear();
    }
    // Returns the code itself, so a test can tell one refusal from another. A failed call fails
    // the test and falls back to NoLot, so that the caller still gets a value.
    OrderResult place(double rate, std::int64_t lot = 10000, std::int32_t id = 0)
    {
        const Result<OrderResult> result = bench.dealer().orders().setOrder(rate, lot, 0, {}, id);
        EXPECT_TRUE(result.ok());
        return result.ok() ? *result : OrderResult::NoLot;
    }
    // The last log line as shown and its colour.
    std::pair<std::string, LogColour> lastLine() const
    {
        // back() needs an entry, so call lastLine() after a result that writes a line.
        const LogEntry& entry = bench.chart.log.entries().back();
        return { entry.shownText(), entry.shownColour() };
    }

    DealerBench bench;
};

// The steps build on each other: the change moves order 1 to 1.51, so the later refusal quotes
// 1.5100, and executing the order is what turns the next change into OrderFinal.
TEST_F(OrderDeskTest, EveryResultThroughSetOrder)
{
    const std::string prefix = "18.12.2026 00:00:00 ";
    EXPECT_EQ(place(1.5), OrderResult::Placed);
    EXPECT_EQ(lastLine(), std::make_pair(prefix + "ВЫСТАВИТЬ ОРДЕР 1: 10000 EUR/USD 1.5000 ", kLogBlack));
    EXPECT_EQ(place(1.51, 10000, 1), OrderResult::Changed);
    EXPECT_EQ(lastLine(),
              std::make_pair(prefix + "ИЗМЕНИТЬ STOP LOSS 10000 EUR/USD 1.5000 НА 10000 EUR/USD 1.5100", kLogBlack));
    // 1.4905 against the ask 1.4900: 5 pips
    EXPECT_EQ(place(1.4905), OrderResult::TooCloseToPrice);
    EXPECT_EQ(lastLine(), std::make_pair(prefix
                                             + "ОРДЕР НЕ ПРИНЯТ 10000 EUR/USD 1.4905 - ОШИБКА: менее 10п. от текущей "
                                               "цены",
                                         kLogRed));
    ASSERT_TRUE(bench.dealer().orders().setOrderState(1, kOrderExecuted));
    EXPECT_EQ(place(1.52, 10000, 1), OrderResult::OrderFinal);
    EXPECT_EQ(lastLine(), std::make_pair(prefix + "ИЗМЕНИТЬ STOP LOSS 10000 EUR/USD 1.5100 - ИСПОЛНЕН", kLogRed));
    const std::size_t lines = bench.chart.log.size();
    bench.desk.conditions.marga = 0; // no leverage: no lot
    EXPECT_EQ(place(1.52), OrderResult::NoLot);
    // The leverage is still 0 here, yet the answer is TradingOff: the switch takes precedence over
    // the missing lot.
    bench.desk.singleCourse = true;
    EXPECT_EQ(place(1.52), OrderResult::TradingOff);
    EXPECT_EQ(bench.chart.log.size(), lines); // both silent
    EXPECT_EQ(bench.chart.trading.orders.size(), 1U);
}

} // namespace
} // namespace kestrelon::core
