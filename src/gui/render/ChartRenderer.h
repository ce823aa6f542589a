#pragma once
// Draws a chart's candles, its script layers and its deals into an image. Uses QtGui only, so tests
// can render a chart without a window. The picture is redrawn in full on every change.
//
// The view shows the candles lastCandle - count + 1 ... lastCandle, where count follows from the
// image width and the candle width; prices are scaled to the visible candles' range with a margin.

#include <QImage>

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

struct ChartViewport {
    int lastCandle = 0;  // right-most candle shown; 0 = the chart's current candle (or the last one)
    int candleWidth = 7; // pixels per candle, body plus gap
};

struct ChartPalette {
    QColor background { 255, 255, 255 };
    QColor grid { 232, 232, 232 };
    QColor axisText { 60, 60, 60 };
    QColor whiteCandle { 255, 255, 255 };
    QColor blackCandle { 0, 0, 0 };
    QColor outline { 0, 0, 0 };
    QColor profitDeal { 0, 150, 0 };
    QColor lossDeal { 210, 0, 0 };
    QColor currentCandle { 255, 240, 200 };
};

// The colour of a platform colour value 0x00BBGGRR.
QColor colourFromPlatform(double value);

class ChartRenderer {
public:
    static constexpr int kPriceAxisWidth = 64;

    // Renders into an image of the given size; an empty chart gives an empty framed picture.
    static QImage render(const core::Chart& chart, QSize size, const ChartViewport& viewport,
                         const ChartPalette& palette = {});
    // The candle under an x position of an image rendered with the same viewport (0 when none).
    static int candleAt(const core::Chart& chart, QSize size, const ChartViewport& viewport, int x);
};

} // namespace kestrelon::gui
