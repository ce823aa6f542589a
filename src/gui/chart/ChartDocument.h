#pragma once
// One open chart as the windows see it. The document owns nothing of the trading state: it points
// to a core chart (owned by the workbench) and turns what the core tells about it into a few Qt
// signals, which the chart window, the canvas, the log, the status panels and the debug monitor
// listen to and answer by reading the core.
//
// Signals are coalesced: markChanged() only sets dirty bits and schedules one emission on the next
// turn of the event loop. During a loop the main window sets a frame interval (16 ms), so a run
// of thousands of trades emits at most about sixty times a second, and a view never repaints per
// trade. flush() emits at once (after a user action, so the result shows without a delay).
//
// A document outlives its chart for a moment when the chart window closes: detach() is called
// before the workbench destroys the chart, after which chart() must not be used and nothing is
// emitted any more.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>

namespace kestrelon::core {
class Chart;
}

namespace kestrelon::gui {

class ChartDocument final : public QObject {
    Q_OBJECT
public:
    enum Change : unsigned {
        Candles = 1u << 0, // the picture: the current candle, layers, marks, the series
        Log = 1u << 1,     // lines were added to or removed from the chart log
        Status = 1u << 2,  // the status bar texts, the candle number, date and time
        Monitor = 1u << 3, // account, position and statistics figures
        Orders = 1u << 4,  // the order list
        All = Candles | Log | Status | Monitor | Orders,
    };

    explicit ChartDocument(core::Chart& chart, QObject* parent = nullptr);

    core::Chart& chart() const { return *m_chart; }
    bool detached() const { return m_chart == nullptr; }
    void detach();

    // Coalesced: the signals of the changes follow on the next turn of the event loop (or after
    // the frame interval).
    void markChanged(unsigned changes);
    // Compares the chart with what was last announced (log lines, current candle) and marks what
    // moved. The run loop calls it between candles, since the core writes log lines silently.
    void poll();
    // Emits the pending signals now.
    void flush();
    // 0 outside a loop; the loop sets a frame interval so that emissions are at most one per frame.
    void setFrameInterval(int milliseconds);
    // During a loop the heavy views (the picture, the debug monitor with its graph, the order
    // list) follow at most every slowInterval; the status texts and the log every frame. 0 ends
    // it: the next emission carries everything.
    void setSlowInterval(int milliseconds);
    unsigned pendingChanges() const { return m_dirty; }

Q_SIGNALS:
    void candlesChanged();
    void logAppended();
    void statusChanged();
    void monitorChanged();
    void ordersChanged();
    // The chart is about to be destroyed (its window is closing).
    void detaching();
    // The run driver asks the chart to follow it (PositionChart) or to redraw; at once, not
    // coalesced, since positioning one candle at a time is part of a stepping run.
    void positionRequested(bool stepOne, bool toCurrent);
    void repaintRequested();
    // A history was loaded into the chart (its scroll range and price step changed).
    void historyLoaded();

private:
    core::Chart* m_chart; // not owned; null once detached
    QTimer m_timer;
    QElapsedTimer m_sinceSlow; // since the last emission of the heavy changes
    int m_slowInterval = 0;
    unsigned m_dirty = 0;
    std::size_t m_seenLogSize = 0;
    std::uint64_t m_seenLogClears = 0;
    int m_seenNum = -1;
};

} // namespace kestrelon::gui
