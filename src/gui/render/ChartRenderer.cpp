#include "gui/render/ChartRenderer.h"

#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrelon::gui {

namespace {

struct Frame {
    int first = 1;
    int last = 0;
    double low = 0;
    double high = 0;
    QRect plot;

    double y(double price) const
    {
        if (high <= low)
            return plot.center().y();
        return plot.bottom() - (price - low) / (high - low) * plot.height();
    }
};

int rightCandle(const core::Chart& chart, const ChartViewport& viewport)
{
    int last = viewport.lastCandle > 0 ? viewport.lastCandle : (chart.num > 0 ? chart.num : chart.cnt());
    return std::clamp(last, 0, chart.cnt());
}

Frame frameFor(const core::Chart& chart, QSize size, const ChartViewport& viewport)
{
    Frame frame;
    frame.plot = QRect(4, 8, std::max(10, size.width() - ChartRenderer::kPriceAxisWidth - 8), std::max(10, size.height() - 24));
    const int width = std::max(2, viewport.candleWidth);
    const int count = std::max(1, frame.plot.width() / width);
    frame.last = rightCandle(chart, viewport);
    frame.first = std::max(1, frame.last - count + 1);
    frame.low = 0;
    frame.high = 0;
    bool any = false;
    for (int i = frame.first; i <= frame.last; ++i) {
        const auto& c = chart.candle(i);
        if (!any) {
            frame.low = c.low;
            frame.high = c.high;
            any = true;
        }
        frame.low = std::min(frame.low, c.low);
        frame.high = std::max(frame.high, c.high);
    }
    const double margin = (frame.high - frame.low) * 0.05;
    frame.low -= margin;
    frame.high += margin;
    return frame;
}

double candleX(const Frame& frame, const ChartViewport& viewport, int candle)
{
    const int width = std::max(2, viewport.candleWidth);
    return frame.plot.left() + (candle - frame.first) * width + width / 2.0;
}

void drawPriceAxis(QPainter& p, const Frame& frame, const ChartPalette& palette, QSize size)
{
    p.setPen(palette.grid);
    const int lines = 6;
    const int decimals = frame.high > 20 ? 2 : 4;
    for (int k = 0; k <= lines; ++k) {
        const double price = frame.low + (frame.high - frame.low) * k / lines;
        const double y = frame.y(price);
        p.setPen(palette.grid);
        p.drawLine(QPointF(frame.plot.left(), y), QPointF(frame.plot.right(), y));
        p.setPen(palette.axisText);
        const std::string text = core::formatFloat(decimals == 2 ? "0.00" : "0.0000", price);
        p.drawText(QPointF(size.width() - ChartRenderer::kPriceAxisWidth + 4, y + 4), QString::fromStdString(text));
    }
}

void drawCandles(QPainter& p, const core::Chart& chart, const Frame& frame, const ChartViewport& viewport, const ChartPalette& palette)
{
    const int width = std::max(2, viewport.candleWidth);
    const double body = std::max(1, width - 2);
    for (int i = frame.first; i <= frame.last; ++i) {
        const auto& c = chart.candle(i);
        const double x = candleX(frame, viewport, i);
        if (i == chart.num) {
            p.fillRect(QRectF(x - width / 2.0, frame.plot.top(), width, frame.plot.height()), palette.currentCandle);
        }
        p.setPen(palette.outline);
        p.drawLine(QPointF(x, frame.y(c.high)), QPointF(x, frame.y(c.low)));
        const double top = frame.y(std::max(c.open, c.close));
        const double bottom = frame.y(std::min(c.open, c.close));
        QColor fill = c.close >= c.open ? palette.whiteCandle : palette.blackCandle;
        if (c.candleColor >= 0 && c.candleColor != 0)
            fill = colourFromPlatform(c.candleColor);
        p.fillRect(QRectF(x - body / 2, top, body, std::max(1.0, bottom - top)), fill);
        p.drawRect(QRectF(x - body / 2, top, body, std::max(1.0, bottom - top)));
    }
}

void drawLayers(QPainter& p, const core::Chart& chart, const Frame& frame, const ChartViewport& viewport)
{
    for (int layer = 1; layer <= std::min(chart.layersCount, chart.allocatedLayers()); ++layer) {
        QPainterPath path;
        bool open = false;
        QColor colour;
        int penWidth = 1;
        for (int i = frame.first; i <= frame.last; ++i) {
            const double rate = chart.layerValue(i, layer, core::LayerAttribute::Rate);
            if (rate == 0) {
                open = false;
                continue;
            }
            colour = colourFromPlatform(chart.layerValue(i, layer, core::LayerAttribute::Color));
            penWidth = std::max(1, static_cast<int>(chart.layerValue(i, layer, core::LayerAttribute::Width)));
            const QPointF point(candleX(frame, viewport, i), frame.y(rate));
            if (open)
                path.lineTo(point);
            else
                path.moveTo(point);
            open = true;
        }
        p.setPen(QPen(colour, penWidth));
        p.drawPath(path);
    }
}

void drawDeals(QPainter& p, const core::Chart& chart, const Frame& frame, const ChartViewport& viewport, const ChartPalette& palette)
{
    for (const auto& mark : chart.positionMarks()) {
        if (mark.openPrice < 0)
            continue; // an account change, not a position segment
        const int open = static_cast<int>(mark.openCandle);
        const int close = mark.closeCandle > 0 ? static_cast<int>(mark.closeCandle) : chart.num;
        if (close < frame.first || open > frame.last)
            continue;
        const double closePrice = mark.closeCandle > 0 ? mark.closePrice : chart.candle(std::max(1, chart.num)).close;
        p.setPen(QPen(mark.pips >= 0 ? palette.profitDeal : palette.lossDeal, 2, Qt::DashLine));
        p.drawLine(QPointF(candleX(frame, viewport, open), frame.y(mark.openPrice)),
                   QPointF(candleX(frame, viewport, close), frame.y(closePrice)));
    }
}

} // namespace

QColor colourFromPlatform(double value)
{
    const auto v = static_cast<unsigned>(std::max(0.0, value));
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QImage ChartRenderer::render(const core::Chart& chart, QSize size, const ChartViewport& viewport, const ChartPalette& palette)
{
    QImage image(size.expandedTo(QSize(16, 16)), QImage::Format_RGB32);
    image.fill(palette.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (chart.cnt() < 1) {
        p.setPen(palette.grid);
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        return image;
    }
    const Frame frame = frameFor(chart, image.size(), viewport);
    drawPriceAxis(p, frame, palette, image.size());
    drawCandles(p, chart, frame, viewport, palette);
    p.setRenderHint(QPainter::Antialiasing, true);
    drawLayers(p, chart, frame, viewport);
    drawDeals(p, chart, frame, viewport, palette);
    return image;
}

int ChartRenderer::candleAt(const core::Chart& chart, QSize size, const ChartViewport& viewport, int x)
{
    if (chart.cnt() < 1)
        return 0;
    const Frame frame = frameFor(chart, size, viewport);
    const int width = std::max(2, viewport.candleWidth);
    const int candle = frame.first + (x - frame.plot.left()) / width;
    return candle >= frame.first && candle <= frame.last ? candle : 0;
}

} // namespace kestrelon::gui
