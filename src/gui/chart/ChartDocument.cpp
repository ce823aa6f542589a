/*
 * Gathers change bits for one chart and turns them into signals when a single-shot timer fires or
 * flush() is called directly. markChanged() adds bits to m_dirty, and poll() reaches it by
 * comparing the chart with the m_seen values of the last flush. flush() takes the bits out, may
 * hold back the heavy ones, and emits the rest in a fixed order. Once detach() has cleared the
 * chart pointer, these three return without doing anything.
 */
#include "gui/chart/ChartDocument.h"

#include "core/history/Chart.h"

#include <utility>

namespace kestrelon::gui {

ChartDocument::ChartDocument(core::Chart& chart, QObject* parent) : QObject(parent), m_chart(&chart)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ChartDocument::flush);
}

void ChartDocument::detach()
{
    if (m_chart == nullptr)
        return;
    // Emitted while m_chart is still set, so a listener can still reach the chart to let go of it.
    Q_EMIT detaching();
    m_chart = nullptr;
    m_dirty = 0;
    m_timer.stop();
}

void ChartDocument::markChanged(unsigned changes)
{
    if (m_chart == nullptr)
        return;
    m_dirty |= changes;
    if (!m_timer.isActive())
        m_timer.start();
}

void ChartDocument::poll()
{
    if (m_chart == nullptr)
        return;
    const core::TradeLog& log = m_chart->log;
    unsigned changes = 0;
    if (log.size() != m_seenLogSize || log.clears() != m_seenLogClears)
        changes |= Log;
    if (m_chart->num != m_seenNum)
        changes |= Status;
    if (changes != 0)
        markChanged(changes);
}

void ChartDocument::flush()
{
    m_timer.stop();
    if (m_chart == nullptr)
        return;
    poll();
    // Emptied before the signals go out, so a change that a listener marks meanwhile stays for the
    // next turn.
    unsigned dirty = std::exchange(m_dirty, 0u);
    constexpr unsigned kHeavy = Candles | Monitor | Orders;
    if (m_slowInterval > 0 && (dirty & kHeavy) != 0) {
        // With an interval of 200, heavy bits arriving 150 ms after the last heavy emission wait,
        // while Log and Status still go out.
        if (m_sinceSlow.isValid() && m_sinceSlow.elapsed() < m_slowInterval) {
            m_dirty = dirty & kHeavy; // kept for a later turn
            dirty &= ~kHeavy;
            m_timer.start();
        } else {
            m_sinceSlow.start();
        }
    }
    m_seenLogSize = m_chart->log.size();
    m_seenLogClears = m_chart->log.clears();
    m_seenNum = m_chart->num;
    // A listener may close the chart (a question box runs the event loop): stop once detached.
    const std::pair<unsigned, void (ChartDocument::*)()> order[] = {
        { Candles, &ChartDocument::candlesChanged }, { Log, &ChartDocument::logAppended },
        { Status, &ChartDocument::statusChanged },   { Monitor, &ChartDocument::monitorChanged },
        { Orders, &ChartDocument::ordersChanged },
    };
    for (const auto& [bit, signal] : order) {
        if ((dirty & bit) != 0 && m_chart != nullptr)
            Q_EMIT(this->*signal)();
    }
}

void ChartDocument::setSlowInterval(int milliseconds)
{
    m_slowInterval = milliseconds;
    if (milliseconds > 0)
        m_sinceSlow.start();
    else
        m_sinceSlow.invalidate();
}

void ChartDocument::setFrameInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

} // namespace kestrelon::gui
