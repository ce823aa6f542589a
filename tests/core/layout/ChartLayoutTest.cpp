/*
 * Pins down the arithmetic that turns the chart controls, the window size and the currency into
 * pixels, and back from pixels into candles and prices. Most tests build a ChartLayout with
 * calcLayout and then query it, while readScale and panStep are checked on their own. Tables of
 * named rows hold the cases that differ only in numbers. Where the comments write Round, the
 * expected values show rounding upward, towards positive infinity, and not to the nearest whole
 * number; many of the figures depend on that.
 */
#include "core/layout/ChartLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrelon::core;

namespace {

struct LayoutCase {
    const char* name;
    int scale;
    int stepRates;
    int ratesDelim;
    const char* currency;
    // The scale divided by 14, rounded up, so it stays at least 1 for any positive scale.
    int bodyWidth;
    int candleStep;
    // The price distance between two grid lines: stepRates times 0.001, or times 0.01 for the yen.
    double gridStep;
    // Scale / gridStep / (ratesDelim + 1). A ratesDelim of 0 therefore means no compression, as in
    // the last row.
    double pixelsPerPrice;
    int totalHeight;
    // The highest price of the range divided by the grid step, since the scroll bar counts grid
    // steps: 5 / 0.001 = 5000.
    int vertScrollMax;
    int posFontSize;
};

// For scale_1, 1 / 14 = 0.07 gives a body of 1, 1.001 x 1 gives a step of 2, and 5 x 166.67 + 6 =
// 839.33 gives a height of 840.
constexpr LayoutCase kLayoutCases[] = {
    // 100 / 14 = 7.14 -> 8; (0.1 + 1) x 8 = 8.8 -> 9; 100 / 0.001 / 6 = 16666.67; 5 x 16666.67 + 6 -> 83340
    { "defaults", 100, 1, 5, "EUR/USD", 8, 9, 0.001, 16666.666666666668, 83340, 5000, 8 },
    // 250 / 14 = 17.86 -> 18; 1.25 x 18 = 22.5 -> 23; 250 / 13 = 19.2 -> 20
    { "scale_250", 250, 1, 5, "EUR/USD", 18, 23, 0.001, 41666.666666666672, 208340, 5000, 20 },
    // 10 / 14 = 0.71 -> 1; (0.01 + 1) x 1 = 1.01 -> 2 under the upward rounding
    { "scale_10", 10, 1, 5, "EUR/USD", 1, 2, 0.001, 1666.6666666666667, 8340, 5000, 1 },
    { "scale_1", 1, 1, 5, "EUR/USD", 1, 2, 0.001, 166.66666666666666, 840, 5000, 1 },
    // 100 / 0.01 / 6 = 1666.67; 150 x 1666.67 + 6 = 250006; 150 / 0.01 = 15000
    { "yen", 100, 1, 5, "USD/JPY", 8, 9, 0.01, 1666.6666666666667, 250006, 15000, 8 },
    // step 5: 0.005, 100 / 0.005 / 1 = 20000; 5 / 0.005 = 1000
    { "step_5_no_compression", 100, 5, 0, "GBP/USD", 8, 9, 0.005, 20000, 100006, 1000, 8 },
};

class ChartLayoutValues : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(ChartLayoutValues, FollowTheTable)
{
    const LayoutCase& row = GetParam();
    // The controls are scale, stepRates, ratesDelim, first visible candle and vertical scroll, in
    // that order; the window is 600 by 300.
    const ChartLayout layout = calcLayout({ row.scale, row.stepRates, row.ratesDelim, 1, 0 }, 600, 300, row.currency);
    EXPECT_EQ(layout.bodyWidth, row.bodyWidth);
    EXPECT_EQ(layout.candleStep, row.candleStep);
    EXPECT_DOUBLE_EQ(layout.gridStep, row.gridStep);
    EXPECT_DOUBLE_EQ(layout.pixelsPerPrice, row.pixelsPerPrice);
    EXPECT_EQ(layout.totalHeight, row.totalHeight);
    EXPECT_EQ(layout.vertScrollMax, row.vertScrollMax);
    EXPECT_EQ(layout.posFontSize, row.posFontSize);
    EXPECT_EQ(layout.leftMargin, 46);
    EXPECT_EQ(layout.plotBottom, 300 - 17);
    EXPECT_DOUBLE_EQ(layout.yOffset, row.totalHeight); // VertScroll 0
}

// The row name becomes part of the test name, so it must be unique within the table and free of
// spaces and punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(ChartLayout, ChartLayoutValues, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ChartLayout, MaxPriceLiesNearTheTopAtVertScrollZero)
{
    const ChartLayout layout = calcLayout({}, 600, 300, "EUR/USD");
    // 83340 - 5 x 16666.67 = 6.67 -> 7
    EXPECT_EQ(layout.priceY(5), 7);
    EXPECT_DOUBLE_EQ(layout.maxPrice, 5);
    const ChartLayout yen = calcLayout({}, 600, 300, "USD/JPY");
    EXPECT_DOUBLE_EQ(yen.maxPrice, 150);
    EXPECT_TRUE(yen.yen);
    // 250006 - 150 x 1666.67 is exactly 6, so nothing is rounded up, while the EUR/USD range
    // leaves a fraction and lands on 7.
    EXPECT_EQ(yen.priceY(150), 6);
}

TEST(ChartLayout, VertScrollCountsGridStepsDownFromTheTop)
{
    // Position 3700 moves the view 3.7 price units down: price 1.3 comes to y 7.
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 3700 }, 600, 300, "EUR/USD");
    EXPECT_DOUBLE_EQ(layout.yOffset, 83340 - 3700 * 16.666666666666668);
    // 21673.33 - 1.3 x 16666.67 = 6.67, which rounds up to 7.
    EXPECT_EQ(layout.priceY(1.3), 7);
    // One grid step is 16.67 pixels: 1.299 lies 17 pixels lower (23.67 -> 24).
    EXPECT_EQ(layout.priceY(1.299), 24);
}

TEST(ChartLayout, MapsCandlesToColumns)
{
    const ChartLayout layout = calcLayout({ 100, 1, 5, 10, 0 }, 600, 300, "EUR/USD");
    EXPECT_EQ(layout.candleLeft(10), 46 + 2);
    EXPECT_EQ(layout.candleCentre(10), 48 + 4);
    EXPECT_EQ(layout.candleLeft(12), 48 + 2 * 9);
    // Candles before the first visible one are not clamped: candle 9 gets x 39, left of the margin
    // at 46.
    EXPECT_EQ(layout.candleLeft(9), 48 - 9);
    EXPECT_EQ(layout.markColumn(11), 1 * 9 + 46 + 2);
    // A real index: Round(10.2 - 10) = 1.
    EXPECT_EQ(layout.markColumn(10.2), 57);
    // (600 - 48) / 9 + 10 = 71.33 -> 72, or cnt when smaller.
    EXPECT_EQ(layout.rightmostCandle(1000), 72);
    EXPECT_EQ(layout.rightmostCandle(50), 50);
}

struct ReadoutColumnCase {
    const char* name;
    int offset; // x - LeftMargin
    int candle; // relative to FirstVisible
};

// Columns are counted from the margin at 46, not from 48 where the first body starts. The quotient
// is negated before it is rounded up, so -8 / 9 = -0.89 becomes 0 and the candle changes only
// after a full step of 9 pixels.
constexpr ReadoutColumnCase kReadoutColumns[] = {
    { "plus_1", 1, 0 },   // Round(-1 / 9) = Round(-0.11) = 0
    { "plus_8", 8, 0 },   // Round(-8 / 9) = 0
    { "plus_9", 9, 1 },   // Round(-1) = -1
    { "plus_10", 10, 1 }, // Round(-1.11) = -1
    { "plus_18", 18, 2 }, { "plus_19", 19, 2 },
};

class ChartLayoutReadoutColumn : public ::testing::TestWithParam<ReadoutColumnCase> { };

TEST_P(ChartLayoutReadoutColumn, PicksTheCandleUnderTheMouse)
{
    const ChartLayout layout = calcLayout({ 100, 1, 5, 20, 0 }, 600, 300, "EUR/USD");
    EXPECT_EQ(layout.candleAt(46 + GetParam().offset), 20 + GetParam().candle);
}

INSTANTIATE_TEST_SUITE_P(ChartLayout, ChartLayoutReadoutColumn, ::testing::ValuesIn(kReadoutColumns),
                         [](const auto& row) { return std::string(row.param.name); });

// Reading a price is not the exact inverse of priceY: 1.3 is drawn at y 7, but y 7 reads as
// 1.2999, because one more pixel is subtracted and the result is not rounded up.
TEST(ChartLayout, ReadoutPriceRoundsToFourDecimalsOrTwoForTheYen)
{
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 3700 }, 600, 300, "EUR/USD");
    // (YOffset - 8) / PixelsPerPrice = (21673.33 - 8) / 16666.67 = 1.29992 -> 1.2999
    EXPECT_DOUBLE_EQ(layout.priceAt(7), 1.2999);
    const ChartLayout yen = calcLayout({ 100, 1, 5, 1, 5000 }, 600, 300, "USD/JPY");
    // YOffset = 250006 - 5000 x 16.67 = 166672.67; (166672.67 - 101) / 1666.67 = 99.943 -> 99.94
    EXPECT_DOUBLE_EQ(yen.priceAt(100), 99.94);
}

TEST(ChartLayout, GridWalksFromZeroAndKeepsThePricesOnThePlot)
{
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 3700 }, 600, 300, "EUR/USD");
    const std::vector<GridPrice> grid = gridPrices(layout);
    ASSERT_FALSE(grid.empty());
    // Prices rise and lines go up; the first line is the lowest price on the plot.
    for (std::size_t k = 1; k < grid.size(); ++k) {
        EXPECT_LT(grid[k].y, grid[k - 1].y);
        // The prices are doubles, so the distance between neighbours is compared with a tolerance.
        EXPECT_NEAR(grid[k].price - grid[k - 1].price, 0.001, 1e-9);
    }
    for (const GridPrice& line : grid) {
        EXPECT_GE(line.y, 0);
        EXPECT_LT(line.y, layout.plotBottom);
        EXPECT_EQ(line.y, layout.priceY(line.price));
    }
    // The view spans 283 pixels = 17 steps of 16.67: from 1.3 at y 7 down to 1.284 at y 274.
    EXPECT_DOUBLE_EQ(grid.back().price, 1.3);
    EXPECT_DOUBLE_EQ(grid.front().price, 1.284);
    // From 1.284 to 1.300 there are 16 steps and so 17 lines. The next line above, 1.301, would
    // fall at y -10, and the next below, 1.283, at y 290, past the plot bottom of 283.
    EXPECT_EQ(grid.size(), 17u);
}

TEST(ChartLayout, GridEndsAtMaxPricePlusAStep)
{
    // At the top of the range the walk ends at MaxPrice: 5.000 is the last line.
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 0 }, 600, 300, "EUR/USD");
    const std::vector<GridPrice> grid = gridPrices(layout);
    ASSERT_FALSE(grid.empty());
    EXPECT_DOUBLE_EQ(grid.back().price, 5.0);
    const ChartLayout yen = calcLayout({ 100, 1, 5, 1, 0 }, 600, 300, "USD/JPY");
    EXPECT_DOUBLE_EQ(gridPrices(yen).back().price, 150.0);
}

struct ScaleTextCase {
    const char* name;
    const char* text;
    // When this is false, scale and reset in the row are not looked at.
    bool ok;
    int scale;
    bool reset;
};

constexpr ScaleTextCase kScaleTexts[] = {
    { "number", "250", true, 250, false },
    { "empty_takes_the_up_down", "", true, 120, true },
    { "leading_zero_takes_the_up_down", "050", true, 120, true },
    { "one", "1", true, 1, false },
    { "not_a_number", "abc", false, 0, false },
    { "digits_then_letters", "1x", false, 0, false },
};

class ChartLayoutScaleText : public ::testing::TestWithParam<ScaleTextCase> { };

TEST_P(ChartLayoutScaleText, IsReadAsCalcLayoutReadsIt)
{
    const ScaleTextCase& row = GetParam();
    // The 120 is the fallback value: an empty text or one with a leading zero takes it, sets reset
    // and returns "120" as the text to show.
    const Result<ScaleReading> reading = readScale(row.text, 120);
    ASSERT_EQ(reading.ok(), row.ok);
    if (!row.ok) {
        EXPECT_NE(reading.error().message.find(row.text), std::string::npos);
        // A failed reading holds no value, so the checks below must not be reached.
        return;
    }
    EXPECT_EQ(reading->scale, row.scale);
    EXPECT_EQ(reading->reset, row.reset);
    if (row.reset) {
        EXPECT_EQ(reading->text, "120");
    }
}

INSTANTIATE_TEST_SUITE_P(ChartLayout, ChartLayoutScaleText, ::testing::ValuesIn(kScaleTexts),
                         [](const auto& row) { return std::string(row.param.name); });

struct PanCase {
    const char* name;
    int dx; // x - origin x
    int dy;
    int horizontal;
    int vertical;
};

// Ten pixels make one horizontal step and twenty one vertical step, rounded up and then signed
// against the drag. A move of a single pixel is ignored, although rounding up would make it a
// whole step.
constexpr PanCase kPanCases[] = {
    { "left_25", -25, 0, 3, 0 },  // Round(2.5) = 3 added
    { "right_2", 2, 0, -1, 0 },   // Round(0.2) = 1 subtracted
    { "up_30", 0, -30, 0, 2 },    // Round(1.5) = 2 added to VertScroll
    { "down_41", 0, 41, 0, -3 },  // Round(2.05) = 3 subtracted
    { "one_pixel", 1, -1, 0, 0 }, // nothing but the origin changes
    { "diagonal", -10, 20, 1, -1 },
};

class ChartLayoutPan : public ::testing::TestWithParam<PanCase> { };

TEST_P(ChartLayoutPan, MovesTheScrollPositions)
{
    const PanCase& row = GetParam();
    const PanStep step = panStep(300, 200, 300 + row.dx, 200 + row.dy);
    EXPECT_EQ(step.horizontal, row.horizontal);
    EXPECT_EQ(step.vertical, row.vertical);
}

INSTANTIATE_TEST_SUITE_P(ChartLayout, ChartLayoutPan, ::testing::ValuesIn(kPanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ChartLayout, FarPricesSaturateInsteadOfOverflowing)
{
    // Here a price unit is 10000 / 0.001 = 10000000 pixels, so a price of 1e12 gives 1e19, far
    // outside int. The result must be limited before the conversion, which C++ leaves undefined
    // for such values; high prices go to the negative end because y grows downward.
    const ChartLayout layout = calcLayout({ 10000, 1, 0, 1, 0 }, 600, 300, "EUR/USD");
    EXPECT_EQ(layout.priceY(1e12), -ChartLayout::kFarAway);
    EXPECT_EQ(layout.priceY(-1e12), ChartLayout::kFarAway);
}

TEST(ChartLayout, StepTextIsTheGridStep)
{
    EXPECT_EQ(calcLayout({ 100, 3, 5, 1, 0 }, 600, 300, "EUR/USD").gridStepText(), "0.003");
    // 20 x 0.01 is written as 0.2, without trailing zeros.
    EXPECT_EQ(calcLayout({ 100, 20, 5, 1, 0 }, 600, 300, "USD/JPY").gridStepText(), "0.2");
}

} // namespace

namespace {

// The yen above 150 (158.8 in 2026): the price range reaches the highest high, rounded up, so the
// scroll bar can bring those candles into view; a history within the range keeps it as it is.
TEST(ChartLayoutTest, AHistoryAboveThePriceRangeRaisesItsTop)
{
    using namespace kestrelon::core;
    ChartControls controls { 100, 10, 5, 1, 0 }; // yen step 0.1
    // The top becomes 158.797 rounded up to 159, and the scroll range grows with it.
    controls.highestPrice = 158.797;
    const ChartLayout high = calcLayout(controls, 600, 300, "USD/JPY");
    EXPECT_EQ(high.maxPrice, 159);
    EXPECT_EQ(high.vertScrollMax, 1590); // Round(159 / 0.1)
    EXPECT_EQ(high.priceY(159), 6);      // the top of the range at y 6, as at 150 before
    // A high of 112.5 lies below the usual yen top, so the range stays at 150 and does not shrink.
    controls.highestPrice = 112.5;
    EXPECT_EQ(calcLayout(controls, 600, 300, "USD/JPY").maxPrice, 150);
    controls.highestPrice = 1.6;
    EXPECT_EQ(calcLayout(controls, 600, 300, "EUR/USD").maxPrice, 5);
}

} // namespace
