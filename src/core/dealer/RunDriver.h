#pragma once
// The run driver: moves the current chart through its history - one candle (acNext), back to the
// first candle (acFirst), a loop to the end or to the next position change (acLoop, acNextPos), a
// jump to a date and time (acGoTo), the stop (acStop), ClearAll and the history update - and keeps
// the workbench's run flags. UpdateActions is a pure function from the run state to the enabled
// and checked flags of the main window's actions.
//
// Everything runs in one thread. A loop stays responsive by letting the message loop run between
// two candles (RunDriverHooks::processMessages); clearing Workbench::loopRunning is the only way to
// stop it, and the execution step clears it at the end of the range, on Terminate and on script
// errors. Headless (no hooks) the message loop, the pause and every view call do nothing.
//
// The trading conditions and the minimum deposit are taken from the program settings at the start
// of every action, so a run always trades with the settings in force when it began.

#include "core/common/Result.h"
#include "core/history/HistoryHooks.h"

#include <optional>
#include <string_view>

namespace kestrelon::core {

class Chart;
class Workbench;

// What the driver asks of the windows; every call has a harmless default.
class RunDriverHooks {
public:
    virtual ~RunDriverHooks() = default;
    // One pass of the message loop: clicks on acStop, window switches, painting.
    virtual void processMessages() { }
    // The pause of VisualLoop milliseconds after a candle of a loop.
    virtual void pause(int milliseconds) { (void)milliseconds; }
    // True while the about box is shown at start-up (a loop then makes no pause).
    virtual bool aboutBoxShown() const { return false; }
    // PositionChart(stepOne, toCurrent) of the current chart, with its repaint.
    virtual void positionChart(bool stepOne, bool toCurrent) { (void)stepOne, (void)toCurrent; }
    virtual void repaintChart() { }
    virtual void repaintMainWindow() { }
    // The main window's progress bar shows num.
    virtual void progress(int num) { (void)num; }
    // UpdateActions: recompute and apply the action flags.
    virtual void updateActions() { }
};

enum class LoopKind { Loop, NextPosition }; // acLoop, acNextPos

// What happened when the auto-update timer fired.
enum class AutoUpdateOutcome {
    EditorOpen,  // the script editor exists: nothing done, the timer stays on
    LoopRunning, // a loop runs: the timer is left off until started again
    Updated,     // the history was reloaded and the timer started again
};

// The driver is also the history side's run part (ChartRunHooks): a load resets, steps and loops
// through it; the chart given is the current one.
class RunDriver final : public ChartRunHooks {
public:
    explicit RunDriver(Workbench& workbench, RunDriverHooks* hooks = nullptr);

    // StepToCandle(n): Num := n clamped to MinCandle..Cnt, LogPrefix, ProcessCandle, progress.
    void stepToCandle(int n);
    void first();                // acFirst
    void next();                 // acNext
    void runLoop(LoopKind kind); // acLoop / acNextPos
    // acStop (DoLoopCancel); also interrupts a running script and ends an optimisation of the
    // current chart (its interrupted combination is not dropped into the journal).
    void stop();
    // acGoTo: the target is the date part of date and the time field's text read as a time. A text
    // that is no time is an error and nothing runs.
    Result<void> goToCandle(double date, std::string_view timeText);
    void clearAll(); // acClearAll
    // ClearStatistic(0) of chart (the loader's reset of the run results; the log stays).
    void resetRunResults(Chart& chart) override;
    // ChartRunHooks: acLoop, and StepToCandle(num), on the current chart.
    void runLoop(Chart& chart) override;
    void stepToCandle(Chart& chart, int num) override;
    // The focus left StartAccount: an empty text, no number or a value below the minimum deposit
    // becomes the minimum deposit; then every open chart's run is reset (without a drop) so that
    // its account starts from the deposit. True when the text was replaced.
    bool startDepositChanged();
    // acHistoryUpdate: offer to save a modified trading system, then reload the history.
    Result<void> historyUpdate();

    // Starting the chart's AutoUpdate timer from its profile: enabled with AutoUpdateSeconds x 1000
    // when that is a positive number of seconds, else disabled.
    static void startAutoUpdate(Chart& chart);
    // The timer fired on chart.
    AutoUpdateOutcome autoUpdateFired(Chart& chart, bool scriptEditorOpen);

    // The program setting VisualLoop compares greater than "0" as text: the chart follows the loop.
    bool visualLoop() const;

private:
    // StepToCandle with the log prefix left pending (set by the next prefixed line or flush()).
    void step(int n);
    void flushPrefix();
    void refreshConditions();
    Chart* current() const;

    Workbench& m_workbench;
    RunDriverHooks m_noHooks;
    RunDriverHooks& m_hooks;
};

// The inputs of UpdateActions.
struct ActionInputs {
    bool startupComplete = false;
    bool hasChart = false;
    bool loopRunning = false;
    bool optimising = false; // the current chart's optimisation flag
    int num = 0;
    int cnt = 0;
    bool loopFromFirst = true;
    bool hasDeal = false; // the current chart has at least one deal
    bool debugMonitorExists = false;
    bool vertAutoCorrect = true; // the current chart's auto-correction button
};

// Enabled (and, for acVertAutoCorrect, checked) flags of the main window's actions and fields.
struct ActionStates {
    bool openHistory = false;
    bool candleNumber = false; // label and panel
    bool clearAll = false;
    bool vertCorrect = false;
    bool vertAutoCorrect = false;
    bool vertAutoCorrectChecked = false;
    bool historyToCurrent = false;
    bool candlesUpdate = false;
    bool candlesProfile = false;
    bool historyGraphCopy = false;
    bool first = false;
    bool logCopy = false;
    bool startAccount = false;
    bool lotParam = false;
    bool periodBox = false;
    bool datePicker = false;
    bool timeField = false;
    bool goTo = false;
    bool next = false;
    bool nextPos = false;
    bool loop = false;
    bool stop = false;
    bool ts = false;
    bool loadTs = false;
    bool historyUpdate = false;
    bool dropStatistic = false;
    bool calcExcelStatistic = false;
    bool csvXpressAnal = false;
    bool profitGraphCopy = false;
};

ActionStates updateActions(const ActionInputs& inputs);
ActionInputs actionInputs(const Workbench& workbench, bool debugMonitorExists);

// The buttons of one chart window and of its profile.
struct ChartButtonInputs {
    bool isCurrent = false;
    bool optimising = false;
    bool loopRunning = false;
    bool hasDeal = false;
};
struct ChartButtonStates {
    bool tradingSystem = false;
    bool loadTradingSystem = false;
    bool historyUpdate = false;
    bool dropStatistic = false;
    bool optimisationStopLinkVisible = false;
    bool profileOptimisationStart = false; // and the parameter buttons
    bool profileOptimisationStop = false;
};
ChartButtonStates chartButtons(const ChartButtonInputs& inputs);

} // namespace kestrelon::core
