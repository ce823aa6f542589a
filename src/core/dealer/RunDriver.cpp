/*
 * Moves the current chart through its candles, singly, in a loop or up to a given date and time,
 * and reloads its history on demand or by timer. Candle moves pass through one step, which limits
 * the candle number, stores it in the chart and lets a Dealer process that candle. The loops share
 * the workbench's loopRunning flag with stop: they handle messages between candles, and a stop
 * arriving there is seen before the next step. The free functions at the end turn a snapshot of
 * this state into enabled flags for actions and buttons, without changing anything.
 */
#include "core/dealer/RunDriver.h"

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"

#include <algorithm>
#include <cmath>

namespace kestrelon::core {

namespace {

constexpr std::string_view kGoToDone = "Переход к свече осуществлен...";

} // namespace

// Without hooks the calls go to m_noHooks, so the methods use m_hooks with no null check.
RunDriver::RunDriver(Workbench& workbench, RunDriverHooks* hooks)
    : m_workbench(workbench), m_hooks(hooks != nullptr ? *hooks : m_noHooks)
{
}

Chart* RunDriver::current() const
{
    return m_workbench.currentChart();
}

// This compares text, not numbers: "0" is off, while "1" and also "00" are on.
bool RunDriver::visualLoop() const
{
    return std::string_view(m_workbench.settings.visualLoop) > std::string_view("0");
}

void RunDriver::refreshConditions()
{
    m_workbench.desk.conditions = tradingConditionsFrom(m_workbench.settings);
    // A minimum deposit that cannot be read leaves the desk's former value in force.
    const Result<std::int64_t> minDeposit = m_workbench.settings.minDeposit();
    if (minDeposit.ok())
        m_workbench.desk.minDeposit = *minDeposit;
}

void RunDriver::flushPrefix()
{
    flushLogPrefix(m_workbench.desk, m_workbench.logPrefix);
}

void RunDriver::step(int n)
{
    Chart* chart = current();
    if (chart == nullptr)
        return;
    Dealer dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning);
    // With minCandle 5 and cnt 100, n = 3 becomes 5 and n = 150 becomes 100. The upper limit is
    // applied second, so it wins when the chart has fewer candles than minCandle; the last line
    // keeps the index from going negative.
    int num = std::max(n, dealer.minCandle());
    num = std::min(num, chart->cnt());
    num = std::max(num, 0);
    chart->num = num;
    const TCandleRec& candle = chart->candle(num);
    // Set before processCandle, so that the pending prefix already carries this candle's date and
    // time while the candle is processed.
    m_workbench.desk.pendingPrefix = DeskState::PendingPrefix { candle.date, candle.time, true };
    dealer.processCandle();
    m_hooks.progress(num);
}

// For single moves. The loops call step directly and flush the prefix once, after their last
// candle.
void RunDriver::stepToCandle(int n)
{
    step(n);
    flushPrefix();
}

// Works without a chart too, and then resets just the desk's statistics. Unlike resetRunResults it
// also empties the chart log and repaints the main window.
void RunDriver::clearAll()
{
    refreshConditions();
    Chart* chart = current();
    if (chart == nullptr) {
        clearStatisticWithoutChart(m_workbench.desk);
    } else {
        chart->log.clear();
        Dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(0);
    }
    m_hooks.repaintMainWindow();
}

void RunDriver::resetRunResults(Chart& chart)
{
    refreshConditions();
    Dealer(chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(0);
}

void RunDriver::first()
{
    clearAll();
    Chart* chart = current();
    if (chart == nullptr)
        return;
    stepToCandle(chart->minCandle());
    // Inside a running loop the chart is repositioned only when the visual loop is on.
    if (visualLoop() || !m_workbench.loopRunning)
        m_hooks.positionChart(false, true);
}

void RunDriver::next()
{
    refreshConditions();
    Chart* chart = current();
    if (chart == nullptr)
        return;
    // Nothing is cleared here, so the candle is processed on top of the results so far.
    stepToCandle(chart->num + 1);
    m_hooks.positionChart(true, true);
}

void RunDriver::stop()
{
    // This just lowers the flag; a loop in progress sees it after its next processMessages, so
    // stop can return before the loop has ended.
    m_workbench.loopRunning = false;
    // During an optimisation the stop ends the search as its own stop does: the combination in
    // progress is not finished, so it must not reach the journal as a result.
    if (Chart* chart = current(); chart != nullptr)
        chart->optimising = false;
    // A script stuck inside one candle (an endless loop) is interrupted too; the loop then ends
    // with that candle's run-time error.
    if (Chart* chart = current(); chart != nullptr && chart->trading.system)
        chart->trading.system->interrupt();
}

void RunDriver::runLoop(LoopKind kind)
{
    refreshConditions();
    Chart* chart = current();
    if (chart == nullptr)
        return;
    const TradingSystem* system = chart->trading.system.get();
    // A script of fewer than 4 lines is treated like none: the chart jumps to its last candle and
    // no candle is processed.
    if (system == nullptr || system->lineCount() < 4) {
        chart->num = chart->cnt();
        m_hooks.positionChart(false, true);
        return;
    }
    // Raised before updateActions, so the actions are worked out with the loop already running.
    m_workbench.loopRunning = true;
    m_hooks.updateActions();
    // Only a full loop restarts; LoopKind::NextPosition goes on from the current candle with its
    // results kept.
    if (kind == LoopKind::Loop && chart->profile.loopFromFirst) {
        Dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(0);
        // clearAll would also empty the chart log, so during a loader run just the statistics
        // above are cleared.
        if (!m_workbench.loaderRun)
            clearAll();
        stepToCandle(chart->minCandle());
    }
    m_hooks.updateActions();
    const bool visual = visualLoop();
    // Limited before the narrowing to int: a setting of 250000 gives 99999, a negative one gives 0
    // and no pause.
    const int pause = static_cast<int>(std::clamp<std::int64_t>(m_workbench.settings.visualLoopValue(), 0, 99999));
    for (;;) {
        if (pause > 0 && !m_hooks.aboutBoxShown())
            m_hooks.pause(pause);
        m_hooks.processMessages();
        // The message loop may have switched or closed the chart: the loop then has been stopped.
        chart = current();
        if (chart == nullptr)
            m_workbench.loopRunning = false;
        else if (chart->optimising && m_workbench.desk.singleCourse)
            m_workbench.loopRunning = false;
        if (!m_workbench.loopRunning)
            break;
        // Taken before the step. A counter also catches a position opened and closed within one
        // candle, which comparing the open lot would miss.
        const std::uint64_t changes = chart->trading.positionChanges;
        step(chart->num + 1);
        if (visual)
            m_hooks.positionChart(true, true);
        if (kind == LoopKind::NextPosition && chart->trading.positionChanges != changes) {
            m_hooks.positionChart(true, true);
            break;
        }
    }
    // Needed for the break at a position change, which leaves the flag raised.
    m_workbench.loopRunning = false;
    flushPrefix();
    // Looked up again, because the messages handled in the loop may have closed or switched the
    // chart.
    chart = current();
    if (chart != nullptr) {
        // The mark lists grew as the loop went; give back what growing reserved beyond their use.
        chart->orderMarks().shrink_to_fit();
        chart->positionMarks().shrink_to_fit();
    }
    if (chart != nullptr && !chart->optimising)
        m_hooks.repaintChart();
}

Result<void> RunDriver::goToCandle(double date, std::string_view timeText)
{
    // Parsed before anything is cleared, so an unreadable time returns the error with the chart
    // and its results untouched.
    const std::optional<double> time = m_workbench.desk.dates.parseTime(timeText);
    if (!time)
        return makeError("run.goto-time", "Время \"" + std::string(timeText) + "\" не распознано", "TimeHistory");
    // Drops the time part, as 45000.75 becomes 45000; the candle's date must then match exactly.
    const double targetDate = std::trunc(date);
    Chart* chart = current();
    if (chart == nullptr)
        return {};
    clearAll();
    m_workbench.loopRunning = true;
    m_workbench.desk.singleCourse = true;
    m_hooks.updateActions();
    stepToCandle(chart->minCandle());
    while (chart->num <= chart->cnt()) {
        const TCandleRec& candle = chart->candle(chart->num);
        if (candle.date == targetDate && candle.time == *time)
            break;
        m_hooks.processMessages();
        // Checked right after the messages, before the chart pointer is used again: a stop or a
        // switch to another chart ends the search.
        if (!m_workbench.loopRunning || current() != chart)
            break;
        step(chart->num + 1);
    }
    flushPrefix();
    m_workbench.loopRunning = false;
    m_workbench.desk.singleCourse = false;
    chart = current();
    if (chart == nullptr)
        return {};
    m_workbench.writeLog(kGoToDone, true, kLogBlack, true);
    stepToCandle(chart->num);
    m_hooks.positionChart(false, true);
    return {};
}

// Clears the statistics of the workbench's charts, not just the current one, and returns what
// checkStartDeposit reported.
bool RunDriver::startDepositChanged()
{
    refreshConditions();
    const bool replaced = checkStartDeposit(m_workbench.desk);
    for (const std::unique_ptr<Chart>& chart : m_workbench.charts())
        Dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(0);
    return replaced;
}

// Having no chart counts as success. The question about saving a modified trading system comes
// before the reload.
Result<void> RunDriver::historyUpdate()
{
    Chart* chart = current();
    if (chart == nullptr)
        return {};
    if (chart->tsModified)
        m_workbench.hooks.askSaveTradingSystem(*chart);
    refreshConditions();
    return loadHistory(m_workbench, LoadMode::Reload);
}

void RunDriver::startAutoUpdate(Chart& chart)
{
    const std::optional<std::int64_t> seconds = chart.profile.autoUpdatePeriod();
    if (!seconds) {
        chart.autoUpdateEnabled = false;
        return;
    }
    // The cap keeps the product inside a 32-bit int: 2000000 s gives 2000000000 ms, below
    // 2147483647. The multiplication itself is done in 64 bits.
    chart.autoUpdateIntervalMs = static_cast<int>(std::min<std::int64_t>(*seconds, 2000000) * 1000);
    chart.autoUpdateEnabled = true;
}

// An open editor leaves the timer enabled, whereas a running loop returns with it switched off.
AutoUpdateOutcome RunDriver::autoUpdateFired(Chart& chart, bool scriptEditorOpen)
{
    if (scriptEditorOpen)
        return AutoUpdateOutcome::EditorOpen;
    chart.autoUpdateEnabled = false;
    if (m_workbench.loopRunning)
        return AutoUpdateOutcome::LoopRunning;
    // historyUpdate works on the current chart, so this one has to be made current first. Its
    // result is dropped, and the timer is started again even after a failed reload.
    m_workbench.makeCurrent(chart);
    (void)historyUpdate();
    if (Chart* updated = current())
        startAutoUpdate(*updated);
    return AutoUpdateOutcome::Updated;
}

// The argument is ignored and the current chart is run, so the caller must have made its chart
// current. The same holds for the stepToCandle overload below.
void RunDriver::runLoop(Chart& chart)
{
    (void)chart;
    runLoop(LoopKind::Loop);
}

void RunDriver::stepToCandle(Chart& chart, int num)
{
    (void)chart;
    stepToCandle(num);
}

ActionStates updateActions(const ActionInputs& in)
{
    const bool busy = in.loopRunning || in.optimising;
    const bool chart = in.hasChart;
    ActionStates s;
    s.ts = chart && !in.optimising;
    s.loadTs = s.ts;
    s.openHistory = in.startupComplete && (!chart || s.ts);
    // These need just a chart and stay enabled during a loop or an optimisation.
    s.candleNumber = s.clearAll = s.vertCorrect = s.vertAutoCorrect = s.historyToCurrent = s.candlesUpdate
        = s.candlesProfile = s.historyGraphCopy = s.first = chart;
    s.vertAutoCorrectChecked = chart && in.vertAutoCorrect;
    s.logCopy = chart && !busy;
    // Without a chart the start account can still be edited, unless a loop is running.
    s.startAccount = chart ? !busy : !in.loopRunning;
    s.lotParam = s.startAccount;
    s.periodBox = s.datePicker = s.timeField = s.goTo = chart && s.startAccount;
    s.next = s.nextPos = chart && in.num < in.cnt && !busy;
    // At the last candle, num 100 of cnt 100, next is off, but loop stays on if it starts from the
    // first candle.
    s.loop = chart && (in.num < in.cnt || in.loopFromFirst) && !busy;
    s.stop = chart && busy;
    s.historyUpdate = s.ts && !in.loopRunning;
    s.dropStatistic = chart && in.hasDeal && !busy;
    s.calcExcelStatistic = chart && !in.optimising;
    s.csvXpressAnal = s.dropStatistic;
    s.profitGraphCopy = s.dropStatistic && in.debugMonitorExists;
    return s;
}

ActionInputs actionInputs(const Workbench& workbench, bool debugMonitorExists)
{
    ActionInputs in;
    in.startupComplete = workbench.startupComplete;
    in.loopRunning = workbench.loopRunning;
    in.debugMonitorExists = debugMonitorExists;
    // Without a chart the fields below keep their initial values.
    if (const Chart* chart = workbench.currentChart()) {
        in.hasChart = true;
        in.optimising = chart->optimising;
        in.num = chart->num;
        in.cnt = chart->cnt();
        in.loopFromFirst = chart->profile.loopFromFirst;
        in.hasDeal = chart->trading.statistics.tradeCount > 0;
        in.vertAutoCorrect = chart->window.vertAutoCorrect;
    }
    return in;
}

ChartButtonStates chartButtons(const ChartButtonInputs& in)
{
    ChartButtonStates s;
    // An optimisation on a chart that is not current leaves its trading system and history buttons
    // enabled, yet still blocks dropStatistic and offers the stop button.
    const bool currentOptimising = in.isCurrent && in.optimising;
    s.tradingSystem = !currentOptimising;
    s.loadTradingSystem = s.tradingSystem;
    s.historyUpdate = !(in.isCurrent && (in.loopRunning || in.optimising));
    s.dropStatistic = in.hasDeal && !in.optimising;
    s.optimisationStopLinkVisible = currentOptimising;
    s.profileOptimisationStart = !in.optimising;
    s.profileOptimisationStop = in.optimising;
    return s;
}

} // namespace kestrelon::core
