#include "core/script/Optimizer.h"

#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kestrelon::core {

namespace {

using Column = ParameterColumn;

// A conversion error inside the search: carried out of the loop as an exception, so that the
// finishing step runs once whatever happened (the program's own structure: try ... finally).
struct ConversionFailure {
    Error error;
};

double number(const ExternalParameterTable& table, int row, Column column)
{
    auto value = parameterNumber(table, row, column);
    if (!value)
        throw ConversionFailure { value.error() };
    return *value;
}

// A step that is negative, or too small to change the value it is added to, would make the search
// endless (or run backwards): it is refused, naming the parameter.
[[noreturn]] void badStep(const ExternalParameterTable& table, int row)
{
    const std::string& caption = parameterHeaderCaptions()[static_cast<std::size_t>(Column::Step)];
    throw ConversionFailure { makeError("parameters.bad-step",
                                        "\"" + table.cell(row, Column::Step) + "\" не является допустимым шагом (параметр "
                                            + table.cell(row, Column::Name) + ", \"" + caption + "\")",
                                        table.cell(row, Column::Name)) };
}

bool advances(double value, double step)
{
    return std::isfinite(value + step) && value + step > value;
}

// Step 4: the rows exchanged (index 0 is the header). Every cell the preparation reads is checked
// before any is changed, so a failed preparation leaves the table as it was (once the exchange is
// undone).
void prepare(ExternalParameterTable& table, std::vector<bool>& exchanged)
{
    exchanged.assign(static_cast<std::size_t>(table.rowCount()), false);
    table.exchangeWorkingAndTestValue(0);
    exchanged[0] = true;
    for (int row = 1; row < table.rowCount(); ++row) {
        if (table.takesPart(row)) {
            table.exchangeWorkingAndTestValue(row);
            exchanged[static_cast<std::size_t>(row)] = true;
        }
    }
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!table.takesPart(row))
            continue;
        const double value = number(table, row, Column::Working);
        const double min = number(table, row, Column::Min);
        const double step = number(table, row, Column::Step);
        if (step < 0.0)
            badStep(table, row);
        const double used = step == 0.0 ? 1.0 : step;
        const auto max = parseReal(table.cell(row, Column::Max)); // a bad maximum fails in the search
        if (!advances(std::max(value, min), used) || !advances(min, used) || (max && !advances(*max, used)))
            badStep(table, row);
    }
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!table.takesPart(row))
            continue;
        if (number(table, row, Column::Working) < number(table, row, Column::Min))
            table.setCell(row, Column::Working, table.cell(row, Column::Min));
        if (number(table, row, Column::Step) == 0.0)
            table.setCell(row, Column::Step, "1");
    }
}

// Step 5.2 for row j: advances it (unless "first") and wraps it; true when a combination is to be
// run with the table as it now stands.
bool advanceRow(ExternalParameterTable& table, int j, bool& first)
{
    if (!table.takesPart(j))
        return false;
    if (first) {
        first = false;
    } else {
        const double value = number(table, j, Column::Working);
        const double step = number(table, j, Column::Step);
        if (!advances(value, step))
            badStep(table, j);
        table.setCell(j, Column::Working, formatParameterNumber(value + step));
    }
    if (number(table, j, Column::Working) > number(table, j, Column::Max)) {
        table.setCell(j, Column::Working, table.cell(j, Column::Min));
        return false;
    }
    return true;
}

void search(ExternalParameterTable& table, OptimizationHost& host, OptimizationResult& result)
{
    int j = 1;
    bool first = true;
    for (;;) {
        if (!host.optimising())
            return;
        if (advanceRow(table, j, first)) {
            host.goToFirstCandle();
            host.addLogLine(kOptimizationLine, kLogBlue);
            host.runLoop(table);
            if (host.optimising())
                host.dropStatistics(table);
            ++result.runs;
            result.word = std::string(kResultStopped);
            j = 0;
        }
        if (const std::string status = host.journalStatus(); !status.empty()) {
            host.addLogLine(std::string(kOptimumLine) + "\r\n" + status, kLogBlack);
        }
        ++j;
        if (j > table.parameterCount()) {
            if (result.word == kResultStopped)
                result.word = std::string(kResultComplete);
            return;
        }
    }
}

void finish(ExternalParameterTable& table, OptimizationHost& host, const std::vector<bool>& exchanged,
            const OptimizationResult& result)
{
    host.setOptimising(false);
    bool parameterExchanged = false;
    for (std::size_t row = 0; row < exchanged.size() && row < static_cast<std::size_t>(table.rowCount()); ++row) {
        if (!exchanged[row])
            continue;
        table.exchangeWorkingAndTestValue(static_cast<int>(row));
        parameterExchanged = parameterExchanged || row > 0;
    }
    if (parameterExchanged)
        host.markModified();
    host.replaceFirstLogLine(std::string(kOptimizationLine) + " " + result.word + ".", kLogBlue);
    if (host.journalHasRows())
        host.addLogLine(kJournalHintLine, kLogBlack);
}

// A run of a combination that failed (a script error): carried out of the search like a
// conversion error, so the runs before it stay in the journal.
struct RunFailure {
    Error error;
};

enum class Outcome : unsigned char { Pending, Completed, Stopped, Failed };

// What a combination gave the headless search.
struct Supplied {
    Outcome outcome = Outcome::Pending;
    std::optional<JournalRow> row;
    std::string error;
};

// The stop from outside: the options' flag or the process-wide request.
bool stopFrom(const std::atomic<bool>* flag)
{
    return (flag != nullptr && flag->load()) || stopRequested();
}

// The chart side of a headless search: a log, a flag and the journal; what a run gives comes
// from supply(table, k) for the k-th combination. A stop from outside is noticed at the next step
// of the search, unless the result of the next combination is already there (completed ahead by
// a worker, readyAhead(k)): completed combinations are kept, in order, up to the first one that is
// not. A combination that was interrupted is counted but not dropped, as with "S".
class HeadlessHost final : public OptimizationHost {
public:
    using Supply = std::function<Supplied(const ExternalParameterTable&, int)>;
    HeadlessHost(OptimizationJournal& journal, TradeLog& log, const ParallelOptions& options, Supply supply,
                 std::function<bool(int)> readyAhead = {})
        : m_journal(journal), m_log(log), m_autoClear(options.autoClearJournal), m_stop(options.stopRequested),
          m_supply(std::move(supply)), m_readyAhead(std::move(readyAhead))
    {
    }

    bool optimising() const override
    {
        if (!m_optimising)
            return false;
        if (m_afterRun) { // the drop test of the combination just run
            m_afterRun = false;
            return true;
        }
        if (stopFrom(m_stop) && !(m_readyAhead && m_readyAhead(m_runs)))
            m_optimising = false;
        return m_optimising;
    }
    void setOptimising(bool on) override { m_optimising = on; }
    void clearChart() override { m_log.clear(); }
    void goToFirstCandle() override { m_log.clear(); }
    void runLoop(const ExternalParameterTable& table) override
    {
        Supplied supplied = m_supply(table, m_runs++);
        m_row.reset();
        switch (supplied.outcome) {
        case Outcome::Completed:
            m_row = std::move(supplied.row);
            m_afterRun = true;
            break;
        case Outcome::Failed: throw RunFailure { makeError("optimization.run", supplied.error) };
        case Outcome::Pending:
        case Outcome::Stopped: m_optimising = false; break;
        }
    }
    void dropStatistics(const ExternalParameterTable&) override
    {
        if (m_row)
            m_journal.addRow(*m_row);
        m_row.reset();
    }
    void addLogLine(std::string_view text, LogColour colour) override { core::appendLogLines(m_log, text, colour); }
    void replaceFirstLogLine(std::string_view text, LogColour colour) override
    {
        core::replaceFirstLogLine(m_log, text, colour);
    }
    void markModified() override { }
    bool journalAutoClear() const override { return m_autoClear; }
    void clearJournal() override { m_journal.clear(); }
    std::string journalStatus() const override { return m_journal.status(); }
    bool journalHasRows() const override { return m_journal.hasRows(); }

private:
    OptimizationJournal& m_journal;
    TradeLog& m_log;
    bool m_autoClear;
    const std::atomic<bool>* m_stop;
    Supply m_supply;
    std::function<bool(int)> m_readyAhead;
    mutable bool m_optimising = false;
    mutable bool m_afterRun = false;
    int m_runs = 0;
    std::optional<JournalRow> m_row;
};

// The search's sequence of combinations, made one at a time as they are asked for: the steps of
// search() on a copy of the table, nothing run. Memory stays flat whatever the size of the grid.
// The sequence ends where the search would (complete, or a cell that is no number or a bad step,
// which the search itself then reports).
class CombinationSequence {
public:
    explicit CombinationSequence(const ExternalParameterTable& table) : m_table(table)
    {
        try {
            std::vector<bool> exchanged;
            prepare(m_table, exchanged);
        } catch (const ConversionFailure&) {
            m_done = true;
        }
    }

    // The table of the next combination, or null at the end.
    const ExternalParameterTable* next()
    {
        while (!m_done) {
            bool run = false;
            try {
                run = advanceRow(m_table, m_j, m_first);
            } catch (const ConversionFailure&) {
                m_done = true;
                return nullptr;
            }
            if (run)
                m_j = 0;
            ++m_j;
            if (m_j > m_table.parameterCount())
                m_done = true;
            if (run)
                return &m_table;
        }
        return nullptr;
    }

private:
    ExternalParameterTable m_table;
    int m_j = 1;
    bool m_first = true;
    bool m_done = false;
};

// The combinations between the workers and the in-order replay: workers claim combinations in
// order (made on demand) and run at most `capacity` ahead of the replay. A failure or a stop ends
// the claiming; the end of the replay releases everyone waiting. Waits wake every 20 ms to see a
// stop set by a signal handler (which cannot notify).
class ResultWindow {
public:
    ResultWindow(CombinationSequence& sequence, std::size_t capacity, const std::atomic<bool>* stop)
        : m_sequence(sequence), m_slots(std::max<std::size_t>(capacity, 1)), m_stop(stop)
    {
    }

    // The next combination to run with its number; false when there is none left to run.
    bool claim(std::size_t& k, ExternalParameterTable& combination)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_closed || m_exhausted || stopFrom(m_stop))
                return false;
            if (m_next < m_taken + m_slots.size())
                break;
            m_changed.wait_for(lock, kPoll);
        }
        const ExternalParameterTable* next = m_sequence.next();
        if (next == nullptr) {
            m_exhausted = true;
            m_changed.notify_all();
            return false;
        }
        combination = *next;
        k = m_next++;
        m_slots[k % m_slots.size()] = Supplied {};
        return true;
    }
    void put(std::size_t k, Supplied supplied)
    {
        std::lock_guard lock(m_mutex);
        if (supplied.outcome == Outcome::Failed)
            m_closed = true;
        m_slots[k % m_slots.size()] = std::move(supplied);
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // A completed result of combination k is there now.
    bool ready(std::size_t k)
    {
        std::lock_guard lock(m_mutex);
        return k < m_next && m_slots[k % m_slots.size()].outcome == Outcome::Completed;
    }
    // The result of combination k, taken in order: Stopped when it was never claimed because the
    // search was stopped or another combination failed.
    Supplied take(std::size_t k)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (k < m_next) {
                Supplied& slot = m_slots[k % m_slots.size()];
                if (slot.outcome != Outcome::Pending) {
                    Supplied taken = std::move(slot);
                    slot = Supplied {};
                    m_taken = k + 1;
                    m_changed.notify_all();
                    return taken;
                }
            } else if (m_exhausted) {
                throw std::logic_error("the replay ran more combinations than the search makes");
            } else if (m_closed || stopFrom(m_stop)) {
                return Supplied { Outcome::Stopped, std::nullopt, {} };
            }
            m_changed.wait_for(lock, kPoll);
        }
    }

private:
    static constexpr std::chrono::milliseconds kPoll { 20 };
    CombinationSequence& m_sequence;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Supplied> m_slots;
    const std::atomic<bool>* m_stop;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_closed = false;
    bool m_exhausted = false;
};

// One combination on a runner, its outcome caught.
Supplied runOn(CombinationRunner& runner, const ExternalParameterTable& combination, const std::atomic<bool>* stop)
{
    if (stopFrom(stop))
        return Supplied { Outcome::Stopped, std::nullopt, {} };
    try {
        return Supplied { Outcome::Completed, runner.run(combination), {} };
    } catch (const CombinationStopped&) {
        return Supplied { Outcome::Stopped, std::nullopt, {} };
    } catch (const std::exception& failure) {
        return Supplied { Outcome::Failed, std::nullopt, failure.what() };
    }
}

} // namespace

// Log lines as the chart log shows them: a text with a line break becomes two lines.
void appendLogLines(TradeLog& log, std::string_view text, LogColour colour)
{
    static const LogPrefix noPrefix;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        log.append(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), false,
                   colour, false, noPrefix);
        if (end == std::string_view::npos)
            return;
        start = end + 2;
    }
}

void replaceFirstLogLine(TradeLog& log, std::string_view text, LogColour colour)
{
    static const LogPrefix noPrefix;
    if (log.empty()) {
        appendLogLines(log, text, colour);
        return;
    }
    const std::vector<LogEntry> entries = log.entries();
    log.clear();
    log.append(text, false, colour, false, noPrefix);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        LogPrefix prefix;
        const LogEntry& entry = entries[i];
        log.append(entry.text, entry.prefixed, entry.colour, entry.highlighted, prefix);
    }
}

OptimizationResult optimizeParameters(ExternalParameterTable& table, OptimizationHost& host)
{
    host.closeWindows();
    if (host.journalAutoClear())
        host.clearJournal();
    host.setOptimising(true);
    host.clearRunLoop();
    host.clearChart();

    OptimizationResult result;
    result.word = std::string(kResultNotSet);
    std::vector<bool> exchanged;
    try {
        prepare(table, exchanged);
        search(table, host, result);
    } catch (const ConversionFailure& failure) {
        result.error = failure.error;
    } catch (const RunFailure& failure) {
        result.error = failure.error;
    }
    finish(table, host, exchanged, result);
    return result;
}

std::vector<ExternalParameterTable> listCombinations(const ExternalParameterTable& table)
{
    std::vector<ExternalParameterTable> tables;
    CombinationSequence sequence(table);
    while (const ExternalParameterTable* next = sequence.next())
        tables.push_back(*next);
    return tables;
}

OptimizationResult optimizeInParallel(ExternalParameterTable& table, OptimizationJournal& journal, TradeLog& log,
                                      const std::function<std::unique_ptr<CombinationRunner>()>& makeRunner,
                                      const ParallelOptions& options)
{
    const std::atomic<bool>* stop = options.stopRequested;
    if (options.jobs <= 1) {
        std::unique_ptr<CombinationRunner> runner = makeRunner();
        HeadlessHost host(journal, log, options, [&](const ExternalParameterTable& combination, int) {
            return runOn(*runner, combination, stop);
        });
        return optimizeParameters(table, host);
    }

    CombinationSequence sequence(table);
    const std::size_t workerCount = static_cast<std::size_t>(options.jobs);
    std::vector<std::unique_ptr<CombinationRunner>> runners;
    for (std::size_t i = 0; i < workerCount; ++i)
        runners.push_back(makeRunner());
    ResultWindow window(sequence, workerCount * 32, stop);
    auto work = [&](CombinationRunner& runner) {
        ExternalParameterTable combination;
        std::size_t k = 0;
        while (window.claim(k, combination))
            window.put(k, runOn(runner, combination, stop));
    };
    std::vector<std::thread> threads;
    for (auto& runner : runners)
        threads.emplace_back(work, std::ref(*runner));
    // However the replay ends, the workers are released and joined before the runners go.
    struct Joiner {
        ResultWindow& window;
        std::vector<std::thread>& threads;
        ~Joiner()
        {
            window.close();
            for (auto& thread : threads)
                thread.join();
        }
    } joiner { window, threads };

    HeadlessHost host(
        journal, log, options,
        [&](const ExternalParameterTable&, int k) { return window.take(static_cast<std::size_t>(k)); },
        [&](int k) { return window.ready(static_cast<std::size_t>(k)); });
    return optimizeParameters(table, host);
}

} // namespace kestrelon::core
