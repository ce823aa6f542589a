#include "core/script/Optimizer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <mutex>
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

// Step 4: the rows exchanged (index 0 is the header).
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
        if (number(table, row, Column::Working) < number(table, row, Column::Min))
            table.setCell(row, Column::Working, table.cell(row, Column::Min));
        if (number(table, row, Column::Step) == 0.0)
            table.setCell(row, Column::Step, "1");
    }
}

void search(ExternalParameterTable& table, OptimizationHost& host, OptimizationResult& result)
{
    int j = 1;
    bool first = true;
    for (;;) {
        if (!host.optimising())
            return;
        if (table.takesPart(j)) {
            if (first) {
                first = false;
            } else {
                const double sum = number(table, j, Column::Working) + number(table, j, Column::Step);
                table.setCell(j, Column::Working, formatParameterNumber(sum));
            }
            if (number(table, j, Column::Working) > number(table, j, Column::Max)) {
                table.setCell(j, Column::Working, table.cell(j, Column::Min));
            } else {
                host.goToFirstCandle();
                host.addLogLine(kOptimizationLine, kLogBlue);
                host.runLoop(table);
                if (host.optimising())
                    host.dropStatistics(table);
                ++result.runs;
                result.word = std::string(kResultStopped);
                j = 0;
            }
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

// The chart side of a headless search: a log, a flag and the journal; what a run gives comes
// from supply(k) for the k-th combination.
class HeadlessHost final : public OptimizationHost {
public:
    HeadlessHost(OptimizationJournal& journal, TradeLog& log, const ParallelOptions& options,
                 std::function<std::optional<JournalRow>(const ExternalParameterTable&, int)> supply)
        : m_journal(journal), m_log(log), m_autoClear(options.autoClearJournal), m_stop(options.stopRequested),
          m_supply(std::move(supply))
    {
    }

    bool optimising() const override
    {
        if (m_stop != nullptr && m_stop->load())
            m_optimising = false;
        return m_optimising;
    }
    void setOptimising(bool on) override { m_optimising = on; }
    void clearChart() override { m_log.clear(); }
    void goToFirstCandle() override { m_log.clear(); }
    void runLoop(const ExternalParameterTable& table) override { m_row = m_supply(table, m_runs++); }
    void dropStatistics(const ExternalParameterTable&) override
    {
        if (m_row)
            m_journal.addRow(*m_row);
        m_row.reset();
    }
    void addLogLine(std::string_view text, LogColour colour) override { core::appendLogLines(m_log, text, colour); }
    void replaceFirstLogLine(std::string_view text, LogColour colour) override { core::replaceFirstLogLine(m_log, text, colour); }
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
    std::function<std::optional<JournalRow>(const ExternalParameterTable&, int)> m_supply;
    mutable bool m_optimising = false;
    int m_runs = 0;
    std::optional<JournalRow> m_row;
};

// The dry run: records every combination, runs nothing.
class PlanningHost final : public OptimizationHost {
public:
    enum class Keep { Tables, WorkingValues };
    explicit PlanningHost(Keep keep) : m_keep(keep) { }

    bool optimising() const override { return m_optimising; }
    void setOptimising(bool on) override { m_optimising = on; }
    void clearChart() override { }
    void goToFirstCandle() override { }
    void runLoop(const ExternalParameterTable& table) override
    {
        if (m_keep == Keep::Tables) {
            tables.push_back(table);
            return;
        }
        if (workingValues.empty())
            first = table;
        std::vector<std::string> values;
        for (int row = 0; row < table.rowCount(); ++row)
            values.push_back(table.cell(row, ParameterColumn::Working));
        workingValues.push_back(std::move(values));
    }
    void dropStatistics(const ExternalParameterTable&) override { }
    void addLogLine(std::string_view, LogColour) override { }
    void replaceFirstLogLine(std::string_view, LogColour) override { }
    void markModified() override { }
    std::string journalStatus() const override { return {}; }
    bool journalHasRows() const override { return false; }

    std::vector<ExternalParameterTable> tables;
    ExternalParameterTable first;                        // the first combination
    std::vector<std::vector<std::string>> workingValues; // column 2 of every row, per combination

private:
    Keep m_keep;
    bool m_optimising = false;
};

// The rows of the combinations between the workers and the replay: workers claim combinations in
// order and run at most `capacity` ahead of the replay, so memory stays bounded however large the
// grid. A failure, or the end of the replay, releases everyone waiting.
class ResultWindow {
public:
    ResultWindow(std::size_t count, std::size_t capacity)
        : m_count(count), m_slots(std::max<std::size_t>(capacity, 1)), m_ready(m_slots.size(), false)
    {
    }

    // The next combination to run; count when there is none left (or the search ended).
    std::size_t claim()
    {
        std::unique_lock lock(m_mutex);
        if (m_closed || m_next >= m_count)
            return m_count;
        const std::size_t k = m_next++;
        m_changed.wait(lock, [&] { return m_closed || k < m_taken + m_slots.size(); });
        return m_closed ? m_count : k;
    }
    void put(std::size_t k, std::optional<JournalRow> row)
    {
        std::lock_guard lock(m_mutex);
        m_slots[k % m_slots.size()] = std::move(row);
        m_ready[k % m_slots.size()] = true;
        m_changed.notify_all();
    }
    void fail(std::exception_ptr failure)
    {
        std::lock_guard lock(m_mutex);
        if (failure && !m_failure)
            m_failure = failure;
        m_closed = true;
        m_changed.notify_all();
    }
    // The row of combination k, taken in order; rethrows a worker's failure.
    std::optional<JournalRow> take(std::size_t k)
    {
        if (k >= m_count)
            throw std::logic_error("the replay ran more combinations than the dry run listed");
        std::unique_lock lock(m_mutex);
        const std::size_t slot = k % m_slots.size();
        m_changed.wait(lock, [&] { return m_ready[slot] || m_failure; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_ready[slot] = false;
        m_taken = k + 1;
        m_changed.notify_all();
        return std::move(m_slots[slot]);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_count;
    std::vector<std::optional<JournalRow>> m_slots;
    std::vector<bool> m_ready;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_closed = false;
    std::exception_ptr m_failure;
};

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
    }
    finish(table, host, exchanged, result);
    return result;
}

std::vector<ExternalParameterTable> listCombinations(const ExternalParameterTable& table)
{
    ExternalParameterTable copy = table;
    PlanningHost planner(PlanningHost::Keep::Tables);
    optimizeParameters(copy, planner);
    return std::move(planner.tables);
}

OptimizationResult optimizeInParallel(ExternalParameterTable& table, OptimizationJournal& journal, TradeLog& log,
                                      const std::function<std::unique_ptr<CombinationRunner>()>& makeRunner,
                                      const ParallelOptions& options)
{
    if (options.jobs <= 1) {
        std::unique_ptr<CombinationRunner> runner = makeRunner();
        HeadlessHost host(journal, log, options,
                          [&](const ExternalParameterTable& combination, int) { return runner->run(combination); });
        return optimizeParameters(table, host);
    }

    // The combinations as the working values of their rows (everything else is the same in all).
    PlanningHost planner(PlanningHost::Keep::WorkingValues);
    {
        ExternalParameterTable copy = table;
        optimizeParameters(copy, planner);
    }
    const std::size_t count = planner.workingValues.size();
    const std::size_t workerCount
        = std::min<std::size_t>(static_cast<std::size_t>(options.jobs), std::max<std::size_t>(count, 1));
    std::vector<std::unique_ptr<CombinationRunner>> runners;
    for (std::size_t i = 0; i < workerCount; ++i)
        runners.push_back(makeRunner());
    ResultWindow window(count, workerCount * 32);
    auto work = [&](CombinationRunner& runner) {
        ExternalParameterTable combination = planner.first;
        for (std::size_t k = window.claim(); k < count; k = window.claim()) {
            const auto& values = planner.workingValues[k];
            for (int row = 0; row < combination.rowCount(); ++row)
                combination.setCell(row, ParameterColumn::Working, values[static_cast<std::size_t>(row)]);
            std::optional<JournalRow> row;
            try {
                row = runner.run(combination);
            } catch (...) {
                window.fail(std::current_exception());
                return;
            }
            window.put(k, std::move(row));
        }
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
            window.fail(nullptr);
            for (auto& thread : threads)
                thread.join();
        }
    } joiner { window, threads };

    HeadlessHost host(journal, log, options,
                      [&](const ExternalParameterTable&, int k) { return window.take(static_cast<std::size_t>(k)); });
    return optimizeParameters(table, host);
}

} // namespace kestrelon::core
