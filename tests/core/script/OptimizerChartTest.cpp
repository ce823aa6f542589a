// The optimisation of a workbench's current chart, with a crossover system written in C++.

#include "core/common/OleDate.h"
#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ChartOptimization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrelon::core {
namespace {

using Column = ParameterColumn;

// Long while the fast average is above the slow one, short otherwise; a cross closes, the next
// candle opens. `carried` is state kept from run to run (as a script's globals are) that changes
// the lot; only a fresh compilation resets it.
class CrossoverSystem final : public TradingSystem {
public:
    // Called with the candle number before the system decides anything, so a test can step in at a
    // chosen point of a run. When left empty it is skipped.
    std::function<void(int num)> onCandle;
    int carried = 0;
    int compilations = 0;

    int lineCount() const override { return 10; }
    const CompileError* compileError() const override { return nullptr; }
    // Must come before run, which works only on the values copied here. Parameters are matched by
    // name, so their order does not matter and others, such as Note, are ignored.
    void writeVariables(const ScriptVariables& variables, const LayersArray&) override
    {
        m_num = variables.num;
        m_openLot = variables.openLot;
        m_setLot = variables.setLot;
        for (const auto& parameter : variables.parameters) {
            if (parameter.name == "Fast")
                m_fast = static_cast<int>(parameter.value);
            if (parameter.name == "Slow")
                m_slow = static_cast<int>(parameter.value);
        }
    }
    Result<void> run(Dealer& dealer) override
    {
        if (onCandle)
            onCandle(m_num);
        ++carried;
        // Waits until the slow window is filled. With a slow length of 10 the first decision falls
        // on candle 12, whose window covers candles 3 to 12. Until then the lot stays as it was
        // received.
        if (m_num <= m_slow + 1)
            return {};
        const Chart& chart = dealer.chart();
        // Mean close of the given number of candles, ending with the current one. The length must
        // be at least 1.
        auto average = [&](int length) {
            double sum = 0;
            for (int k = m_num - length + 1; k <= m_num; ++k)
                sum += chart.candle(k).close;
            return sum / length;
        };
        // Equal averages count as short. The larger lot exposes state left over from an earlier
        // run: with 600 candles a single run never gets past 1000 calls, but a second one without
        // a reset would do so at its candle 401.
        const std::int64_t wanted = (average(m_fast) > average(m_slow) ? 1 : -1) * (carried > 1000 ? 2000 : 1000);
        // A flat system opens the wanted lot. A position on the wrong side is first closed with
        // its exact opposite: long 1000 gives a lot of -1000, and the short is opened once the
        // position reads 0. Using the open lot rather than the wanted one matters because the two
        // sizes may differ.
        if (m_openLot == 0)
            m_setLot = wanted;
        else if ((m_openLot > 0) != (wanted > 0))
            m_setLot = -m_openLot;
        return {};
    }
    Result<bool> readTerminate() override { return false; }
    Result<void> readLayers(LayersArray&) override { return {}; }
    Result<double> readCandleColor() override { return -1.0; }
    Result<std::int64_t> readSetLot() override { return m_setLot; }

private:
    int m_num = 0;
    std::int64_t m_openLot = 0;
    std::int64_t m_setLot = 0;
    // The lengths start at 1 so that the averages never divide by zero, even if a parameter is not
    // supplied.
    int m_fast = 1;
    int m_slow = 1;
};

ParameterRow row(std::string name, std::string working, std::string test, std::string min, std::string max,
                 std::string step, std::string testValue)
{
    return { std::move(name),    "",
             std::move(working), std::move(test),
             std::move(min),     std::move(max),
             std::move(step),    std::move(testValue) };
}

// A complete workbench with one chart, a synthetic series and the crossover system. The driver is
// built from the workbench and so must be declared after it. The system pointer does not own
// anything: the chart's trading object does.
struct OptimizedChart {
    Workbench bench;
    RunDriver driver { bench };
    StatisticsJournal journal;
    CrossoverSystem* system = nullptr;
    Chart* chart = nullptr;
    ExternalParameterTable table;

    OptimizedChart()
    {
        bench.hooks.run = &driver;
        bench.startupComplete = true;
        chart = &bench.createChart();
        bench.makeCurrent(*chart);
        chart->currency = "EUR/USD";
        chart->period = "1 час";
        chart->historyPeriod = "1 час";
        // Element 0 is a filler because candles are numbered from 1; the loop adds candles 1 to
        // 600.
        std::vector<TCandleRec> series(1);
        const double start = *encodeDate(2021, 1, 4);
        for (int i = 0; i < 600; ++i) {
            TCandleRec candle;
            // Integer division yields the day and the remainder the hour as a fraction of a day: i
            // = 25 gives the second day at 1/24, one o'clock.
            candle.date = start + i / 24;
            candle.time = (i % 24) / 24.0;
            // Two sine waves of different length make the averages cross again and again, and
            // identically in every test.
            candle.close = 1.2 + 0.01 * std::sin(i / 9.0) + 0.003 * std::sin(i / 2.3);
            candle.open = candle.close - 0.0005;
            candle.high = candle.close + 0.001;
            candle.low = candle.open - 0.001;
            candle.candleColor = -1;
            series.push_back(candle);
        }
        chart->setSeries(std::move(series));
        auto owned = std::make_unique<CrossoverSystem>();
        // The plain pointer is taken before ownership moves to the chart, so the tests can still
        // reach the counters.
        system = owned.get();
        chart->trading.system = std::move(owned);
        // The tests count one row per combination, so losing runs must be kept as well.
        journal.setProfitOnly(false);
        // Fast takes 2, 3, 4 and Slow takes 10, 12, 14, which makes 9 combinations. Note sits
        // between them with no part in the search and no numeric value, to show that it is passed
        // over.
        table.setParameters({ row("Fast", "5", "1", "2", "4", "1", "2"), row("Note", "x", "0", "0", "0", "0", "0"),
                              row("Slow", "20", "1", "10", "14", "2", "10") });
    }

    // Stands in for compiling the script afresh: it clears the carried state, counts the call and
    // reports success. The hook captures this object, which must therefore outlive the
    // optimisation that uses it.
    ChartOptimizationHooks freshHooks()
    {
        ChartOptimizationHooks fresh;
        fresh.recompile = [this](Chart&) {
            system->carried = 0;
            ++system->compilations;
            return true;
        };
        return fresh;
    }
};

TEST(ChartOptimization, EveryCombinationBecomesAJournalRowInOdometerOrder)
{
    OptimizedChart bench;
    ChartOptimization optimization(bench.bench, bench.driver, bench.journal, bench.freshHooks());
    const OptimizationResult result = optimization.run(bench.table);
    EXPECT_EQ(result.word, "завершена");
    EXPECT_EQ(result.runs, 9);
    EXPECT_EQ(bench.system->compilations, 9);
    ASSERT_EQ(bench.journal.rowCount(), 9);
    // The first parameter turns fastest, like the last wheel of an odometer: rows 1 to 3 run Fast
    // through 2, 3, 4 with Slow at 10, and row 4 starts again at 2 with Slow at 12. Note does not
    // appear, as it takes no part.
    EXPECT_EQ(bench.journal.row(1)[0], "Fast=2; Slow=10");
    EXPECT_EQ(bench.journal.row(2)[0], "Fast=3; Slow=10");
    EXPECT_EQ(bench.journal.row(4)[0], "Fast=2; Slow=12");
    EXPECT_EQ(bench.journal.row(9)[0], "Fast=4; Slow=14");
    EXPECT_EQ(bench.journal.row(1)[1], "EUR/USD");
    EXPECT_FALSE(bench.chart->optimising);
    EXPECT_TRUE(bench.chart->tsModified);
    // The search leaves the working value alone and ends with the test value back at its minimum.
    EXPECT_EQ(bench.table.cell(1, Column::Working), "5");
    EXPECT_EQ(bench.table.cell(1, Column::TestValue), "2");
    // Afterwards the script sees the working values and the journal all parameters again.
    EXPECT_EQ(bench.chart->trading.parameterValues, (std::vector<double> { 5, 0, 20 }));
    EXPECT_EQ(bench.chart->trading.parametersForJournal(false), "Fast=5; Note=x; Slow=20");
    const auto lines = bench.chart->log.shownLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Оптимизация внешних параметров ТС... завершена.");
    EXPECT_EQ(bench.chart->log.entries().front().colour, kLogBlue);
    EXPECT_EQ(lines.back(), "Промежуточные результаты находятся в журнале статистики ТС.");
}

TEST(ChartOptimization, ARowIsReproducedByASingleRunWithItsParameters)
{
    OptimizedChart searched;
    ChartOptimization optimization(searched.bench, searched.driver, searched.journal, searched.freshHooks());
    optimization.run(searched.table);
    // Rows 4 to 6 have Slow at 12, so row 6 is the last of them. It comes after five other runs,
    // which gives leftover state a chance to show.
    const JournalRow expected = searched.journal.row(6); // Fast=4; Slow=12

    OptimizedChart single;
    // Equal minimum and maximum leave a single combination. It runs in a workbench of its own, so
    // nothing from the search can reach it.
    single.table.setParameters({ row("Fast", "4", "1", "4", "4", "1", "4"), row("Slow", "12", "1", "12", "12", "1", "12") });
    ChartOptimization one(single.bench, single.driver, single.journal, single.freshHooks());
    one.run(single.table);
    ASSERT_EQ(single.journal.rowCount(), 1);
    // The whole row is compared, so any influence of the five earlier combinations on any figure
    // would fail here.
    EXPECT_EQ(single.journal.row(1), expected);
}

TEST(ChartOptimization, StopDuringARunEndsTheSearchWithoutDroppingThatRun)
{
    OptimizedChart bench;
    ChartOptimization optimization(bench.bench, bench.driver, bench.journal, bench.freshHooks());
    // Counts the runs that have reached candle 300. The comparison with 3 is evaluated only on
    // that candle, so the stop comes once, inside the third run.
    int candle300 = 0;
    bench.system->onCandle = [&](int num) {
        if (num == 300 && ++candle300 == 3) // the third combination, halfway through
            optimization.stop();
    };
    const OptimizationResult result = optimization.run(bench.table);
    EXPECT_EQ(result.word, "прервана");
    // The interrupted run is counted as started, but the journal below holds only the two that
    // finished.
    EXPECT_EQ(result.runs, 3);
    EXPECT_EQ(bench.journal.rowCount(), 2);
    EXPECT_FALSE(bench.bench.loopRunning);
    // After an interruption the test value is not set back to the minimum, unlike after a
    // completed search, where it ends at 2.
    EXPECT_EQ(bench.table.cell(1, Column::TestValue), "4"); // the interrupted combination
    EXPECT_EQ(bench.chart->log.shownLines().front(), "Оптимизация внешних параметров ТС... прервана.");
}

TEST(ChartOptimization, TheStopActionDuringARunKeepsOnlyTheFinishedCombinations)
{
    // F4 (acStop) in the middle of the third combination: the two finished runs stay in the
    // journal, the interrupted one is not dropped as if it had run to the end, the search ends.
    OptimizedChart bench;
    ChartOptimization optimization(bench.bench, bench.driver, bench.journal, bench.freshHooks());
    int candle300 = 0;
    bench.system->onCandle = [&](int num) {
        // The stop goes to the driver and not to the optimisation, which has to notice by itself
        // that the run did not finish and must not go on with the fourth combination.
        if (num == 300 && ++candle300 == 3)
            bench.driver.stop();
    };
    const OptimizationResult result = optimization.run(bench.table);
    EXPECT_EQ(result.word, "прервана");
    EXPECT_EQ(result.runs, 3);
    ASSERT_EQ(bench.journal.rowCount(), 2);
    EXPECT_EQ(bench.journal.row(2)[0], "Fast=3; Slow=10");
    EXPECT_FALSE(bench.chart->optimising);
    EXPECT_EQ(bench.table.cell(1, Column::TestValue), "4");
    EXPECT_EQ(bench.chart->log.shownLines().front(), "Оптимизация внешних параметров ТС... прервана.");
}

TEST(ChartOptimization, AutoClearEmptiesTheJournalFirst)
{
    OptimizedChart bench;
    bench.journal.setAutoClearLog(true);
    // The currency differs from the chart's, so this row could not be mistaken for one of the new
    // ones.
    JournalRow old {};
    old[1] = "GBP/USD";
    old[7] = "1";
    old[14] = "5";
    bench.journal.addRow(old);
    ChartOptimization optimization(bench.bench, bench.driver, bench.journal, bench.freshHooks());
    optimization.run(bench.table);
    // Nine rows and not ten show that the old row is gone. They also show that clearing happens
    // once, before the search, and not before each combination.
    EXPECT_EQ(bench.journal.rowCount(), 9);
    EXPECT_EQ(bench.journal.row(1)[1], "EUR/USD");
}

} // namespace
} // namespace kestrelon::core
