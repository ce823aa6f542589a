#include "core/layout/ChartScene.h"

#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "core/layout/LayoutTestCharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace kestrelon::core;

namespace {

// n daily candles: candle i opens at 1.3 + i/1000, rises by 2 pips when i is odd and falls by
// 2 pips when it is even, shadows of 3 pips.
void setSeries(Chart& chart, int n, const char* period = "день")
{
    kestrelon::core::testing::setDailySeries(
        chart, n,
        [](int i) {
            const double open = 1.3 + i / 1000.0;
            return kestrelon::core::testing::OpenClose { open, open + (i % 2 == 1 ? 0.0002 : -0.0002), 0.0003 };
        },
        period);
}

// A layout at scale 100 whose view shows prices around 1.3: VertScroll 3690 puts 1.31 at y 7.
ChartLayout layoutFor(int firstVisible = 1, int width = 600, int height = 300)
{
    return calcLayout({ 100, 1, 5, firstVisible, 3690 }, width, height, "EUR/USD");
}

ChartScene scene(const Chart& chart, const ChartLayout& layout)
{
    ChartSceneOptions options;
    options.background = 0xE1FFFF;
    return buildChartScene(chart, layout, options);
}

using Kind = SceneItem::Kind;

std::vector<SceneItem> itemsOf(const ChartScene& s, Kind kind)
{
    std::vector<SceneItem> found;
    std::copy_if(s.items.begin(), s.items.end(), std::back_inserter(found),
                 [&](const SceneItem& item) { return item.kind == kind; });
    return found;
}

bool hasLine(const ChartScene& s, int x1, int y1, int x2, int y2)
{
    return std::any_of(s.items.begin(), s.items.end(), [&](const SceneItem& item) {
        return item.kind == Kind::Line && item.x1 == x1 && item.y1 == y1 && item.x2 == x2 && item.y2 == y2;
    });
}

const SceneItem* textItem(const ChartScene& s, const std::string& text)
{
    for (const SceneItem& item : s.items)
        if (item.kind == Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

TEST(ChartScene, NoHistoryGivesThePlainBackground)
{
    Chart chart;
    const ChartScene picture = scene(chart, layoutFor());
    EXPECT_FALSE(picture.drawn);
    EXPECT_TRUE(picture.items.empty());
    EXPECT_EQ(picture.background, 0xE1FFFF);
}

TEST(ChartScene, DrawsInThePartsOrderWithThePlotClipped)
{
    Chart chart;
    setSeries(chart, 30);
    const ChartScene picture = scene(chart, layoutFor());
    ASSERT_TRUE(picture.drawn);
    const auto clipOn = std::find_if(picture.items.begin(), picture.items.end(),
                                     [](const SceneItem& i) { return i.kind == Kind::ClipToPlot; });
    const auto clipOff = std::find_if(picture.items.begin(), picture.items.end(),
                                      [](const SceneItem& i) { return i.kind == Kind::ClipOff; });
    ASSERT_EQ(clipOn, picture.items.begin());
    ASSERT_NE(clipOff, picture.items.end());
    // Everything of the plot (grid, candles) lies between the clip markers; the label column,
    // the strip, the caption, the dates and the axes come after.
    EXPECT_TRUE(std::all_of(clipOn + 1, clipOff, [](const SceneItem& i) { return i.kind != Kind::Text; }));
    const SceneItem& firstAfter = *(clipOff + 1);
    EXPECT_EQ(firstAfter.kind, Kind::Fill);
    EXPECT_EQ(firstAfter.x2, 46);
    const SceneItem& last = picture.items.back();
    EXPECT_EQ(last.kind, Kind::Line);
    EXPECT_EQ(last.pen.width, 2);
    EXPECT_EQ(last.y1, 283);
    EXPECT_EQ(last.y2, 283); // the time axis
    ASSERT_NE(textItem(picture, "Торговая система - EURUSD.pas"), nullptr);
    EXPECT_EQ(textItem(picture, "Торговая система - EURUSD.pas")->x1, 47);
    EXPECT_EQ(textItem(picture, "Торговая система - EURUSD.pas")->textColour, chart_colour::kBlue);
}

TEST(ChartScene, GridLinesAndPriceLabelsShareTheWalk)
{
    Chart chart;
    setSeries(chart, 30);
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    for (const GridPrice& grid : gridPrices(layout)) {
        EXPECT_TRUE(hasLine(picture, 46, grid.y, 600, grid.y)) << grid.price;
    }
    const SceneItem* label = textItem(picture, "1.3100");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x1, 0);
    EXPECT_EQ(label->y1, layout.priceY(1.31) - 6);
    const SceneItem* grid = nullptr;
    for (const SceneItem& item : picture.items)
        if (item.kind == Kind::Line && item.y1 == layout.priceY(1.31) && item.x1 == 46)
            grid = &item;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->pen.style, PenStyle::Dot);
    EXPECT_EQ(grid->pen.colour, chart_colour::kMedGray);
}

TEST(ChartScene, RisingAndFallingCandlesAndAScriptColour)
{
    Chart chart;
    setSeries(chart, 30);
    chart.candle(3).candleColor = 255; // red
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const std::vector<SceneItem> bodies = itemsOf(picture, Kind::Rectangle);
    ASSERT_GE(bodies.size(), 3u);
    // Candle 1 rises: outline in WhiteColor, filled with the background, from the close (top)
    // to the open; left e + 1 = 49, right e + 2 x half = 48 + 8 = 56.
    EXPECT_EQ(bodies[0].pen.colour, chart.profile.whiteColor);
    EXPECT_EQ(bodies[0].brushColour, 0xE1FFFF);
    EXPECT_EQ(bodies[0].x1, 49);
    EXPECT_EQ(bodies[0].x2, 56);
    EXPECT_EQ(bodies[0].y1, layout.priceY(chart.candle(1).close));
    EXPECT_EQ(bodies[0].y2, layout.priceY(chart.candle(1).open));
    // Candle 2 falls: black outline and black body from the open down to the close.
    EXPECT_EQ(bodies[1].pen.colour, chart.profile.blackColor);
    EXPECT_EQ(bodies[1].brush, SceneBrush::Solid);
    EXPECT_EQ(bodies[1].brushColour, chart.profile.blackColor);
    EXPECT_EQ(bodies[1].x1, 49 + 9);
    EXPECT_EQ(bodies[1].y1, layout.priceY(chart.candle(2).open));
    // Candle 3 rises in the script's colour: outline red, body still the background.
    EXPECT_EQ(bodies[2].pen.colour, 255);
    EXPECT_EQ(bodies[2].brushColour, 0xE1FFFF);
    // The wick of candle 1 runs through x = e + half = 52.
    EXPECT_TRUE(hasLine(picture, 52, layout.priceY(chart.candle(1).high), 52, layout.priceY(chart.candle(1).close)));
    EXPECT_TRUE(hasLine(picture, 52, layout.priceY(chart.candle(1).open), 52, layout.priceY(chart.candle(1).low)));
}

TEST(ChartScene, ADojiIsADashAcrossTheBody)
{
    Chart chart;
    setSeries(chart, 5);
    chart.candle(2).close = chart.candle(2).open;
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const int y = layout.priceY(chart.candle(2).open);
    EXPECT_TRUE(hasLine(picture, 57 + 1, y, 57 + 8, y));
}

TEST(ChartScene, CandleLoopStopsAtTheRightEdge)
{
    Chart chart;
    setSeries(chart, 500);
    const ChartLayout layout = layoutFor(1, 300);
    const ChartScene picture = scene(chart, layout);
    // (300 - 48) / 9 = 28: candles 1 ... 29 start at or before x = 300.
    EXPECT_EQ(itemsOf(picture, Kind::Rectangle).size(), 29u);
}

TEST(ChartScene, LayersConnectStubAndDash)
{
    Chart chart;
    setSeries(chart, 10);
    chart.layersCount = 3;
    const std::array<double, 5> first { 1.305, 2, 255, 0, 0 };
    for (int i = 2; i <= 4; ++i)
        chart.setLayerRow(i, 1, first);
    // Layer 2: a dash of two body widths on candle 5, between connected points on 4 and 6.
    chart.setLayerRow(4, 2, std::array<double, 5> { 1.306, 1, 0, 2, 0 });
    chart.setLayerRow(5, 2, std::array<double, 5> { 1.306, 1, 0, 2, 2 });
    chart.setLayerRow(6, 2, std::array<double, 5> { 1.306, 1, 0, 2, 0 });
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const int y = layout.priceY(1.305);
    // Candle 2 has no point before it: a stub from its left edge (57) to its centre (61).
    EXPECT_TRUE(hasLine(picture, 57, y, 61, y));
    // Candle 3 connects from the centre of candle 2.
    EXPECT_TRUE(hasLine(picture, 61, y, 70, y));
    const int y2 = layout.priceY(1.306);
    // Candle 5's dash: centre 88 -+ Round(2 x 8 / 2) = 80 ... 96.
    EXPECT_TRUE(hasLine(picture, 80, y2, 96, y2));
    // The line is broken before and after the dash: candles 4 and 6 have stubs.
    EXPECT_TRUE(hasLine(picture, 75, y2, 79, y2)); // candle 4: left 75, centre 79
    EXPECT_TRUE(hasLine(picture, 93, y2, 97, y2)); // candle 6: left 93, centre 97
    EXPECT_FALSE(hasLine(picture, 88, y2, 97, y2));
    EXPECT_FALSE(hasLine(picture, 79, y2, 88, y2));
    for (const SceneItem& item : picture.items) {
        if (item.kind == Kind::Line && item.y1 == y && item.y2 == y && item.x1 == 57) {
            EXPECT_EQ(item.pen.width, 2);
            EXPECT_EQ(item.pen.colour, 255);
        }
        if (item.kind == Kind::Line && item.y1 == y2 && item.x1 == 80) {
            EXPECT_EQ(item.pen.style, PenStyle::Dot);
        }
    }
}

TEST(ChartScene, OrderMarksAtOnePriceMakeOneBracket)
{
    Chart chart;
    setSeries(chart, 30);
    chart.profile.showOrdersSign = true;
    chart.addOrderMark({ 10, 1.31, 0, 10000, 7 });
    chart.addOrderMark({ 11, 1.31, 0, 10000, 7 });
    chart.addOrderMark({ 11, 1.32, 1, -20000, 8 }); // a waiting order at another price
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const int y = layout.priceY(1.31);
    const int x10 = layout.markColumn(10);
    const int x12 = layout.markColumn(12) + 8;
    // The two spans, the left tick of candle 10 and the right tick after candle 12.
    EXPECT_TRUE(hasLine(picture, x10, y, layout.markColumn(11) + 8, y));
    EXPECT_TRUE(hasLine(picture, layout.markColumn(11), y, x12, y));
    EXPECT_TRUE(hasLine(picture, x10, y - 3, x10, y + 3)); // Round(8 / 3) = 3
    EXPECT_TRUE(hasLine(picture, x12, y - 3, x12, y + 3));
    EXPECT_FALSE(hasLine(picture, layout.markColumn(11), y - 3, layout.markColumn(11), y + 3));
    EXPECT_FALSE(hasLine(picture, layout.markColumn(11) + 8, y - 3, layout.markColumn(11) + 8, y + 3));
    // One label for the bracket, silver behind black.
    int labels = 0;
    for (const SceneItem& item : picture.items)
        labels += item.kind == Kind::Text && item.text == "7: 10000";
    EXPECT_EQ(labels, 1);
    const SceneItem* label = textItem(picture, "7: 10000");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x1, x10 + 4);
    EXPECT_EQ(label->y1, y + 3);
    EXPECT_EQ(label->brushColour, chart_colour::kSilver);
    ASSERT_NE(textItem(picture, "8: -20000"), nullptr);
    // The waiting order is drawn in ExOrderColor, the active one in OrderColor.
    for (const SceneItem& item : picture.items) {
        if (item.kind != Kind::Line || item.y1 != item.y2)
            continue;
        if (item.y1 == layout.priceY(1.32)) {
            EXPECT_EQ(item.pen.colour, chart.profile.exOrderColor);
        }
        if (item.y1 == y && item.x1 == x10) {
            EXPECT_EQ(item.pen.colour, chart.profile.orderColor);
        }
    }
}

TEST(ChartScene, OrderLabelsOnlyWithShowOrdersSign)
{
    Chart chart;
    setSeries(chart, 30);
    chart.addOrderMark({ 10, 1.31, 0, 10000, 7 });
    EXPECT_EQ(textItem(scene(chart, layoutFor()), "7: 10000"), nullptr);
    chart.profile.showOrders = false;
    const ChartScene hidden = scene(chart, layoutFor());
    EXPECT_FALSE(hasLine(hidden, layoutFor().markColumn(10), layoutFor().priceY(1.31), layoutFor().markColumn(11) + 8,
                         layoutFor().priceY(1.31)));
}

struct ResultCase {
    const char* name;
    std::int64_t showPosResult;
    double pips;
    double dollars;
    const char* label; // empty: no label
    std::int64_t ProfilePenColour;
};

const ResultCase kResultCases[] = {
    { "profit_in_dollars", 1, 25, 24.5, "24.5$", 32768 },
    { "loss_in_pips", 2, -12, -11.75, "-12", 128 },
    { "unchecked", 0, 25, 24.5, "", 32768 },
    { "break_even_no_label", 1, 0, 0, "", 8388608 },
};

class ChartScenePositionResult : public ::testing::TestWithParam<ResultCase> { };

TEST_P(ChartScenePositionResult, FollowsShowPosResult)
{
    const ResultCase& row = GetParam();
    Chart chart;
    setSeries(chart, 30);
    chart.profile.showPosResult = row.showPosResult;
    chart.addPositionMark({ 5, 1.305, 9, 1.3075, row.pips, row.dollars });
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const int x1 = layout.markColumn(5);
    const int x2 = layout.markColumn(9);
    const int y1 = layout.priceY(1.305);
    const int y2 = layout.priceY(1.3075);
    ASSERT_TRUE(hasLine(picture, x1 + 2, y1, x1 + 6, y1));
    EXPECT_TRUE(hasLine(picture, x2 + 2, y2, x2 + 6, y2));
    EXPECT_TRUE(hasLine(picture, x1 + 4, y1, x2 + 4, y2));
    for (const SceneItem& item : picture.items)
        if (item.kind == Kind::Line && item.x1 == x1 + 4 && item.y1 == y1 && item.x2 == x2 + 4) {
            EXPECT_EQ(item.pen.colour, row.ProfilePenColour);
            EXPECT_EQ(item.pen.width, 2);
        }
    const std::string label = row.label;
    if (label.empty()) {
        for (const SceneItem& item : picture.items)
            EXPECT_FALSE(item.kind == Kind::Text && item.brushColour == chart_colour::kBlue) << item.text;
        return;
    }
    const SceneItem* text = textItem(picture, label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->x1, x2);
    EXPECT_EQ(text->y1, layout.priceY(chart.candle(9).low) + 10);
    EXPECT_EQ(text->textColour, chart_colour::kWhite);
    EXPECT_EQ(text->brushColour, chart_colour::kBlue);
    EXPECT_EQ(text->fontSize, 8);
}

INSTANTIATE_TEST_SUITE_P(ChartScene, ChartScenePositionResult, ::testing::ValuesIn(kResultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ChartScene, AnOpenPositionShowsOnlyItsOpeningDash)
{
    Chart chart;
    setSeries(chart, 30);
    chart.addPositionMark({ 5, 1.305, 0, 0, 0, 0 });
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const int x1 = layout.markColumn(5);
    EXPECT_TRUE(hasLine(picture, x1 + 2, layout.priceY(1.305), x1 + 6, layout.priceY(1.305)));
    EXPECT_FALSE(std::any_of(picture.items.begin(), picture.items.end(), [&](const SceneItem& item) {
        return item.kind == Kind::Line && item.x1 == x1 + 4 && item.y1 == layout.priceY(1.305) && item.x2 != x1 + 4;
    }));
}

TEST(ChartScene, ADepositShowsOnlyItsAmountUnderTheCandle)
{
    Chart chart;
    setSeries(chart, 30);
    chart.addPositionMark({ 7, -1, 7, -1, 0, 500 });
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    const SceneItem* text = textItem(picture, "500$");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->y1, layout.priceY(chart.candle(7).low) + 10);
    // Its dashes lie at the y of price -1, far below the picture.
    EXPECT_TRUE(hasLine(picture, layout.markColumn(7) + 2, layout.priceY(-1), layout.markColumn(7) + 6, layout.priceY(-1)));
    EXPECT_GT(layout.priceY(-1), 300);
}

TEST(ChartScene, PositionsClosedBeforeTheViewAreSkipped)
{
    Chart chart;
    setSeries(chart, 60);
    chart.addPositionMark({ 2, 1.302, 7, 1.307, 50, 50 });    // closed 3 candles before FirstVisible 10
    chart.addPositionMark({ 3, 1.303, 8, 1.308, 50, 50 });    // closed 2 before: still drawn
    chart.addPositionMark({ 4, 1.304, 20, 1.320, 160, 160 }); // opened before, closed in the view
    const ChartLayout layout = layoutFor(10);
    const ChartScene picture = scene(chart, layout);
    int fifty = 0;
    for (const SceneItem& item : picture.items)
        fifty += item.kind == Kind::Text && item.text == "50$";
    EXPECT_EQ(fifty, 1);
    EXPECT_NE(textItem(picture, "160$"), nullptr);
    // Its opening dash lies left of the margin (column 4 - 10 = -6 candles) and is clipped.
    EXPECT_LT(layout.markColumn(4), 46);
}

TEST(ChartScene, BackgroundPeriodCandlesSpanTheirCandlesAndAreHatchedWhenFalling)
{
    Chart chart;
    setSeries(chart, 40);
    chart.bgPeriod = "неделя";
    const ChartLayout layout = layoutFor(3);
    const ChartScene picture = scene(chart, layout);
    std::vector<SceneItem> hatched;
    std::vector<SceneItem> hollow;
    for (const SceneItem& item : itemsOf(picture, Kind::Rectangle)) {
        if (item.brush == SceneBrush::DiagonalCross)
            hatched.push_back(item);
        if (item.brush == SceneBrush::Hollow)
            hollow.push_back(item);
    }
    // The candles rise week after week (each opens 1 pip above the one before): hollow.
    EXPECT_TRUE(hatched.empty());
    ASSERT_FALSE(hollow.empty());
    // The first background candle starts at the week of FirstVisible (2 Jan 2023 is a Monday,
    // so candles 1 ... 6 with Sunday 8 Jan joining the next week): it is cut by the left edge.
    EXPECT_LT(hollow.front().x1, 46);
    EXPECT_EQ(hollow.front().pen.colour, chart.profile.bgWhiteColor);
    EXPECT_EQ(hollow.front().pen.width, 2);
    // A falling week: turn the series down.
    Chart falling;
    setSeries(falling, 40);
    for (int i = 1; i <= 40; ++i) {
        TCandleRec& c = falling.candle(i);
        c.open = 1.35 - i / 1000.0;
        c.close = c.open - 0.0002;
        c.high = c.open + 0.0003;
        c.low = c.close - 0.0003;
    }
    falling.bgPeriod = "неделя";
    const ChartScene down = scene(falling, layout);
    bool anyHatched = false;
    for (const SceneItem& item : itemsOf(down, Kind::Rectangle))
        anyHatched = anyHatched
                     || (item.brush == SceneBrush::DiagonalCross && item.brushColour == falling.profile.bgBlackColor);
    EXPECT_TRUE(anyHatched);
}

TEST(ChartScene, SeparatorsAndDateLabelsMarkTheGroups)
{
    Chart chart;
    setSeries(chart, 30); // daily: a separator on every Monday and at MinCandle 1
    const ChartLayout layout = layoutFor();
    const ChartScene picture = scene(chart, layout);
    // 2 Jan 2023 is a Monday (candle 1), then 9 Jan (candle 8).
    EXPECT_TRUE(hasLine(picture, layout.candleCentre(8), 0, layout.candleCentre(8), 300));
    const SceneItem* label = textItem(picture, "09.01.2023");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x1, layout.candleCentre(8) - 23);
    EXPECT_EQ(label->y1, 283 + 2);
    EXPECT_EQ(label->fontSize, 7);
}

TEST(ChartScene, IntradayDateLabelsCarryTheTime)
{
    Chart chart;
    setSeries(chart, 30, "1 час");
    for (int i = 1; i <= 30; ++i) {
        chart.candle(i).date = *encodeDate(2023, 1, 2) + (i - 1) / 24;
        chart.candle(i).time = ((i - 1) % 24) / 24.0;
    }
    const ChartScene picture = scene(chart, layoutFor());
    EXPECT_NE(textItem(picture, "03.01.2023 00:00:00"), nullptr);
}

TEST(ChartScene, YenPricesUseTwoDecimals)
{
    Chart chart;
    setSeries(chart, 30);
    chart.currency = "USD/JPY";
    for (int i = 1; i <= 30; ++i) {
        TCandleRec& c = chart.candle(i);
        c.open = 110 + i / 10.0;
        c.close = c.open + 0.02;
        c.high = c.close + 0.03;
        c.low = c.open - 0.03;
    }
    // 150 - 40 x 1 = price 110 near the top? VertScroll counts 0.01 steps: 3900 -> 111 at y 6.
    const ChartLayout layout = calcLayout({ 100, 1, 5, 1, 3900 }, 600, 300, "USD/JPY");
    const ChartScene picture = scene(chart, layout);
    EXPECT_NE(textItem(picture, "111.00"), nullptr);
    EXPECT_NE(textItem(picture, "110.99"), nullptr);
}

} // namespace
