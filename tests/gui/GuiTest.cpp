#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "gui/app/MainWindow.h"
#include "gui/render/ChartRenderer.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

using namespace kestrelon;
using gui::test::application;

namespace {

core::TCandleRec candle(double date, double open, double high, double low, double close)
{
    core::TCandleRec c;
    c.date = date;
    c.open = open;
    c.high = high;
    c.low = low;
    c.close = close;
    c.candleColor = -1;
    return c;
}

TEST(ChartRendererTest, DrawsWhiteAndBlackCandlesAndAScriptColour)
{
    application();
    core::Chart chart;
    // Candle 1 rises (white), candle 2 falls (black), candle 3 rises and the script coloured it red.
    std::vector<core::TCandleRec> series { core::TCandleRec {}, candle(45000, 1.10, 1.20, 1.00, 1.19),
                                           candle(45001, 1.19, 1.20, 1.00, 1.01), candle(45002, 1.01, 1.20, 1.00, 1.19) };
    series[3].candleColor = 0x0000FF; // clRed as 0x00BBGGRR
    chart.setSeries(series);
    chart.num = 3;
    gui::ChartViewport view;
    view.candleWidth = 20;
    const QSize size(200 + gui::ChartRenderer::kPriceAxisWidth, 200);
    const QImage image = gui::ChartRenderer::render(chart, size, view);
    // The plot starts at x = 4; candle i is centred at 4 + (i - 1) * 20 + 10. Sample each body
    // beside its wick, halfway between open and close.
    const auto bodyPixel = [&](int i) { return image.pixelColor(4 + (i - 1) * 20 + 10 + 4, 100); };
    EXPECT_EQ(bodyPixel(1), QColor(255, 255, 255));
    EXPECT_EQ(bodyPixel(2), QColor(0, 0, 0));
    EXPECT_EQ(bodyPixel(3), QColor(255, 0, 0));
    EXPECT_EQ(gui::ChartRenderer::candleAt(chart, size, view, 4 + 25), 2);
    EXPECT_EQ(gui::ChartRenderer::candleAt(chart, size, view, 4 + 190), 0);
}

TEST(ChartRendererTest, EmptyChartGivesAFramedPicture)
{
    application();
    core::Chart chart;
    const QImage image = gui::ChartRenderer::render(chart, QSize(100, 80), {});
    EXPECT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixelColor(50, 40), QColor(255, 255, 255));
}

TEST(MainWindowTest, OpensTheSampleHistoryAndRunsItsTradingSystemToTheEnd)
{
    application();
    gui::MainWindow window;
    QStringList errors;
    window.setErrorSink([&](const QString& message) { errors << message; });
    ASSERT_TRUE(window.openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
    core::Chart* chart = window.workbench().currentChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->cnt(), 1500);
    EXPECT_EQ(chart->currency, "GBP/USD");
    ASSERT_FALSE(chart->log.empty());
    EXPECT_EQ(chart->log.entries().back().shownText(), "> Достигнут конец истории.");
    EXPECT_FALSE(window.openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/no-such-history.txt")));
    EXPECT_EQ(window.workbench().currentChart(), chart);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("no-such-history.txt"))) << errors.front().toStdString();
}

} // namespace
