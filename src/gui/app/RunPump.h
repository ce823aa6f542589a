#pragma once
// What the run driver asks of the windows while it runs: the event loop between candles, the
// pause of VisualLoop, the chart following the run, the progress and the action refresh.
//
// The event loop is turned time-sliced: processMessages() runs QCoreApplication::processEvents at
// most once every kSlice of run time, not once per candle, so a loop over hundreds of thousands of
// candles does not spend its time in the event loop, while a click on "Стоп", a window switch or a
// repaint still waits at most a slice. Every other call only marks the current document dirty;
// the document emits (and the views repaint) at most once per frame.
//
// The trading system's interrupt poll (about every 20 ms of one long script run) comes here too
// (scriptPoll): a trading system in an endless loop still lets the windows answer, and "Стоп"
// pressed meanwhile interrupts the script (RunDriver::stop).

#include "core/dealer/RunDriver.h"

#include <chrono>
#include <functional>

namespace kestrelon::gui {

class ChartDocument;

class RunPump final : public core::RunDriverHooks {
public:
    static constexpr std::chrono::milliseconds kSlice { 10 };

    struct Views {
        std::function<ChartDocument*()> current; // the current chart's document, or null
        std::function<void()> updateActions;
        std::function<bool()> aboutBoxShown; // may be empty
    };
    explicit RunPump(Views views);

    void processMessages() override;
    void pause(int milliseconds) override;
    bool aboutBoxShown() const override;
    void positionChart(bool stepOne, bool toCurrent) override;
    void repaintChart() override;
    void repaintMainWindow() override;
    void progress(int num) override;
    void updateActions() override;

    // The event loop now, whatever the slice (a load reports its progress through this).
    void pumpNow();
    // Turns the event loop when a slice has passed.
    void pumpIfDue();
    // The trading system's interrupt poll: the event loop, whatever the slice.
    void scriptPoll();
    // True once a script run of the current action took longer than the engine's callback
    // interval: "Стоп" is then offered even outside a loop. endRun() clears it.
    bool scriptBusy() const { return m_scriptBusy; }
    void endRun() { m_scriptBusy = false; }
    // True while the event loop turns from inside a script run: nothing may step the chart now.
    bool insideScript() const { return m_insideScript; }
    // A run begins: its first candle turns the event loop (what was asked meanwhile is seen at once).
    void beginRun() { m_lastPump = {}; }

private:
    Views m_views;
    std::chrono::steady_clock::time_point m_lastPump {};
    bool m_insideScript = false;
    bool m_scriptBusy = false;
};

} // namespace kestrelon::gui
