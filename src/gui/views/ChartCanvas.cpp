/*
 * Draws a chart through ChartRenderer and reports the candle under the mouse. Painting and
 * hovering build the same view, so the reported candle matches the drawn one.
 */
#include "gui/views/ChartCanvas.h"

#include "core/history/Chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace kestrelon::gui {

ChartCanvas::ChartCanvas(const core::Chart& chart, QWidget* parent)
    : QWidget(parent)
    , m_chart(chart)
{
    setMinimumSize(200, 120);
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartCanvas::showCandle(int lastCandle)
{
    // Choosing a candle ends following; from here on the stored lastCandle is used instead of 0.
    m_followCurrent = false;
    m_viewport.lastCandle = std::clamp(lastCandle, 1, std::max(1, m_chart.cnt()));
    update();
}

void ChartCanvas::paintEvent(QPaintEvent*)
{
    ChartViewport view = m_viewport;
    if (m_followCurrent)
        view.lastCandle = 0;
    QPainter painter(this);
    painter.drawImage(0, 0, ChartRenderer::render(m_chart, size(), view));
}

void ChartCanvas::wheelEvent(QWheelEvent* event)
{
    // One step per event, however large the delta.
    const int step = event->angleDelta().y() > 0 ? 1 : -1;
    m_viewport.candleWidth = std::clamp(m_viewport.candleWidth + step, 2, 40);
    update();
}

void ChartCanvas::mouseMoveEvent(QMouseEvent* event)
{
    ChartViewport view = m_viewport;
    if (m_followCurrent)
        view.lastCandle = 0;
    Q_EMIT hoveredCandle(ChartRenderer::candleAt(m_chart, size(), view, static_cast<int>(event->position().x())));
}

} // namespace kestrelon::gui
