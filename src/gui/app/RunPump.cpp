/*
 * Turns the event loop for the run driver and passes its chart requests to the current document.
 * Regular calls go through pumpIfDue, while pause and scriptPoll call pumpNow directly. They share
 * m_lastPump, so a forced turn also postpones the next regular one.
 */
#include "gui/app/RunPump.h"

#include "gui/chart/ChartDocument.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace kestrelon::gui {

RunPump::RunPump(Views views) : m_views(std::move(views)) { }

void RunPump::pumpNow()
{
    // Stamped before the events are handled, so a handler that comes back to pumpIfDue within the
    // slice does not turn the loop again.
    m_lastPump = std::chrono::steady_clock::now();
    if (ChartDocument* document = m_views.current())
        document->poll();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunPump::pumpIfDue()
{
    if (std::chrono::steady_clock::now() - m_lastPump >= kSlice)
        pumpNow();
}

void RunPump::processMessages()
{
    pumpIfDue();
}

void RunPump::pause(int milliseconds)
{
    // The pause keeps the windows answering: the event loop turns while it lasts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    pumpNow();
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // With 12 ms left it sleeps 5; a remainder under 1 ms is cut to 0 and raised to 1, so the
        // loop does not spin without sleeping.
        QThread::msleep(static_cast<unsigned long>(std::clamp<long long>(left, 1, 5)));
        pumpNow();
    }
}

bool RunPump::aboutBoxShown() const
{
    return m_views.aboutBoxShown && m_views.aboutBoxShown();
}

void RunPump::positionChart(bool stepOne, bool toCurrent)
{
    if (ChartDocument* document = m_views.current()) {
        Q_EMIT document->positionRequested(stepOne, toCurrent);
        document->markChanged(ChartDocument::Status);
    }
}

void RunPump::repaintChart()
{
    if (ChartDocument* document = m_views.current()) {
        Q_EMIT document->repaintRequested();
        document->markChanged(ChartDocument::Status);
    }
}

void RunPump::repaintMainWindow()
{
    if (ChartDocument* document = m_views.current())
        document->markChanged(ChartDocument::All);
}

void RunPump::progress(int)
{
    // The progress bar, like the candle number, follows the document's status signal.
}

void RunPump::updateActions()
{
    if (m_views.updateActions)
        m_views.updateActions();
}

void RunPump::scriptPoll()
{
    // Events handled by pumpNow may lead back here; the inner call must neither turn the loop
    // again nor clear the outer call's flag.
    if (m_insideScript)
        return;
    m_insideScript = true;
    if (!m_scriptBusy) {
        m_scriptBusy = true;
        updateActions();
    }
    pumpNow();
    m_insideScript = false;
}

} // namespace kestrelon::gui
