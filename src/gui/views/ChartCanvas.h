#pragma once
// The drawing of one chart: candles, layers and deals, redrawn in full from the chart on every
// change. The wheel changes the candle width; the scroll position picks the right-most candle.

#include "gui/render/ChartRenderer.h"

#include <QWidget>

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class ChartCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(const core::Chart& chart, QWidget* parent = nullptr);

    ChartViewport& viewport() { return m_viewport; }
    // Follow the chart's current candle (the default) or stay on a scrolled-to candle.
    void setFollowCurrent(bool follow) { m_followCurrent = follow; }
    void showCandle(int lastCandle);

Q_SIGNALS:
    void hoveredCandle(int candle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const core::Chart& m_chart; // not owned
    ChartViewport m_viewport;
    bool m_followCurrent = true;
};

} // namespace kestrelon::gui
