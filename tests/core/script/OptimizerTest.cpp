/*
 * Drives the search over combinations of script parameters and checks what runs, in which order,
 * and what is left in the table, journal and log. The interactive search calls a host that
 * records; the headless one asks a factory for runners, which turn a table into a journal row or
 * none, and hands the rows to a journal. A headless search with one job is the reference that
 * searches with several jobs must match. The table is input and output: a stopped or failed search
 * leaves the values it reached in the test-value column, where the next one resumes.
 */
#include "core/script/Optimizer.h"

#include "core/common/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace kestrelon::core {
namespace {

using Column = ParameterColumn;

// Arguments follow the table's column order, except that the second cell is left empty. In test,
// "1" makes the parameter take part in the search and "0" leaves it out.
ParameterRow row(std::string name, std::string working, std::string test, std::string min, std::string max,
                 std::string step, std::string testValue)
{
    return { std::move(name),    "",
             std::move(working), std::move(test),
             std::move(min),     std::move(max),
             std::move(step),    std::move(testValue) };
}

// A, B of the documented example plus a row that takes no part.
ExternalParameterTable exampleTable()
{
    ExternalParameterTable table;
    // A takes 1, 2, 3 and B takes 10, 20, which makes 3 x 2 = 6 combinations. Off sits between
    // them, so a search that mixed up table rows with the count of participating rows would show.
    table.setParameters({ row("A", "7", "1", "1", "3", "1", "1"), row("Off", "4", "0", "0", "9", "1", "0"),
                          row("B", "8", "1", "10", "20", "10", "10") });
    return table;
}

// The chart and journal as a recorder; a run's "profit" is a function of the parameters.
class RecordingHost final : public OptimizationHost {
public:
    bool optimising() const override { return m_optimising; }
    void setOptimising(bool on) override { m_optimising = on; }
    void clearChart() override
    {
        // Emptied here and in goToFirstCandle, so the checks on the final log see just the lines
        // written since the last reset.
        log.clear();
        ++clears;
    }
    void goToFirstCandle() override { log.clear(); }
    void runLoop(const ExternalParameterTable& table) override
    {
        std::string combination;
        // Row 0 holds the captions, so the values start at row 1. Rows that take no part are
        // joined in too, which is why the 4 of Off appears in "1,4,10".
        for (int r = 1; r < table.rowCount(); ++r)
            combination += (r > 1 ? "," : "") + table.cell(r, Column::Working);
        runs.push_back(combination);
        // Compared after the push, so the number counts from 1: with 3 the flag drops during the
        // third run. The default 0 never matches, because runs holds at least one entry by now.
        if (stopDuringRun == static_cast<int>(runs.size()))
            m_optimising = false; // the user pressed "S" while this run was going on
    }
    void dropStatistics(const ExternalParameterTable& table) override { journal.push_back(table.journalText(true)); }
    void addLogLine(std::string_view text, LogColour colour) override { log.push_back({ std::string(text), colour }); }
    void replaceFirstLogLine(std::string_view text, LogColour colour) override
    {
        // front() needs an element, so an empty log first gets a blank line, which is then
        // overwritten.
        if (log.empty())
            log.push_back({});
        log.front() = { std::string(text), colour };
    }
    void markModified() override { ++modified; }
    bool journalAutoClear() const override { return autoClear; }
    void clearJournal() override { journal.clear(); }
    // Takes the first row as the best without comparing anything, which keeps the expected status
    // text predictable.
    std::string journalStatus() const override { return journal.empty() ? "" : "best: " + journal.front(); }
    bool journalHasRows() const override { return !journal.empty(); }

    struct Line {
        std::string text;
        LogColour colour = 0;
    };
    std::vector<std::string> runs;
    std::vector<std::string> journal;
    std::vector<Line> log;
    int stopDuringRun = 0;
    int modified = 0;
    int clears = 0;
    bool autoClear = false;

private:
    bool m_optimising = false;
};

// A runs through 1, 2, 3 while B stays at 10; then B moves to 20 and A starts again at 1. After
// the last combination both are back at their minimum, so another search would cover the whole
// grid again.
TEST(Optimizer, OdometerRunsTheFirstRowFastestAndEndsAtTheMinimum)
{
    ExternalParameterTable table = exampleTable();
    RecordingHost host;
    const auto result = optimizeParameters(table, host);
    EXPECT_EQ(host.runs, (std::vector<std::string> { "1,4,10", "2,4,10", "3,4,10", "1,4,20", "2,4,20", "3,4,20" }));
    EXPECT_EQ(result.word, "завершена");
    EXPECT_EQ(result.runs, 6);
    EXPECT_FALSE(result.error.has_value());
    // "рабочее" unchanged, "тестовое" back at the minimum, the header captions in place.
    EXPECT_EQ(table.cell(1, Column::Working), "7");
    EXPECT_EQ(table.cell(1, Column::TestValue), "1");
    EXPECT_EQ(table.cell(3, Column::Working), "8");
    EXPECT_EQ(table.cell(3, Column::TestValue), "10");
    // The row that takes no part is compared cell for cell with a freshly built table, because
    // this one has been through the search.
    EXPECT_EQ(table.row(2), exampleTable().row(2));
    EXPECT_EQ(table.header(), parameterHeaderCaptions());
    // Six runs lead to a single modification mark, not one per run.
    EXPECT_EQ(host.modified, 1);
    EXPECT_FALSE(host.optimising());
    // Journal rows name only the parameters that take part, with the tested values.
    EXPECT_EQ(host.journal.front(), "A=1; B=10");
    // Fatal on purpose: log[1] below is read without a bounds check.
    ASSERT_GE(host.log.size(), 3U);
    EXPECT_EQ(host.log.front().text, "Оптимизация внешних параметров ТС... завершена.");
    EXPECT_EQ(host.log.front().colour, kLogBlue);
    EXPECT_EQ(host.log[1].text, "Определены оптимальные параметры: \r\nbest: A=1; B=10");
    EXPECT_EQ(host.log.back().text, "Промежуточные результаты находятся в журнале статистики ТС.");
}

// A step of 0 would never advance, so the search uses 1 and writes it back to the table. The start
// value -5 lies below the minimum 2, so the runs are 2, 3, 4 and the test value ends at 2.
TEST(Optimizer, ZeroStepSearchesWithOneAndLowTestValueStartsAtTheMinimum)
{
    ExternalParameterTable table;
    table.setParameters({ row("N", "0", "1", "2", "4", "0", "-5") });
    RecordingHost host;
    const auto result = optimizeParameters(table, host);
    EXPECT_EQ(host.runs, (std::vector<std::string> { "2", "3", "4" }));
    EXPECT_EQ(result.word, "завершена");
    EXPECT_EQ(table.cell(1, Column::Step), "1");
    EXPECT_EQ(table.cell(1, Column::TestValue), "2");
}

// Adding 0.1 three times in double gives slightly more than 0.3, so a plain comparison with the
// maximum would lose the last run. The values must also print as "0.3", without the binary
// remainder.
TEST(Optimizer, FractionalStepsReachTheMaximumItself)
{
    ExternalParameterTable table;
    table.setParameters({ row("Level", "0", "1", "0", "0.3", "0.1", "0") });
    RecordingHost host;
    optimizeParameters(table, host);
    EXPECT_EQ(host.runs, (std::vector<std::string> { "0", "0.1", "0.2", "0.3" }));
}

// The sole row has "0" in its test column, so the search ends before its first run, yet still sets
// the status line.
TEST(Optimizer, NoParameterTakingPartRunsNothing)
{
    ExternalParameterTable table;
    table.setParameters({ row("A", "1", "0", "1", "3", "1", "1") });
    RecordingHost host;
    host.journal = { "old row" };
    host.autoClear = true;
    const auto result = optimizeParameters(table, host);
    EXPECT_TRUE(host.runs.empty());
    EXPECT_EQ(result.word, "не задана");
    EXPECT_EQ(host.modified, 0); // only the header was exchanged
    // Automatic clearing applies even when no run follows, so the old row is gone.
    EXPECT_TRUE(host.journal.empty());
    ASSERT_EQ(host.log.size(), 1U);
    EXPECT_EQ(host.log.front().text, "Оптимизация внешних параметров ТС... не задана.");
}

// The stop falls into the combination A=3, B=10. Its values stay in the test-value column while
// the working values are restored, and that is all the next search needs to continue.
TEST(Optimizer, StopDuringTheThirdRunKeepsItsValuesAndTheNextSearchResumesThere)
{
    ExternalParameterTable table = exampleTable();
    RecordingHost host;
    host.stopDuringRun = 3;
    const auto stopped = optimizeParameters(table, host);
    EXPECT_EQ(stopped.word, "прервана");
    EXPECT_EQ(host.runs.size(), 3U);
    EXPECT_EQ(host.journal.size(), 2U); // the interrupted run is not dropped
    EXPECT_EQ(table.cell(1, Column::TestValue), "3");
    EXPECT_EQ(table.cell(3, Column::TestValue), "10");
    EXPECT_EQ(table.cell(1, Column::Working), "7");

    RecordingHost next;
    // The interrupted combination is run again: 3,4,10 and then the three values of A with B=20,
    // which makes 4 runs.
    optimizeParameters(table, next);
    EXPECT_EQ(next.runs.front(), "3,4,10");
    EXPECT_EQ(next.runs.size(), 4U);
}

// One cell to spoil, given by table row (1 is the first parameter) and column, and the number of
// runs that must have started before the search reads that cell.
struct FailureCase {
    const char* name;
    int row;
    Column column;
    int runsBefore;
};
// The maximum of B is first read when A has used up its values and B has to advance, so 1, 2, 3
// with B=10 run before the error. The other two cells are read while the search is being prepared,
// hence 0 runs.
const FailureCase kFailureCases[] = {
    { "minimum_in_preparation", 3, Column::Min, 0 },
    { "maximum_of_the_second_row_during_search", 3, Column::Max, 3 },
    { "value_to_test_in_preparation", 1, Column::TestValue, 0 },
};
class OptimizerFailure : public ::testing::TestWithParam<FailureCase> { };
// During a search the working and test values of the participating rows are exchanged. An error
// can come when some rows are exchanged and others are not yet, so the undo must cover exactly the
// former: exchanging a row once too often would corrupt the user's working value.
TEST_P(OptimizerFailure, UndoesTheExchangeForExactlyTheExchangedRows)
{
    ExternalParameterTable table = exampleTable();
    table.setCell(GetParam().row, GetParam().column, "abc");
    // Copied after the bad cell is set, so the comparison below is with the table as the search
    // received it.
    const ExternalParameterTable before = table;
    RecordingHost host;
    const auto result = optimizeParameters(table, host);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_NE(result.error->message.find("abc"), std::string::npos);
    EXPECT_EQ(static_cast<int>(host.runs.size()), GetParam().runsBefore);
    EXPECT_FALSE(host.optimising());
    // Starts at 0 to include the caption row, whose cells are exchanged as well.
    for (int r = 0; r < table.rowCount(); ++r)
        EXPECT_EQ(table.cell(r, Column::Working), before.cell(r, Column::Working)) << "row " << r;
    EXPECT_EQ(table.row(2), before.row(2)); // took no part: never exchanged
    EXPECT_EQ(table.header(), parameterHeaderCaptions());
    // The closing word depends on whether a run has started: an error after three runs interrupts
    // the search, while one during preparation means that it never began.
    EXPECT_EQ(host.log.front().text, "Оптимизация внешних параметров ТС... "
                                         + std::string(GetParam().runsBefore > 0 ? "прервана" : "не задана") + ".");
}
// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cells, OptimizerFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The table is const here, so each combination comes as its own copy. Index 3 is the fourth one: A
// is back at 1 and B has moved to 20.
TEST(Optimizer, ListsTheCombinationsWithoutRunningAnything)
{
    const ExternalParameterTable table = exampleTable();
    const auto combinations = listCombinations(table);
    ASSERT_EQ(combinations.size(), 6U);
    EXPECT_EQ(combinations[3].cell(1, Column::Working), "1");
    EXPECT_EQ(combinations[3].cell(3, Column::Working), "20");
    EXPECT_EQ(combinations[3].cell(3, Column::TestValue), "8"); // the working value, exchanged
}

// A moving-average crossover in C++ over a fixed series: the row's numbers depend on both
// parameters. The runner keeps a run counter, which must not leak into the results.
class CrossoverRunner final : public CombinationRunner {
public:
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        ++m_runs;
        // Row 1 is the fast period and row 2 the slow one. Both cells must hold numbers, because
        // the parse results are dereferenced directly.
        const int fast = static_cast<int>(*parseReal(table.cell(1, Column::Working)));
        const int slow = static_cast<int>(*parseReal(table.cell(2, Column::Working)));
        std::vector<double> prices;
        // Computed from the index alone, so two runs with the same periods see identical prices on
        // whichever thread they execute.
        for (int i = 0; i < 2000; ++i)
            prices.push_back(1.3 + 0.01 * std::sin(i / 17.0) + 0.004 * std::sin(i / 3.1));
        // Mean of the length prices ending at end, inclusive. The caller must keep end - length +
        // 1 at 0 or above, since the index is not checked.
        auto average = [&](int end, int length) {
            double sum = 0;
            for (int k = end - length + 1; k <= end; ++k)
                sum += prices[static_cast<std::size_t>(k)];
            return sum / length;
        };
        int position = 0;
        int deals = 0;
        double entry = 0;
        double profit = 0;
        // Starting at slow puts the first slow window at prices 1..slow. The fast window is
        // shorter in the grid used here, so it fits too.
        for (int i = slow; i < static_cast<int>(prices.size()); ++i) {
            // The position is long or short from the first step on, and equal averages count as
            // short.
            const int wanted = average(i, fast) > average(i, slow) ? 1 : -1;
            if (wanted != position) {
                // Position 0 occurs just at the first entry, which closes nothing. A position
                // still open after the last price is not counted as a deal.
                if (position != 0) {
                    // The sign of the position turns a falling price into a gain for a short: -1 *
                    // (1.2950 - 1.3000) * 10000 = 50.
                    profit += position * (prices[static_cast<std::size_t>(i)] - entry) * 10000;
                    ++deals;
                }
                position = wanted;
                entry = prices[static_cast<std::size_t>(i)];
            }
        }
        if (deals == 0 || (fast + slow) % 5 == 0)
            return std::nullopt; // some combinations are not dropped
        // Three cells are filled: the parameters in 0, the deals in 7 and the profit in 10, which
        // the journal's status compares.
        JournalRow row;
        row[0] = table.journalText(true);
        row[7] = std::to_string(deals);
        row[10] = formatFloat("0.##", profit);
        return row;
    }

private:
    int m_runs = 0;
};

// Best row: the largest profit, the first one on a tie.
class SimpleJournal final : public OptimizationJournal {
public:
    void clear() override { rows.clear(); }
    void addRow(const JournalRow& row) override { rows.push_back(row); }
    // Gives an empty text for an empty journal. The pointer to the best row stays valid because
    // nothing is added during the loop.
    std::string status() const override
    {
        const JournalRow* best = nullptr;
        for (const auto& row : rows)
            if (!best || *parseReal(row[10]) > *parseReal((*best)[10]))
                best = &row;
        return best ? "ЧП: " + (*best)[10] + "$ >> " + (*best)[0] : "";
    }
    bool hasRows() const override { return !rows.empty(); }
    // Writes out all cells of all rows, empty ones included, so comparing two texts checks order,
    // count and content together.
    std::string text() const
    {
        std::ostringstream out;
        for (const auto& row : rows) {
            for (const auto& cell : row)
                out << cell << '\t';
            out << "\r\n";
        }
        return out.str();
    }
    std::vector<JournalRow> rows;
};

// Fast takes 2..11 by 1 and Slow 12..30 by 2, ten values each. The largest fast period is below
// the smallest slow one, so the runner's windows stay within the prices.
ExternalParameterTable crossoverGrid()
{
    ExternalParameterTable table;
    table.setParameters({ row("Fast", "5", "1", "2", "11", "1", "2"), row("Slow", "20", "1", "12", "30", "2", "12") });
    return table;
}

TEST(ParallelOptimizer, JournalLogAndTableAreThoseOfTheSequentialSearch)
{
    auto makeRunner = [] { return std::make_unique<CrossoverRunner>(); };
    ExternalParameterTable sequentialTable = crossoverGrid();
    SimpleJournal sequentialJournal;
    TradeLog sequentialLog;
    const auto sequential
        = optimizeInParallel(sequentialTable, sequentialJournal, sequentialLog, makeRunner, ParallelOptions { 1, false });
    ASSERT_EQ(sequential.runs, 100); // 10 x 10
    // Guards against an empty comparison. For each Slow value two of the ten Fast values make the
    // sum divisible by 5, so at most 80 of the 100 runs can give a row.
    ASSERT_GT(sequentialJournal.rows.size(), 50U);

    // Workers may finish out of order, and 7 does not divide 100, so the work cannot be split
    // evenly. The output must show neither.
    for (int jobs : { 2, 7 }) {
        ExternalParameterTable table = crossoverGrid();
        SimpleJournal journal;
        TradeLog log;
        const auto parallel = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false });
        EXPECT_EQ(parallel.word, sequential.word);
        EXPECT_EQ(parallel.runs, sequential.runs);
        EXPECT_EQ(journal.text(), sequentialJournal.text()) << jobs << " jobs";
        EXPECT_EQ(journal.status(), sequentialJournal.status());
        EXPECT_EQ(log.shownLines(), sequentialLog.shownLines());
        EXPECT_EQ(table, sequentialTable);
    }
    EXPECT_EQ(sequentialLog.shownLines().front(), "Оптимизация внешних параметров ТС... завершена.");
}

} // namespace
} // namespace kestrelon::core

namespace kestrelon::core {
namespace {

// A cheap runner: the row holds the combination and a figure computed from it.
class ArithmeticRunner final : public CombinationRunner {
public:
    // The code compared with failAt is a * 100 + b, which is not negative for the grids used here,
    // so the default -1 means that no run fails. For b below 100 the code names one combination.
    explicit ArithmeticRunner(int failAt = -1) : m_failAt(failAt) { }
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        const int a = static_cast<int>(*parseReal(table.cell(1, ParameterColumn::Working)));
        const int b = static_cast<int>(*parseReal(table.cell(2, ParameterColumn::Working)));
        if (a * 100 + b == m_failAt)
            throw std::runtime_error("run failed at " + std::to_string(m_failAt));
        // A combination such as A=3, B=4 gives no row but still counts as a run, so the number of
        // rows is smaller than the number of runs.
        if ((a + b) % 7 == 0)
            return std::nullopt;
        JournalRow row;
        row[0] = table.journalText(true);
        // For A=10, B=20 this is (370 + 220) % 101 = 85. With 101 possible figures for 3000
        // combinations ties are certain, so the status also depends on the row order.
        row[10] = std::to_string((a * 37 + b * 11) % 101);
        return row;
    }

private:
    int m_failAt;
};

ExternalParameterTable largeGrid()
{
    ExternalParameterTable table;
    table.setParameters({ { "A", "", "0", "1", "1", "60", "1", "1" }, { "B", "", "0", "1", "1", "50", "1", "1" } });
    return table;
}

// With 5 workers the window is 5 * 32 = 160 rows, so it has to be emptied and refilled many times.
// Losing, doubling or swapping a row at any of these steps would change the journal text.
TEST(ParallelOptimizer, LargeGridsPassThroughABoundedWindowInOrder)
{
    ExternalParameterTable sequentialTable = largeGrid();
    SimpleJournal sequential;
    TradeLog sequentialLog;
    auto makeRunner = [] { return std::make_unique<ArithmeticRunner>(); };
    const auto expected
        = optimizeInParallel(sequentialTable, sequential, sequentialLog, makeRunner, ParallelOptions { 1, false });
    ASSERT_EQ(expected.runs, 3000); // 60 x 50, far more than the window of 32 rows per worker
    ExternalParameterTable table = largeGrid();
    SimpleJournal journal;
    TradeLog log;
    const auto result = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { 5, false });
    EXPECT_EQ(result.runs, expected.runs);
    EXPECT_EQ(journal.text(), sequential.text());
    EXPECT_EQ(journal.status(), sequential.status());
    EXPECT_EQ(table, sequentialTable);
}

// Runs beyond the failing one may already be finished on other workers. Their rows must not reach
// the journal, so the result is the same for one job and for four.
TEST(ParallelOptimizer, AFailingRunEndsTheSearchWithItsErrorAndKeepsTheRunsBeforeIt)
{
    // The rows the search drops before it reaches A=10, B=20 (combination 1150).
    ExternalParameterTable expectedTable = largeGrid();
    SimpleJournal expected;
    TradeLog expectedLog;
    auto counting = [] { return std::make_unique<ArithmeticRunner>(); };
    std::atomic<bool> never { false };
    std::size_t rowsBefore = 0;
    {
        const auto all
            = optimizeInParallel(expectedTable, expected, expectedLog, counting, ParallelOptions { 1, false, &never });
        ASSERT_EQ(all.runs, 3000);
        // Counts rows, not runs, since combinations with a sum divisible by 7 leave none. The sum
        // 30 is not divisible by 7, so the row looked for exists and ends the loop.
        for (const JournalRow& row : expected.rows) {
            if (row[0] == "A=10; B=20")
                break;
            ++rowsBefore;
        }
    }
    for (int jobs : { 1, 4 }) {
        ExternalParameterTable table = largeGrid();
        SimpleJournal journal;
        TradeLog log;
        auto makeRunner = [] { return std::make_unique<ArithmeticRunner>(1020); }; // A=10, B=20
        const auto result = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false });
        ASSERT_TRUE(result.error.has_value()) << jobs << " jobs";
        EXPECT_EQ(result.error->message, "run failed at 1020");
        // B=20 is the 20th value, so 19 * 60 + 9 = 1149 runs come before the failing one, which is
        // itself not counted.
        EXPECT_EQ(result.runs, 1149);
        EXPECT_EQ(result.word, "прервана");
        // Must be fatal: std::equal below takes its length from the first range and would read
        // past the expected rows if the journal were longer.
        ASSERT_EQ(journal.rows.size(), rowsBefore) << jobs << " jobs";
        EXPECT_TRUE(std::equal(journal.rows.begin(), journal.rows.end(), expected.rows.begin()));
        // the next search resumes at the failed combination
        EXPECT_EQ(table.cell(1, ParameterColumn::TestValue), "10");
        EXPECT_EQ(table.cell(2, ParameterColumn::TestValue), "20");
    }
}

struct StepCase {
    const char* name;
    const char* min;
    const char* max;
    const char* step;
};
// Three ways in which a step fails to lead from minimum to maximum: it points away, it vanishes
// when added to 1, or it works at 0 but vanishes when added to 1e300. The last one shows that
// testing the step at the minimum alone is not enough.
const StepCase kBadSteps[] = {
    { "negative", "1", "5", "-1" },
    { "too_small_to_advance", "1", "5", "1e-300" },
    { "too_small_at_the_maximum", "0", "1e300", "1" },
};
class BadStep : public ::testing::TestWithParam<StepCase> { };
// The refusal has to come before the first combination, because a step that does not advance would
// repeat the same value without end.
TEST_P(BadStep, IsRefusedNamingTheParameterBeforeAnyRun)
{
    for (int jobs : { 1, 3 }) {
        ExternalParameterTable table;
        table.setParameters({ row("Period", "3", "1", GetParam().min, GetParam().max, GetParam().step, GetParam().min) });
        const ExternalParameterTable before = table;
        SimpleJournal journal;
        TradeLog log;
        auto makeRunner = [] { return std::make_unique<ArithmeticRunner>(); };
        const auto result = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false });
        ASSERT_TRUE(result.error.has_value());
        // The message quotes the step as it was typed, so "1e-300" must not be reformatted on the
        // way.
        EXPECT_EQ(result.error->message,
                  "\"" + std::string(GetParam().step) + "\" не является допустимым шагом (параметр Period, \"шаг\")");
        EXPECT_EQ(result.runs, 0);
        EXPECT_EQ(table, before); // nothing written back
    }
}
INSTANTIATE_TEST_SUITE_P(Steps, BadStep, ::testing::ValuesIn(kBadSteps),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace kestrelon::core

namespace kestrelon::core {
namespace {

// Stops the search from outside while its third combination runs.
class StoppingRunner final : public CombinationRunner {
public:
    explicit StoppingRunner(std::atomic<bool>& stop) : m_stop(stop) { }
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        // Works with one job, where the same runner is used for successive combinations and its
        // own counter reaches 3. The run then goes on and returns its row.
        if (++m_runs == 3)
            m_stop.store(true);
        JournalRow row;
        row[0] = table.journalText(true);
        return row;
    }

private:
    std::atomic<bool>& m_stop;
    int m_runs = 0;
};

// The third combination is A=3, B=1. The flag is seen after that run has finished, so three runs
// and three rows remain and the table stands at 3.
TEST(ParallelOptimizer, StopRequestEndsTheSearchAsTheStopButtonDoes)
{
    std::atomic<bool> stop { false };
    ExternalParameterTable table = largeGrid();
    SimpleJournal journal;
    TradeLog log;
    auto stopping = [&] { return std::make_unique<StoppingRunner>(stop); };
    const auto result = optimizeInParallel(table, journal, log, stopping, ParallelOptions { 1, false, &stop });
    EXPECT_EQ(result.word, "прервана");
    EXPECT_EQ(result.runs, 3);
    // The headless search notices the stop between combinations: the third run completed and is
    // kept (a run that is interrupted is not, see below).
    EXPECT_EQ(journal.rows.size(), 3U);
    EXPECT_EQ(table.cell(1, ParameterColumn::TestValue), "3");

    // Stopped before it starts, a parallel search runs nothing and releases its workers.
    ExternalParameterTable untouched = largeGrid();
    SimpleJournal empty;
    TradeLog emptyLog;
    auto makeRunner = [] { return std::make_unique<ArithmeticRunner>(); };
    // The flag is still set from the search above. With no run started the closing word is the one
    // for a search that never began, not the one for an interrupted search.
    const auto none = optimizeInParallel(untouched, empty, emptyLog, makeRunner, ParallelOptions { 4, false, &stop });
    EXPECT_EQ(none.word, "не задана");
    EXPECT_EQ(none.runs, 0);
    EXPECT_TRUE(empty.rows.empty());
}

} // namespace
} // namespace kestrelon::core

namespace kestrelon::core {
namespace {

// Runs like ArithmeticRunner; from its n-th run on the stop is set and the runs are interrupted.
class InterruptedRunner final : public CombinationRunner {
public:
    // The flag and the counter belong to the test and must outlive the runner. All runners of a
    // search share them, so stopAt is a total over the workers.
    InterruptedRunner(std::atomic<bool>& stop, std::atomic<int>& runs, int stopAt)
        : m_stop(stop), m_runs(runs), m_stopAt(stopAt)
    {
    }
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        // Each increment yields a different number, so with stopAt 200 exactly 199 runs can
        // complete. The comparison is >= because other workers may still start runs after the
        // stop, and those must be interrupted too.
        if (++m_runs >= m_stopAt) {
            m_stop.store(true);
            throw CombinationStopped {};
        }
        // Completed runs give the same rows as the plain runner, which makes the journal
        // comparable with the reference.
        return m_arithmetic.run(table);
    }

private:
    std::atomic<bool>& m_stop;
    std::atomic<int>& m_runs;
    int m_stopAt;
    ArithmeticRunner m_arithmetic;
};

// An interrupted run leaves a gap in the sequence. Completed runs behind that gap must be
// discarded, so the journal is a prefix of the sequential one.
TEST(ParallelOptimizer, AStoppedParallelSearchKeepsTheCompletedRunsInOrder)
{
    ExternalParameterTable sequentialTable = largeGrid();
    SimpleJournal sequential;
    TradeLog sequentialLog;
    auto plain = [] { return std::make_unique<ArithmeticRunner>(); };
    optimizeInParallel(sequentialTable, sequential, sequentialLog, plain, ParallelOptions { 1, false });

    for (int jobs : { 1, 4 }) {
        std::atomic<bool> stop { false };
        std::atomic<int> runs { 0 };
        ExternalParameterTable table = largeGrid();
        SimpleJournal journal;
        TradeLog log;
        auto makeRunner = [&] { return std::make_unique<InterruptedRunner>(stop, runs, 200); };
        const auto result = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false, &stop });
        EXPECT_EQ(result.word, "прервана");
        EXPECT_FALSE(result.error.has_value());
        EXPECT_GE(result.runs, jobs == 1 ? 200 : 1);
        // At most 199 runs complete, so the first 200 combinations cannot all be done: the kept
        // sequence is at most 199 runs plus the interrupted one. With four workers the gap may
        // come earlier, hence the weak lower bound of 1.
        EXPECT_LE(result.runs, 200);
        // Keeps std::equal below from reading past the end of the sequential rows.
        ASSERT_LE(journal.rows.size(), sequential.rows.size());
        EXPECT_TRUE(std::equal(journal.rows.begin(), journal.rows.end(), sequential.rows.begin())) << jobs << " jobs";
        if (jobs == 1) {
            EXPECT_EQ(result.runs, 200); // the interrupted run counts, its row is not dropped
        }
    }
}

TEST(ParallelOptimizer, AnEnormousGridIsMadeOnDemandAndStopsAtOnce)
{
    // 10^15 combinations: listing them first would never end.
    ExternalParameterTable table;
    // The second row has just the values 0 and 1, while the first alone is too long to be listed
    // or stored. The search can return at all only if it makes combinations as workers ask for
    // them.
    table.setParameters({ { "A", "", "0", "1", "0", "1e15", "1", "0" }, { "B", "", "0", "0", "0", "1", "1", "0" } });
    for (int jobs : { 1, 6 }) {
        std::atomic<bool> stop { false };
        std::atomic<int> runs { 0 };
        // A fresh copy for each job count, because a stopped search leaves its position in the
        // table and the next one would start from there.
        ExternalParameterTable grid = table;
        SimpleJournal journal;
        TradeLog log;
        auto makeRunner = [&] { return std::make_unique<InterruptedRunner>(stop, runs, 500); };
        const auto result = optimizeInParallel(grid, journal, log, makeRunner, ParallelOptions { jobs, false, &stop });
        EXPECT_EQ(result.word, "прервана");
        // The 500th run sets the flag, so 499 completed runs plus the interrupted one are the most
        // that can count.
        EXPECT_LE(result.runs, 500);
        EXPECT_GE(result.runs, 1);
    }
}

} // namespace
} // namespace kestrelon::core
