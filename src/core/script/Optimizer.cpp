#include "core/script/Optimizer.h"

#include <atomic>
#include <exception>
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
    HeadlessHost(OptimizationJournal& journal, TradeLog& log, bool autoClear,
                 std::function<std::optional<JournalRow>(const ExternalParameterTable&, int)> supply)
        : m_journal(journal), m_log(log), m_autoClear(autoClear), m_supply(std::move(supply))
    {
    }

    bool optimising() const override { return m_optimising; }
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
    std::function<std::optional<JournalRow>(const ExternalParameterTable&, int)> m_supply;
    bool m_optimising = false;
    int m_runs = 0;
    std::optional<JournalRow> m_row;
};

// The dry run: records the table of every combination, runs nothing.
class PlanningHost final : public OptimizationHost {
public:
    bool optimising() const override { return m_optimising; }
    void setOptimising(bool on) override { m_optimising = on; }
    void clearChart() override { }
    void goToFirstCandle() override { }
    void runLoop(const ExternalParameterTable& table) override { combinations.push_back(table); }
    void dropStatistics(const ExternalParameterTable&) override { }
    void addLogLine(std::string_view, LogColour) override { }
    void replaceFirstLogLine(std::string_view, LogColour) override { }
    void markModified() override { }
    std::string journalStatus() const override { return {}; }
    bool journalHasRows() const override { return false; }

    std::vector<ExternalParameterTable> combinations;

private:
    bool m_optimising = false;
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
    PlanningHost planner;
    optimizeParameters(copy, planner);
    return std::move(planner.combinations);
}

OptimizationResult optimizeInParallel(ExternalParameterTable& table, OptimizationJournal& journal, TradeLog& log,
                                      const std::function<std::unique_ptr<CombinationRunner>()>& makeRunner,
                                      const ParallelOptions& options)
{
    if (options.jobs <= 1) {
        std::unique_ptr<CombinationRunner> runner = makeRunner();
        HeadlessHost host(journal, log, options.autoClearJournal,
                          [&](const ExternalParameterTable& combination, int) { return runner->run(combination); });
        return optimizeParameters(table, host);
    }

    const std::vector<ExternalParameterTable> combinations = listCombinations(table);
    std::vector<std::optional<JournalRow>> rows(combinations.size());
    const std::size_t workerCount = std::min<std::size_t>(static_cast<std::size_t>(options.jobs),
                                                          std::max<std::size_t>(combinations.size(), 1));
    std::vector<std::unique_ptr<CombinationRunner>> runners;
    for (std::size_t i = 0; i < workerCount; ++i)
        runners.push_back(makeRunner());

    std::atomic<std::size_t> next { 0 };
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&](CombinationRunner& runner) {
        try {
            for (std::size_t k = next++; k < combinations.size(); k = next++)
                rows[k] = runner.run(combinations[k]);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = combinations.size();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < runners.size(); ++i)
        threads.emplace_back(work, std::ref(*runners[i]));
    if (!runners.empty())
        work(*runners[0]);
    for (auto& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);

    HeadlessHost host(journal, log, options.autoClearJournal,
                      [&](const ExternalParameterTable&, int k) { return rows.at(static_cast<std::size_t>(k)); });
    return optimizeParameters(table, host);
}

} // namespace kestrelon::core
