#pragma once
// The optimisation of the current chart of a workbench, as the profile dialog's "O" runs it: the
// search of Optimizer.h driven through the run driver, the chart's log and trading state and the
// statistics journal. The window passes what only it has (closing itself and the debug monitor,
// the flags of its buttons) through the optional functions; stopping is a call of stop(), which
// the search notices at its next step (the run in progress ends after its candle).
//
// Every combination starts from the state right after compilation when a recompile function is
// given (the script's globals and the Layers array fresh), so that a row of the journal can be
// reproduced by a single run with its parameters, whatever ran before it.

#include "core/results/StatisticsJournal.h"
#include "core/script/ExternalParameters.h"
#include "core/script/Optimizer.h"

#include <functional>

namespace kestrelon::core {

class Chart;
class RunDriver;
class Workbench;
struct TradingState;

// The table's working values become the script's external parameters, and its parameter text the
// journal's first column (all rows, or while optimising only the rows that take part).
void publishParameters(TradingState& trading, const ExternalParameterTable& table);

struct ChartOptimizationHooks {
    std::function<void()> closeWindows;      // the profile dialog and the debug monitor
    std::function<bool(Chart&)> recompile;   // CompileTS; false when the script does not compile
    std::function<void()> optimisingChanged; // enable "S", disable "O" and the parameter buttons ...
};

class ChartOptimization final : public OptimizationHost {
public:
    ChartOptimization(Workbench& workbench, RunDriver& driver, StatisticsJournal& journal,
                      ChartOptimizationHooks hooks = {});

    // "O" on the current chart with its table. Nothing happens without a current chart.
    OptimizationResult run(ExternalParameterTable& table);
    // "S" and the chart's "остановить": clears the run loop flag and the optimising flag.
    void stop();

    // OptimizationHost
    bool optimising() const override;
    void setOptimising(bool on) override;
    void closeWindows() override;
    void clearRunLoop() override;
    void clearChart() override;
    void goToFirstCandle() override;
    void runLoop(const ExternalParameterTable& table) override;
    void dropStatistics(const ExternalParameterTable& table) override;
    void addLogLine(std::string_view text, LogColour colour) override;
    void replaceFirstLogLine(std::string_view text, LogColour colour) override;
    void markModified() override;
    bool journalAutoClear() const override;
    void clearJournal() override;
    std::string journalStatus() const override;
    bool journalHasRows() const override;

private:
    Workbench& m_workbench;
    RunDriver& m_driver;
    StatisticsJournal& m_journal;
    ChartOptimizationHooks m_hooks;
    Chart* m_chart = nullptr;
    const ExternalParameterTable* m_table = nullptr;
};

} // namespace kestrelon::core
