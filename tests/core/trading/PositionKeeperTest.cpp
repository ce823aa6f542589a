// The position keeper's classification of a lot change, and the position line it writes.

#include "TradingTestSupport.h"

#include "core/dealer/PositionKeeper.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::DealerBench;
using testing::setCandles;

// Lots are signed, positive for long and negative for short. The action follows from openLot and
// the sum openLot + change.
struct Classification {
    std::int64_t openLot;
    std::int64_t change;
    PositionAction action;
    std::string_view word;
};

// Every sign combination of open lot, change and the lot after it, with the boundaries on 0.
constexpr Classification kClassifications[] = {
    { 0, 10000, PositionAction::Open, "ОТКРЫТИЕ" },
    { 0, -1000, PositionAction::Open, "ОТКРЫТИЕ" },
    { 10000, -10000, PositionAction::Close, "ЗАКРЫТИЕ" },
    { -25000, 25000, PositionAction::Close, "ЗАКРЫТИЕ" },
    { 10000, -20000, PositionAction::Reverse, "ПЕРЕВОРОТ" }, // 10000 - 20000 = -10000
    { -10000, 11000, PositionAction::Reverse, "ПЕРЕВОРОТ" }, // -10000 + 11000 = 1000
    { 20000, -10000, PositionAction::PartialClose, "ЧАСТИЧНОЕ ЗАКРЫТИЕ" },
    { -20000, 19000, PositionAction::PartialClose, "ЧАСТИЧНОЕ ЗАКРЫТИЕ" },
    { 10000, 10000, PositionAction::Add, "ДОЛИВКА" },
    { -10000, -1000, PositionAction::Add, "ДОЛИВКА" },
};

TEST(ClassifyLotChange, EverySignCombination)
{
    for (const Classification& c : kClassifications) {
        SCOPED_TRACE(std::to_string(c.openLot) + " + " + std::to_string(c.change));
        // A sum of 0 is a close, a sum of the other sign a reverse. With the sign kept, 20000 -
        // 10000 = 10000 is smaller and so a partial close, while 10000 + 10000 = 20000 is larger
        // and so an add.
        EXPECT_EQ(classifyLotChange(c.openLot, c.change), c.action);
        EXPECT_EQ(actionWord(c.action), c.word);
    }
}

// The colour depends on the reason alone, not on whether the deal won or lost.
TEST(LotChangeColour, FollowsTheReasonCode)
{
    EXPECT_EQ(lotChangeColour(LotChangeReason::Script), kLogBlack);
    EXPECT_EQ(lotChangeColour(LotChangeReason::OrderExecuted), kLogGreen);
    EXPECT_EQ(lotChangeColour(LotChangeReason::MarginCall), kLogRed);
    EXPECT_EQ(lotChangeColour(LotChangeReason::Noted), kLogGreen);
}

TEST(PositionLine, CarriesReasonActionAndTheDealResult)
{
    const DateTimeFormat dates("dd.MM.yyyy", "hh:mm:ss");
    const double date = 46009.0; // 18.12.2025
    std::string line;
    // The fourth value is the time as part of a day: 0.5 prints as 12:00:00. The reason text
    // stands between the time and the action word, and the close adds its total at the end.
    appendPositionLine(
        line, LotChange { 10000, "EUR/USD", 1.52, 0.5, date, LotChangeReason::OrderExecuted, "ИСПОЛНЕН TAKE PROFIT" },
        PositionAction::Close, 200.0, 200.0, dates);
    EXPECT_EQ(line, "18.12.2025 12:00:00 ИСПОЛНЕН TAKE PROFIT ЗАКРЫТИЕ 10000 EUR/USD 1.5200 Итог = 200$ (200п.)");
    // appendPositionLine adds to the string, so it is emptied before the second line is compared
    // whole.
    line.clear();
    // Without a reason text the action follows the time directly. This add prints no total, and
    // the yen rate has two decimals instead of four.
    appendPositionLine(line, LotChange { -1000, "USD/JPY", 110.5, 0.0, date }, PositionAction::Add, 0.0, 3.0, dates);
    EXPECT_EQ(line, "18.12.2025 00:00:00 ДОЛИВКА -1000 USD/JPY 110.50");
}

TEST(PositionKeeper, AZeroLotChangesNothing)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.5220, 1.4850, 1.5000 } });
    bench.start(1);
    bench.chart.log.clear();
    // A zero lot leaves no trace: no log line, no counted position change and no state word on the
    // desk.
    bench.dealer().positions().apply(LotChange { 0, "EUR/USD", 1.5, 0.0, bench.chart.candle(1).date });
    EXPECT_TRUE(bench.chart.log.empty());
    EXPECT_EQ(bench.chart.trading.positionChanges, 0U);
    EXPECT_TRUE(bench.desk.prevState.empty());
}

TEST(PositionKeeper, AMarginCallLineIsRedAndAnOrderLineGreen)
{
    DealerBench bench;
    setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.5220, 1.4850, 1.5000 } });
    bench.start(1);
    bench.chart.log.clear();
    const double date = bench.chart.candle(1).date;
    bench.dealer().positions().apply(
        LotChange { 10000, "EUR/USD", 1.5, 0.0, date, LotChangeReason::OrderExecuted, "ИСПОЛНЕН STOP LOSS" });
    // The position opened through the first dealer() call is seen by the second, since it lives in
    // the bench's chart. The close gives (1.45 - 1.5) x 10000 = -500.
    bench.dealer().positions().apply(
        LotChange { -10000, "EUR/USD", 1.45, 0.0, date, LotChangeReason::MarginCall, "ИСПОЛНЕН MARGIN CALL" });
    ASSERT_EQ(bench.chart.log.size(), 2U);
    EXPECT_EQ(bench.chart.log.entries()[0].colour, kLogGreen);
    EXPECT_EQ(bench.chart.log.entries()[1].colour, kLogRed);
    EXPECT_EQ(bench.lines()[1], "18.12.2026 00:00:00 ИСПОЛНЕН MARGIN CALL ЗАКРЫТИЕ -10000 EUR/USD 1.4500 Итог = -500$ "
                                "(-500п.)");
}

} // namespace
} // namespace kestrelon::core
