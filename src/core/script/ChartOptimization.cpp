/*
 * Drives a parameter search on the workbench's current chart by being the host that the search
 * calls back. run() binds the chart and the table to two pointers, passes this object to
 * optimizeParameters and unbinds both afterwards. The callbacks for log, statistics and the
 * modified flag, and goToFirstCandle, dereference the bound chart unchecked, so they are valid
 * only inside run(). The optimising flag lives on the chart itself, and stop() clears it together
 * with the workbench's loop flag.
 */
#include "core/script/ChartOptimization.h"

#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"

namespace kestrelon::core {

void publishParameters(TradingState& trading, const ExternalParameterTable& table)
{
    trading.parameterNames.clear();
    trading.parameterValues.clear();
    for (const auto& parameter : table.workingValues()) {
        trading.parameterNames.push_back(parameter.name);
        trading.parameterValues.push_back(parameter.value);
    }
    // Both texts are built now and captured by value, so later edits of the table reach the
    // journal only after another publish. With A=1 and B=2, where B's test cell is "0", the
    // function gives "A=1; B=2", or "A=1" while optimising.
    trading.parametersForJournal = [all = table.journalText(false), takingPart = table.journalText(true)](
                                       bool optimising) { return optimising ? takingPart : all; };
}

ChartOptimization::ChartOptimization(Workbench& workbench, RunDriver& driver, StatisticsJournal& journal,
                                     ChartOptimizationHooks hooks)
    : m_workbench(workbench), m_driver(driver), m_journal(journal), m_hooks(std::move(hooks))
{
}

OptimizationResult ChartOptimization::run(ExternalParameterTable& table)
{
    m_chart = m_workbench.currentChart();
    if (m_chart == nullptr)
        return OptimizationResult { std::string(kResultNotSet), 0, std::nullopt };
    // goToFirstCandle gets no table argument and reads the current combination through this
    // pointer.
    m_table = &table;
    OptimizationResult result = optimizeParameters(table, *this);
    m_table = nullptr;
    // The script sees the working values again, and the journal all parameters.
    publishParameters(m_chart->trading, table);
    // Comes after the publish above, which still needs the chart. From here optimising() answers
    // false and setOptimising() does nothing.
    m_chart = nullptr;
    return result;
}

void ChartOptimization::stop()
{
    m_workbench.loopRunning = false;
    setOptimising(false);
}

bool ChartOptimization::optimising() const
{
    return m_chart != nullptr && m_chart->optimising;
}

void ChartOptimization::setOptimising(bool on)
{
    // An unchanged flag returns early, so a second stop() does not fire the hook again.
    if (m_chart == nullptr || m_chart->optimising == on)
        return;
    m_chart->optimising = on;
    if (m_hooks.optimisingChanged)
        m_hooks.optimisingChanged();
}

void ChartOptimization::closeWindows()
{
    if (m_hooks.closeWindows)
        m_hooks.closeWindows();
}

void ChartOptimization::clearRunLoop()
{
    m_workbench.loopRunning = false;
}

void ChartOptimization::clearChart()
{
    m_driver.clearAll();
}

void ChartOptimization::goToFirstCandle()
{
    // The combination's values are in the table already: the script sees them from the first
    // candle on, and every combination starts from the state right after compilation.
    publishParameters(m_chart->trading, *m_table);
    if (m_hooks.recompile) {
        DeskState& desk = m_workbench.desk;
        desk.setLot = 0;
        desk.singleCourse = false;
        desk.prevState.clear();
        desk.prevItems = 0.0;
        desk.prevProfit = 0.0;
        if (!m_hooks.recompile(*m_chart)) {
            // Returns before the driver is put on the first candle.
            stop(); // a script that compiled before and no longer does: the search ends here
            return;
        }
    }
    m_driver.first();
}

void ChartOptimization::runLoop(const ExternalParameterTable&)
{
    m_driver.runLoop(LoopKind::Loop);
}

void ChartOptimization::dropStatistics(const ExternalParameterTable&)
{
    DeskState& desk = m_workbench.desk;
    StatisticJournalSink* previous = desk.journal;
    // The desk's own journal is swapped out for this one call, so what the dealer journals here
    // goes to the optimisation's journal; the previous sink is put back right after.
    desk.journal = &m_journal;
    Dealer(*m_chart, desk, m_workbench.logPrefix, m_workbench.loopRunning).clearStatistic(1);
    desk.journal = previous;
}

void ChartOptimization::addLogLine(std::string_view text, LogColour colour)
{
    appendLogLines(m_chart->log, text, colour);
}

void ChartOptimization::replaceFirstLogLine(std::string_view text, LogColour colour)
{
    // The qualifier is needed: unqualified, the name would find this member function, which hides
    // the free one.
    core::replaceFirstLogLine(m_chart->log, text, colour);
}

void ChartOptimization::markModified()
{
    m_chart->tsModified = true;
}

bool ChartOptimization::journalAutoClear() const
{
    return m_journal.autoClearLog();
}

void ChartOptimization::clearJournal()
{
    m_journal.clear();
}

std::string ChartOptimization::journalStatus() const
{
    return m_journal.statusText();
}

bool ChartOptimization::journalHasRows() const
{
    return m_journal.hasRuns();
}

} // namespace kestrelon::core
