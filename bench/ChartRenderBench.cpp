// The candle chart's full redraw (RepaintCandles) at 1920 x 1080, offscreen:
// - BM_ChartRedraw: scene and painting of 2000 candles at scale 100 (208 candles in view) with
//   5 drawing layers on every candle (two lines, a dotted line, a dash layer, a thick line), one
//   live order mark per candle (linked pairs at two prices), a position every 10 candles with its
//   result label, the price grid and its labels, separators and date labels; the picture is
//   retained and redrawn in place, as the chart window does.
// - BM_ChartScene: the scene alone (the Qt-free part), to tell the two costs apart.
// - BM_ChartRedrawBackground: the same with a weekly background period over hourly candles.

#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "core/layout/ChartScene.h"
#include "gui/render/ChartRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <array>
#include <cmath>

using namespace kestrelon;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = { name, nullptr };
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

core::Chart& benchChart(bool hourly)
{
    static core::Chart daily;
    static core::Chart intraday;
    core::Chart& chart = hourly ? intraday : daily;
    if (chart.cnt() > 0)
        return chart;
    constexpr int n = 2000;
    std::vector<core::TCandleRec> candles(1);
    double price = 1.30;
    for (int i = 1; i <= n; ++i) {
        core::TCandleRec c;
        c.date = *core::encodeDate(2020, 1, 1) + (hourly ? (i - 1) / 24 : i - 1);
        c.time = hourly ? ((i - 1) % 24) / 24.0 : 0;
        c.open = price;
        price += 0.0008 * std::sin(i * 0.37) + 0.0003 * std::cos(i * 1.7);
        c.close = price;
        c.high = std::max(c.open, c.close) + 0.0006;
        c.low = std::min(c.open, c.close) - 0.0005;
        c.volume = 100;
        c.candleColor = i % 17 == 0 ? 255 : -1;
        candles.push_back(c);
    }
    chart.setSeries(std::move(candles));
    chart.historyFileName = "EURUSD.txt";
    chart.scriptFileName = "EURUSD.pas";
    chart.currency = "EUR/USD";
    chart.period = hourly ? "1 час" : "день";
    chart.historyPeriod = chart.period;
    chart.bgPeriod = hourly ? "день" : "";
    chart.num = n;
    chart.layersCount = 5;
    chart.profile.showOrdersSign = true;
    for (int i = 1; i <= n; ++i) {
        const double mid = (chart.candle(i).high + chart.candle(i).low) / 2;
        chart.setLayerRow(i, 1, std::array<double, 5> { mid + 0.002, 1, 0xFF0000, 0, 0 });
        chart.setLayerRow(i, 2, std::array<double, 5> { mid - 0.002, 1, 0x0000FF, 0, 0 });
        chart.setLayerRow(i, 3, std::array<double, 5> { mid, 1, 0x008000, 2, 0 });
        chart.setLayerRow(i, 4, std::array<double, 5> { mid + 0.004, 2, 0x800080, 0, 2 });
        chart.setLayerRow(i, 5, std::array<double, 5> { mid - 0.004, 3, 0x808000, 0, 0 });
        const double level = std::round(mid * 100) / 100;
        chart.addOrderMark({ static_cast<double>(i), level + 0.003, 0, 10000, static_cast<double>(i / 20 + 1) });
        chart.addOrderMark({ static_cast<double>(i), level - 0.003, 1, -10000, static_cast<double>(i / 20 + 2) });
        if (i % 10 == 0 && i > 5)
            chart.addPositionMark({ static_cast<double>(i - 5), chart.candle(i - 5).close, static_cast<double>(i),
                                    chart.candle(i).close, (i % 20 == 0 ? 25.0 : -12.0), (i % 20 == 0 ? 25.0 : -12.0) });
    }
    return chart;
}

core::ChartLayout benchLayout(const core::Chart& chart)
{
    const int first = chart.cnt() - 200;
    core::ChartLayout probe = core::calcLayout({ 100, 1, 5, first, 0 }, 1920, 1080, chart.currency);
    const double middle = (chart.candle(first + 100).high + chart.candle(first + 100).low) / 2;
    const int vert = static_cast<int>((probe.totalHeight - probe.plotBottom / 2.0 - probe.pixelsPerPrice * middle)
                                      / probe.pixelsPerPrice / probe.gridStep);
    return core::calcLayout({ 100, 1, 5, first, vert }, 1920, 1080, chart.currency);
}

void redraw(benchmark::State& state, bool hourly)
{
    ensureApplication();
    const core::Chart& chart = benchChart(hourly);
    const core::ChartLayout layout = benchLayout(chart);
    const core::ChartSceneOptions options;
    QImage image;
    gui::ChartRenderer::repaint(chart, layout, options, image); // fonts and glyphs cached
    for (auto _ : state) {
        gui::ChartRenderer::repaint(chart, layout, options, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["items"] = static_cast<double>(core::buildChartScene(chart, layout, options).items.size());
}

void BM_ChartRedraw(benchmark::State& state)
{
    redraw(state, false);
}
void BM_ChartRedrawBackground(benchmark::State& state)
{
    redraw(state, true);
}

void BM_ChartScene(benchmark::State& state)
{
    const core::Chart& chart = benchChart(false);
    const core::ChartLayout layout = benchLayout(chart);
    const core::ChartSceneOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(core::buildChartScene(chart, layout, options));
}

} // namespace

BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartRedrawBackground)->Unit(benchmark::kMillisecond);
