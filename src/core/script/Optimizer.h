#pragma once
// Optimisation of external parameters: the exhaustive "odometer" search over the parameters that
// take part (their "тест" cell is not "0"), the first such row varying fastest.
//
// Order of one optimisation (optimizeParameters):
//   1. the windows close, the journal is cleared when its AutoClearLog is on;
//   2. the chart's optimising flag is set, the run loop flag cleared, the chart cleared;
//   3. the result word is "не задана";
//   4. the header and every taking-part row exchange "рабочее" and "тестовое"; a value to test
//      below "мин" starts at "мин", a "шаг" of 0 becomes "1";
//   5. the search: each step either advances a row by its step (wrapping to "мин" above "макс")
//      or runs one combination (go to the first candle, the blue line "Оптимизация внешних
//      параметров ТС...", the loop, and the drop of the run into the journal while the flag is
//      still set); after each step the journal's best row goes to the log;
//   6. always at the end, also after a stop or an error: the flag is cleared, the exchange of
//      step 4 is undone for exactly the rows where it was done, the first log line reports the
//      result word, and the log points to the journal when it holds rows.
// A cell that is no number ends the search with a conversion error (reported in the result).
//
// A step below 0, or one too small to change the value it is added to (1e-300 on 1), is refused
// with a conversion error naming the parameter instead of searching for ever.
//
// The search never looks at the results of the runs, only at the optimising flag, so the sequence
// of combinations is known in advance. optimizeInParallel uses this: the combinations are made one
// at a time as the workers (each with its own chart copy and engine instance) ask for them, at
// most a bounded window ahead of a replay of the search that hands each run's journal row over in
// the sequential order. Memory therefore stays flat for any grid, and the journal, the log and the
// final table are exactly those of a sequential search, provided every combination is run from
// the same starting state.
//
// Headless stops and failures (optimizeInParallel): a stop (ParallelOptions::stopRequested or the
// process-wide request of core/common/StopRequest.h) is noticed between combinations; every
// combination completed before it is kept in order, an interrupted one is counted and not dropped.
// A run that fails ends the search like a conversion error: the rows before it stay, the result
// carries the error.

#include "core/common/Result.h"
#include "core/script/ExternalParameters.h"
#include "core/trading/TradeLog.h"
#include "core/trading/TradingEvents.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

inline constexpr std::string_view kResultNotSet = "не задана";
inline constexpr std::string_view kResultStopped = "прервана";
inline constexpr std::string_view kResultComplete = "завершена";
inline constexpr std::string_view kOptimizationLine = "Оптимизация внешних параметров ТС...";
inline constexpr std::string_view kOptimumLine = "Определены оптимальные параметры: ";
inline constexpr std::string_view kJournalHintLine = "Промежуточные результаты находятся в журнале статистики ТС.";

// What the search drives: the chart being optimised, its log and the statistics journal.
class OptimizationHost {
public:
    virtual ~OptimizationHost() = default;

    // The chart's optimising flag; stopping (button "S", the "остановить" link) clears it.
    virtual bool optimising() const = 0;
    virtual void setOptimising(bool on) = 0;
    // Step 1 and 2: close the profile dialog and the debug monitor; clear the run loop flag.
    virtual void closeWindows() { }
    virtual void clearRunLoop() { }
    // "Очистить все": chart log and statistics.
    virtual void clearChart() = 0;
    // One combination: "В начало истории" (clears log and statistics), then the loop over the
    // history with the table's working values, then ClearStatistic(1).
    virtual void goToFirstCandle() = 0;
    virtual void runLoop(const ExternalParameterTable& table) = 0;
    virtual void dropStatistics(const ExternalParameterTable& table) = 0;
    // Lines written straight into the chart log (the log writer is silent while optimising).
    virtual void addLogLine(std::string_view text, LogColour colour) = 0;
    virtual void replaceFirstLogLine(std::string_view text, LogColour colour) = 0;
    // The trading system's table changed.
    virtual void markModified() = 0;

    // The statistics journal.
    virtual bool journalAutoClear() const { return false; }
    virtual void clearJournal() { }
    virtual std::string journalStatus() const = 0; // the best row's summary, empty when none
    virtual bool journalHasRows() const = 0;
};

struct OptimizationResult {
    std::string word;           // "не задана", "прервана" or "завершена"
    int runs = 0;               // combinations run
    std::optional<Error> error; // a cell that is no number, a bad step, a failed run (the error box)
};

// Lines written straight into a chart log, bypassing the silent log writer: a text holding
// "\r\n" becomes two lines, as the log shows it. Replacing the first line of an empty log adds it.
void appendLogLines(TradeLog& log, std::string_view text, LogColour colour);
void replaceFirstLogLine(TradeLog& log, std::string_view text, LogColour colour);

// The optimisation ("O") on table with host.
OptimizationResult optimizeParameters(ExternalParameterTable& table, OptimizationHost& host);

// The combinations a search would run, each as the table it runs with (dry run, nothing is run).
std::vector<ExternalParameterTable> listCombinations(const ExternalParameterTable& table);

// Runs one combination on a worker's own chart: from the same starting state every time, it loads
// the table's working values, runs the loop and returns the journal row ClearStatistic(1) would
// drop (none when the run is not dropped: no deals, or ProfitOnly and FV <= 0).
// Thrown by CombinationRunner::run when the run was interrupted by a stop (the search then ends as
// with "S"); any std::exception is a failed run.
struct CombinationStopped { };

class CombinationRunner {
public:
    virtual ~CombinationRunner() = default;
    virtual std::optional<JournalRow> run(const ExternalParameterTable& table) = 0;
};

// The journal as the parallel search fills it.
class OptimizationJournal {
public:
    virtual ~OptimizationJournal() = default;
    virtual void clear() = 0;
    virtual void addRow(const JournalRow& row) = 0; // AddJournalRow + MarkBestRow
    virtual std::string status() const = 0;
    virtual bool hasRows() const = 0;
};

struct ParallelOptions {
    int jobs = 1; // workers; 1 runs every combination in sequence on one runner
    bool autoClearJournal = false;
    // Set from outside (another thread, a signal handler) to stop the search at its next step,
    // as the "S" button does; the combinations run so far stay in the journal. May be null; the
    // process-wide stop request is always honoured too.
    const std::atomic<bool>* stopRequested = nullptr;
};

// The optimisation with workers made by makeRunner (called once per worker, from the calling
// thread). The log receives the lines the chart log would hold at the end of the search.
OptimizationResult optimizeInParallel(ExternalParameterTable& table, OptimizationJournal& journal, TradeLog& log,
                                      const std::function<std::unique_ptr<CombinationRunner>()>& makeRunner,
                                      const ParallelOptions& options);

} // namespace kestrelon::core
