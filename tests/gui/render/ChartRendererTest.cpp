#include "gui/render/ChartRenderer.h"

#include "TestApplication.h"
#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "core/layout/ChartScene.h"
#include "core/layout/LayoutTestCharts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrelon;

namespace {

// Daily candles: candle i opens at 1.3 + i / 1000 and rises by 20 pips when i is odd, falls by
// 20 pips when it is even, shadows of 10 pips.
void setSeries(core::Chart& chart, int n)
{
    core::testing::setDailySeries(chart, n, [](int i) {
        const double open = 1.3 + i / 1000.0;
        return core::testing::OpenClose { open, open + (i % 2 == 1 ? 0.002 : -0.002), 0.001 };
    });
}

const QColor kBackground(0xFF, 0xFF, 0xE1); // InfoBkColor 0xE1FFFF

QImage draw(const core::Chart& chart, const core::ChartLayout& layout)
{
    gui::test::application();
    core::ChartSceneOptions options;
    options.background = 0xE1FFFF;
    QImage image;
    gui::ChartRenderer::repaint(chart, layout, options, image);
    return image;
}

// Scale 100 (body 8, step 9), VertScroll 3690 puts price 1.31 at y 7.
core::ChartLayout layoutFor(int firstVisible = 1)
{
    return core::calcLayout({ 100, 1, 5, firstVisible, 3690 }, 600, 300, "EUR/USD");
}

TEST(ChartRendererTest, NoHistoryIsThePlainBackground)
{
    core::Chart chart;
    const QImage image = draw(chart, layoutFor());
    EXPECT_EQ(image.size(), QSize(600, 300));
    for (const QPoint p : { QPoint(0, 0), QPoint(300, 150), QPoint(599, 299) })
        EXPECT_EQ(image.pixelColor(p), kBackground);
}

TEST(ChartRendererTest, CandleBodiesHaveTheirColourAndWidth)
{
    core::Chart chart;
    setSeries(chart, 30);
    const core::ChartLayout layout = layoutFor();
    const QImage image = draw(chart, layout);
    // Candle 2 falls: a black body 58 ... 64 (left e + 1 = 57 + 1, right e + 2 x 4 = 65, exclusive).
    const int yMiddle2 = (layout.priceY(chart.candle(2).open) + layout.priceY(chart.candle(2).close)) / 2;
    int black = 0;
    for (int x = 50; x < 75; ++x)
        black += image.pixelColor(x, yMiddle2) == QColor(0, 0, 0);
    EXPECT_EQ(black, 7);
    EXPECT_EQ(image.pixelColor(58, yMiddle2), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(64, yMiddle2), QColor(0, 0, 0));
    EXPECT_NE(image.pixelColor(65, yMiddle2), QColor(0, 0, 0));
    // Candle 1 rises: a blue outline (WhiteColor) at 49 and 55, the background inside.
    const int yMiddle1 = (layout.priceY(chart.candle(1).open) + layout.priceY(chart.candle(1).close)) / 2;
    EXPECT_EQ(image.pixelColor(49, yMiddle1), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(55, yMiddle1), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(51, yMiddle1), kBackground);
    // Its wick above the body at x = 52.
    EXPECT_EQ(image.pixelColor(52, layout.priceY(chart.candle(1).high) + 1), QColor(0, 0, 255));
}

TEST(ChartRendererTest, AScriptColourPaintsAFallingBody)
{
    core::Chart chart;
    setSeries(chart, 30);
    chart.candle(4).candleColor = 255; // clRed
    const core::ChartLayout layout = layoutFor();
    const QImage image = draw(chart, layout);
    const int y = (layout.priceY(chart.candle(4).open) + layout.priceY(chart.candle(4).close)) / 2;
    EXPECT_EQ(image.pixelColor(layout.candleLeft(4) + 4, y), QColor(255, 0, 0));
}

TEST(ChartRendererTest, LayersAndPositionMarksInTheirColours)
{
    core::Chart chart;
    setSeries(chart, 30);
    for (int i = 5; i <= 9; ++i)
        chart.setLayerRow(i, 1, std::array<double, 5> { 1.3035, 1, 0x00FF00, 0, 0 }); // clLime
    chart.addPositionMark({ 12, 1.3025, 16, 1.3065, 40, 40 });
    const core::ChartLayout layout = layoutFor();
    const QImage image = draw(chart, layout);
    const int y = layout.priceY(1.3035);
    // The line runs from the stub at candle 5 through the centres: a point between 6 and 7.
    EXPECT_EQ(image.pixelColor(layout.candleCentre(6) + 3, y), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(layout.candleLeft(5) + 1, y), QColor(0, 255, 0));
    EXPECT_NE(image.pixelColor(layout.candleLeft(5) - 2, y), QColor(0, 255, 0));
    // The opening dash of the profitable position in ProfitColor (green).
    const int x1 = layout.markColumn(12);
    EXPECT_EQ(image.pixelColor(x1 + 4, layout.priceY(1.3025)), QColor(0, 128, 0));
}

TEST(ChartRendererTest, NothingOfThePlotLeftOfTheMarginOrBelowTheAxis)
{
    core::Chart chart;
    setSeries(chart, 60);
    for (int i = 1; i <= 60; ++i)
        chart.setLayerRow(i, 1, std::array<double, 5> { 1.3 + i / 1000.0, 3, 0x00FF00, 0, 0 });
    chart.addPositionMark({ 2, 1.302, 20, 1.320, 180, 180 });
    const core::ChartLayout layout = layoutFor(10); // candles 1 ... 9 lie left of the margin
    const QImage image = draw(chart, layout);
    const auto plotColour
        = [](QColor c) { return c == QColor(0, 0, 255) || c == QColor(0, 255, 0) || c == QColor(0, 128, 0); };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_FALSE(plotColour(image.pixelColor(x, y))) << x << "," << y;
    for (int y = layout.plotBottom + 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(plotColour(image.pixelColor(x, y))) << x << "," << y;
    // The axes: black, 2 pixels wide, at x 45 ... 46 and y 282 ... 283.
    EXPECT_EQ(image.pixelColor(45, 100), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(46, 100), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(300, 283), QColor(0, 0, 0));
}

TEST(ChartRendererTest, PriceLabelsAndCaptionAreWritten)
{
    core::Chart chart;
    setSeries(chart, 30);
    const core::ChartLayout layout = layoutFor();
    const QImage image = draw(chart, layout);
    // Some dark text pixels in the label column beside the line of 1.31 (y 7: label at y 1).
    int dark = 0;
    for (int y = 1; y < 14; ++y)
        for (int x = 0; x < 44; ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
    // The caption in blue right of the margin at the top.
    int blue = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 47; x < 200; ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
    EXPECT_GT(blue, 20);
}

TEST(ChartRendererTest, AFallingBackgroundCandleIsHatched)
{
    core::Chart chart;
    setSeries(chart, 30);
    for (int i = 1; i <= 30; ++i) {
        core::TCandleRec& c = chart.candle(i);
        c.open = 1.33 - i / 1000.0;
        c.close = c.open - 0.001;
        c.high = c.open + 0.0005;
        c.low = c.close - 0.0005;
    }
    chart.bgPeriod = "неделя";
    chart.profile.showCandles = false;
    chart.profile.bgBlackColor = 0x808000; // teal
    const core::ChartLayout layout = core::calcLayout({ 100, 1, 5, 1, 3670 }, 600, 300, "EUR/USD");
    const QImage image = draw(chart, layout);
    // The week of candles 8 ... 13 (9 ... 15 January, Sunday 15 joining the next week ... ) falls:
    // inside its body both the hatch colour and the background show.
    const int top = layout.priceY(chart.candle(8).open);
    const int bottom = layout.priceY(chart.candle(13).close);
    int hatch = 0;
    int background = 0;
    for (int y = top + 3; y < bottom - 3; ++y)
        for (int x = layout.candleLeft(8) + 3; x < layout.candleLeft(13); ++x) {
            hatch += image.pixelColor(x, y) == QColor(0, 128, 128);
            background += image.pixelColor(x, y) == kBackground;
        }
    EXPECT_GT(hatch, 20);
    EXPECT_GT(background, 20);
}

TEST(ChartRendererTest, TheGridIsDottedFromTheMargin)
{
    core::Chart chart;
    setSeries(chart, 5);
    const core::ChartLayout layout = layoutFor(200); // no candle in view: only grid and labels
    const QImage image = draw(chart, layout);
    const int y = layout.priceY(1.305);  // below the caption
    const QColor grey(0xA0, 0xA0, 0xA4); // clMedGray
    // Three on, three off from x = 46 (the axis covers 45 and 46).
    EXPECT_EQ(image.pixelColor(47, y), grey);
    EXPECT_EQ(image.pixelColor(48, y), grey);
    EXPECT_EQ(image.pixelColor(49, y), kBackground);
    EXPECT_EQ(image.pixelColor(51, y), kBackground);
    EXPECT_EQ(image.pixelColor(52, y), grey);
    EXPECT_EQ(image.pixelColor(599, y), grey); // 553 pixels from 46: phase 553 % 6 = 1, on
    EXPECT_EQ(image.pixelColor(300, y + 1), kBackground);
}

TEST(ChartRendererTest, AThinLineLeavesOutItsEndPoint)
{
    core::Chart chart;
    setSeries(chart, 10);
    chart.candle(3).close = chart.candle(3).open; // a doji: a dash across the body
    const core::ChartLayout layout = layoutFor();
    const QImage image = draw(chart, layout);
    // e = 66: the dash runs from e + 1 = 67 to e + 2 x 4 = 74, which is left out: 67 ... 73.
    const int y = layout.priceY(chart.candle(3).open);
    int black = 0;
    for (int x = 62; x < 76; ++x) // between the wick of candle 2 (61) and the body of candle 4 (76)
        black += image.pixelColor(x, y) == QColor(0, 0, 0);
    EXPECT_EQ(black, 7);
    EXPECT_EQ(image.pixelColor(67, y), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(73, y), QColor(0, 0, 0));
    EXPECT_NE(image.pixelColor(74, y), QColor(0, 0, 0));
}

} // namespace

namespace {

// Dark pixels of the picture in columns [left, right) of the rows [top, bottom).
int darkPixels(const QImage& image, int left, int right, int top, int bottom)
{
    int dark = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    return dark;
}

core::SceneItem label(int x, int y, const char* text, bool clearOfPrevious)
{
    core::SceneItem item;
    item.kind = core::SceneItem::Kind::Text;
    item.x1 = x;
    item.y1 = y;
    item.text = text;
    item.font = core::SceneFont::Serif;
    item.fontSize = 7;
    item.brushColour = 0xFFFFFF;
    item.clearOfPrevious = clearOfPrevious;
    return item;
}

TEST(ChartRendererTest, ADateLabelThatWouldCoverThePreviousOneIsLeftOut)
{
    gui::test::application();
    core::ChartScene scene;
    scene.width = 300;
    scene.height = 60;
    scene.background = 0xFFFFFF;
    scene.drawn = true;
    // Row 0: two date labels 6 pixels apart, the second left out; the third starts well clear.
    scene.items.push_back(label(10, 0, "19.08.2022", true));
    scene.items.push_back(label(16, 0, "26.08.2022", true));
    scene.items.push_back(label(200, 0, "02.09.2022", true));
    // Row 30: other texts are written whatever they cover.
    scene.items.push_back(label(10, 30, "19.08.2022", false));
    scene.items.push_back(label(16, 30, "26.08.2022", false));
    const QImage image = gui::ChartRenderer::render(scene);
    // The first label ends before x 90 in any face; the second alone would reach beyond it.
    EXPECT_EQ(darkPixels(image, 90, 190, 0, 20), 0);
    EXPECT_GT(darkPixels(image, 200, 300, 0, 20), 10);
    EXPECT_GT(darkPixels(image, 16, 90, 30, 50), 10);
}

TEST(ChartRendererTest, DailyDateLabelsAtASmallScaleAreWrittenWhole)
{
    core::Chart chart;
    setSeries(chart, 120);
    // Scale 40: body 3, step 4; a separator each Monday, 28 pixels apart, closer than a label is
    // wide: the first label is written whole, not cut by the next one's box.
    const core::ChartLayout layout = core::calcLayout({ 40, 1, 5, 1, 3690 }, 600, 300, "EUR/USD");
    core::ChartSceneOptions options;
    options.background = 0xE1FFFF;
    const core::ChartScene scene = core::buildChartScene(chart, layout, options);
    const auto first = std::find_if(scene.items.begin(), scene.items.end(),
                                    [](const core::SceneItem& item) { return item.clearOfPrevious; });
    ASSERT_NE(first, scene.items.end());
    gui::test::application();
    const QImage image = gui::ChartRenderer::render(scene);
    core::ChartScene alone;
    alone.width = scene.width;
    alone.height = scene.height;
    alone.background = scene.background;
    alone.drawn = true;
    alone.items.push_back(*first);
    const QImage expected = gui::ChartRenderer::render(alone);
    // Below the axis, from the first label up to the third one, two steps on: the second is left
    // out, its box does not cut the first.
    for (int y = layout.plotBottom + 3; y < layout.plotBottom + 14; ++y)
        for (int x = std::max(first->x1, 0); x < first->x1 + 2 * 28 - 1; ++x)
            ASSERT_EQ(image.pixelColor(x, y), expected.pixelColor(x, y)) << x << ", " << y;
}

} // namespace
