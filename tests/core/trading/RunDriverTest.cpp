// The run driver over the fixture history: stepping, loops, stop, go-to, next position, and the
// action flags.

#include "RunSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace kestrelon::core {
namespace {

using testing::RunBench;
using testing::SystemOutputs;

// Records every candle the trading system ran on, with the single-course flag it saw.
struct Recorder {
    std::vector<std::pair<int, bool>> runs;
    // Keeps order and repeats, so a candle that was run twice shows up twice in the comparison.
    std::vector<int> nums() const
    {
        std::vector<int> out;
        for (const auto& run : runs)
            out.push_back(run.first);
        return out;
    }
};

// Ties a bench to a trading system that notes the candle before it trades. A test drives
// bench.driver, the driver calls the system back for the candles it processes, and the test then
// compares the recorder with the chart, its log and the counters of the view.
class RunDriverTest : public ::testing::Test {
protected:
    // Trades like the reference system: long on 1, a stop on 2 that closes on 4, short on 6,
    // reversal on 8, close on 11.
    static void trade(Dealer& dealer, const ScriptVariables& v, SystemOutputs& out)
    {
        // The lot on 8 is twice the short of 6: 10000 closes it and 10000 opens a long. On 11 the
        // negated open lot closes whatever is held.
        if (v.num == 1 || v.num == 6 || v.num == 8 || v.num == 11)
            out.setLot = v.num == 1 ? 10000 : v.num == 6 ? -10000 : v.num == 8 ? 20000 : -v.openLot;
        // Needs the long from candle 1, whose opening rate is the base of the order. The result is
        // dropped on purpose, since the tests judge the order by the close it causes on candle 4.
        if (v.num == 2)
            (void)dealer.orders().setOrder(v.openRate, -10000, -50);
    }
    // Even without the loop, loading processes candle 1. Tests that count runs from zero therefore
    // clear the recorder after this call.
    Chart& open(bool loopAfterLoad) { return bench.open(testing::fixturePath("EURUSD_D_fixture.txt"), loopAfterLoad); }

    // Declared before bench, so it is built earlier and destroyed later than the callback that
    // writes to it.
    Recorder recorder;
    RunBench bench { [this](Dealer& dealer, const ScriptVariables& v, SystemOutputs& out, LayersArray&) {
        recorder.runs.emplace_back(v.num, v.singleCourse);
        trade(dealer, v, out);
    } };
};

TEST_F(RunDriverTest, LoaderRunsTheLoopToTheEnd)
{
    Chart& chart = open(true);
    // Candle 1 stands here once. A Loop started by hand after a load restarts the history and runs
    // it a second time, as the stop test below shows.
    EXPECT_EQ(recorder.nums(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ(chart.num, 12);
    EXPECT_EQ(chart.log.shownLines().back(), "> Достигнут конец истории.");
    // the load's own lines were kept (no ClearAll while the loader runs the loop)
    EXPECT_EQ(chart.log.shownLines().front(), "> - Настройки загружены.");
    EXPECT_EQ(bench.view.messagePasses, 12); // one pass per candle, and a last one that sees the stop
    // the prefix is handed over lazily during the loop, and stands on the last candle afterwards
    EXPECT_EQ(bench.workbench.logPrefix.text(), "18.11.2025 00:00:00 ");
    EXPECT_FALSE(bench.workbench.desk.pendingPrefix.pending);
}

TEST_F(RunDriverTest, StepToCandleClampsToTheRange)
{
    // Clears away the load's own run of candle 1, which would otherwise lead the list.
    Chart& chart = open(false);
    recorder.runs.clear();
    bench.driver.stepToCandle(0);
    bench.driver.stepToCandle(chart.cnt() + 5);
    // The lower bound is a profile text that takes effect at the next step: with "3" a request for
    // candle 1 lands on 3. Before that, 0 went to 1 and 17 went to 12.
    chart.profile.minCandle = "3";
    bench.driver.stepToCandle(1);
    EXPECT_EQ(recorder.nums(), (std::vector<int> { 1, 12, 3 }));
    EXPECT_EQ(bench.workbench.logPrefix.text(), "05.11.2025 00:00:00 ");
}

TEST_F(RunDriverTest, LoopFromFirstRestartsAtTheEnd)
{
    // The load has already run to candle 12, so the next Loop has nothing ahead of it and must
    // start over.
    Chart& chart = open(true);
    recorder.runs.clear();
    bench.driver.runLoop(LoopKind::Loop);
    EXPECT_EQ(recorder.runs.size(), 12U);
    EXPECT_EQ(recorder.runs.front().first, 1);
    // ClearAll emptied the log before the restart
    EXPECT_EQ(chart.log.shownLines().front(), "> Переход к началу истории.");
    EXPECT_EQ(chart.trading.statistics.tradeCount, 2);
}

TEST_F(RunDriverTest, LoopWithoutLoopFromFirstGoesOnFromTheCurrentCandle)
{
    Chart& chart = open(false);
    // With this off the loop carries on after candle 1, which the load has processed, so no candle
    // is run twice and nothing is cleared.
    chart.profile.loopFromFirst = false;
    bench.driver.runLoop(LoopKind::Loop);
    EXPECT_EQ(recorder.nums(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    const ActionStates states = updateActions(actionInputs(bench.workbench, false));
    // No candle is left and a restart is ruled out, so a loop would have nothing to do. Going to
    // the first candle stays possible.
    EXPECT_FALSE(states.loop); // at the end with LoopFromFirst off
    EXPECT_FALSE(states.next);
    EXPECT_TRUE(states.first);
}

TEST_F(RunDriverTest, ScriptOfThreeLinesJumpsToTheEnd)
{
    bench.hooks.lines = 3;
    Chart& chart = open(false);
    recorder.runs.clear();
    bench.driver.runLoop(LoopKind::Loop);
    EXPECT_TRUE(recorder.runs.empty());
    EXPECT_EQ(chart.num, chart.cnt());
    EXPECT_FALSE(bench.workbench.loopRunning);
}

TEST_F(RunDriverTest, StopEndsTheLoopAfterTheCandleInProgress)
{
    open(false);
    // The stop comes from inside a message pass, the point between candles where the loop lets the
    // outside act. The count of 5 includes the load's step, so it is reached after candle 4.
    bench.view.onMessages = [this] {
        if (recorder.runs.size() == 5)
            bench.driver.stop();
    };
    bench.driver.runLoop(LoopKind::Loop);
    // the load's step, the restart at 1, then 2..4; the stop arrives in the pass after candle 4
    EXPECT_EQ(recorder.nums(), (std::vector<int> { 1, 1, 2, 3, 4 }));
    EXPECT_FALSE(bench.workbench.loopRunning);
    bench.driver.stop(); // nothing runs: nothing happens
    EXPECT_EQ(recorder.runs.size(), 5U);
}

TEST_F(RunDriverTest, GoToCandleFastForwardsThenRunsTheTargetNormally)
{
    Chart& chart = open(true);
    recorder.runs.clear();
    const TCandleRec target = chart.candle(7);
    // Dates count in days, so 0.75 is 18 hours. That fraction is ignored, and the time of day
    // comes from the text alone.
    ASSERT_TRUE(bench.driver.goToCandle(target.date + 0.75, "00:00:00").ok()); // the date part counts
    // The flag is true during the fast-forward, the target included. Candle 7 then runs once more
    // with the flag off, so that the trading system handles it as an ordinary candle.
    const std::vector<std::pair<int, bool>> expected { { 1, true }, { 2, true }, { 3, true }, { 4, true },
                                                       { 5, true }, { 6, true }, { 7, true }, { 7, false } };
    EXPECT_EQ(recorder.runs, expected);
    // The flag must not outlive the jump, or later runs would still count as fast-forward.
    EXPECT_FALSE(bench.workbench.desk.singleCourse);
    EXPECT_FALSE(bench.workbench.loopRunning);
    const std::vector<std::string> lines = chart.log.shownLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "11.11.2025 00:00:00 > Переход к свече осуществлен..."), lines.end());
    // trading was off while fast-forwarding: nothing was traded
    EXPECT_EQ(chart.trading.statistics.tradeCount, 0);
}

TEST_F(RunDriverTest, GoToAMomentThatIsNoCandleRunsToTheEnd)
{
    Chart& chart = open(false);
    // The candles are daily and stand at midnight, so noon matches none of them. The nearest
    // candle is not taken instead; the search runs on to the last one.
    ASSERT_TRUE(bench.driver.goToCandle(chart.candle(7).date, "12:00:00").ok());
    EXPECT_EQ(chart.num, 12);
    // The last candle gets its normal run too, just as a target that was found would.
    EXPECT_EQ(recorder.runs.back(), std::make_pair(12, false));
    // A text that is no time of day comes back as a failed result.
    EXPECT_FALSE(bench.driver.goToCandle(chart.candle(7).date, "25:99").ok());
}

TEST_F(RunDriverTest, NextPositionStopsOnEveryChangeIncludingCloses)
{
    Chart& chart = open(false); // the load processed candle 1: the long is open
    std::vector<int> stops;
    for (int i = 0; i < 5; ++i) {
        // Each call continues from the candle where the one before stopped. The reversal on 8 is
        // one stop, although it closes one position and opens another.
        bench.driver.runLoop(LoopKind::NextPosition);
        stops.push_back(chart.num);
    }
    // 4: the stop closes the long; 6: short; 8: reversal; 11: close; then no change to the end
    EXPECT_EQ(stops, (std::vector<int> { 4, 6, 8, 11, 12 }));
}

TEST_F(RunDriverTest, FirstClearsAndProcessesTheFirstCandle)
{
    Chart& chart = open(true);
    recorder.runs.clear();
    bench.driver.first();
    EXPECT_EQ(recorder.nums(), (std::vector<int> { 1 }));
    EXPECT_EQ(chart.log.shownLines().front(), "> Переход к началу истории.");
    // Candle 1 opens a long, but a deal counts only once it is closed.
    EXPECT_EQ(chart.trading.statistics.tradeCount, 0);
    bench.driver.next();
    EXPECT_EQ(chart.num, 2);
}

TEST_F(RunDriverTest, VisualLoopFollowsEveryCandle)
{
    // The setting is used in two ways: compared as text it decides whether the chart follows the
    // loop, and read as a number it gives the pause.
    bench.workbench.settings.visualLoop = "00"; // greater than "0" as text, a pause of 0 ms
    open(true);
    EXPECT_EQ(bench.view.pauses, 0);
    EXPECT_GE(bench.view.positions, 11);
    bench.workbench.settings.visualLoop = "5";
    bench.driver.runLoop(LoopKind::Loop);
    // The earlier run ended on the last candle, so this loop restarts and pauses once for each of
    // the 12 candles.
    EXPECT_EQ(bench.view.pauses, 12);
}

TEST_F(RunDriverTest, SettingsInForceAtTheStartOfARunAreUsed)
{
    // Has to be set before the load, because the load already runs candle 1 and buys there. Ten
    // pips are 0.0010, so the close behind the expected 1.1530 is 1.1520.
    bench.workbench.settings.swaps[1].spread = "10";
    Chart& chart = open(false);
    // bought at the close of candle 1 plus 10 pips
    EXPECT_DOUBLE_EQ(chart.trading.position.openRate, 1.1530);
}

TEST_F(RunDriverTest, StartDepositChangeResetsEveryChart)
{
    Chart& first = open(true);
    Chart& second = open(true);
    // Opening the same file again gives a second chart, and the reference to the first has to stay
    // valid.
    ASSERT_NE(&first, &second);
    bench.workbench.desk.startAccount = "5";
    // The result tells whether the entered text had to be replaced: 5 is below the minimum of 10
    // and is rewritten, while 2500 further down is kept and gives false. Both times the accounts
    // take the new deposit.
    EXPECT_TRUE(bench.driver.startDepositChanged());
    EXPECT_EQ(bench.workbench.desk.startAccount, "10"); // Round(1000 / 100)
    for (const Chart* chart : { &first, &second }) {
        EXPECT_DOUBLE_EQ(chart->trading.account.account, 10);
        EXPECT_EQ(chart->trading.statistics.tradeCount, 0);
    }
    bench.workbench.desk.startAccount = "2500";
    EXPECT_FALSE(bench.driver.startDepositChanged());
    EXPECT_DOUBLE_EQ(first.trading.account.account, 2500);
}

TEST_F(RunDriverTest, AutoUpdate)
{
    Chart& chart = open(false);
    chart.profile.autoUpdateSeconds = "30";
    RunDriver::startAutoUpdate(chart);
    EXPECT_TRUE(chart.autoUpdateEnabled);
    // The profile holds seconds, the timer milliseconds: 30 x 1000.
    EXPECT_EQ(chart.autoUpdateIntervalMs, 30000);
    // An open editor only skips this round, and the timer stays on for the next one. A running
    // loop, tested below, switches it off.
    EXPECT_EQ(bench.driver.autoUpdateFired(chart, true), AutoUpdateOutcome::EditorOpen);
    EXPECT_TRUE(chart.autoUpdateEnabled);
    // Only the flag is set; no loop is really running.
    bench.workbench.loopRunning = true;
    EXPECT_EQ(bench.driver.autoUpdateFired(chart, false), AutoUpdateOutcome::LoopRunning);
    EXPECT_FALSE(chart.autoUpdateEnabled);
    bench.workbench.loopRunning = false;
    recorder.runs.clear();
    EXPECT_EQ(bench.driver.autoUpdateFired(chart, false), AutoUpdateOutcome::Updated);
    // A completed update switches the timer on again, although the outcome before it had turned it
    // off.
    EXPECT_TRUE(chart.autoUpdateEnabled);
    EXPECT_FALSE(recorder.runs.empty()); // the reload ran the first candle again
    chart.profile.autoUpdateSeconds = "";
    RunDriver::startAutoUpdate(chart);
    EXPECT_FALSE(chart.autoUpdateEnabled);
}

struct ActionCase {
    const char* name;
    ActionInputs in;
    bool next, loop, stop, goTo, dropStatistic, openHistory, logCopy;
};
// The inputs are filled by position, so a new field in the middle of ActionInputs would shift the
// values after it. Short rows leave the rest at their defaults. The pair 5, 12 is the current
// candle and the count; at 12 of 12 next goes off, and loop depends on the flag after the count.
const ActionCase kActionCases[] = {
    { "no_chart", { true, false }, false, false, false, false, false, true, false },
    { "before_startup", { false, false }, false, false, false, false, false, false, false },
    { "idle_in_the_middle", { true, true, false, false, 5, 12, true, true }, true, true, false, true, true, true, true },
    { "end_with_loop_from_first", { true, true, false, false, 12, 12, true, false }, false, true, false, true, false, true, true },
    { "end_without_loop_from_first", { true, true, false, false, 12, 12, false, false }, false, false, false, true, false, true, true },
    { "loop_running", { true, true, true, false, 5, 12, true, true }, false, false, true, false, false, true, false },
    { "optimising", { true, true, false, true, 5, 12, true, true }, false, false, true, false, false, false, false },
};

class UpdateActionsTest : public ::testing::TestWithParam<ActionCase> { };

TEST_P(UpdateActionsTest, EnablesByRunState)
{
    const ActionCase& c = GetParam();
    const ActionStates s = updateActions(c.in);
    EXPECT_EQ(s.next, c.next);
    // Two outputs have no column of their own: nextPos must equal next, and csvXpressAnal must
    // equal dropStatistic.
    EXPECT_EQ(s.nextPos, c.next);
    EXPECT_EQ(s.loop, c.loop);
    EXPECT_EQ(s.stop, c.stop);
    EXPECT_EQ(s.goTo, c.goTo);
    EXPECT_EQ(s.dropStatistic, c.dropStatistic);
    EXPECT_EQ(s.csvXpressAnal, c.dropStatistic);
    EXPECT_EQ(s.openHistory, c.openHistory);
    EXPECT_EQ(s.logCopy, c.logCopy);
    // Depends on the chart alone, so it stays on even while a loop or an optimisation runs.
    EXPECT_EQ(s.first, c.in.hasChart);
}
INSTANTIATE_TEST_SUITE_P(States, UpdateActionsTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateActions, StartAccountWithoutChartFollowsTheLoopOnly)
{
    // The defaults describe a state without a chart, in which the start deposit may be edited
    // unless a loop is running.
    ActionInputs in;
    in.loopRunning = true;
    EXPECT_FALSE(updateActions(in).startAccount);
    in.loopRunning = false;
    EXPECT_TRUE(updateActions(in).startAccount);
    in.hasChart = true;
    in.hasDeal = true;
    in.debugMonitorExists = true;
    EXPECT_TRUE(updateActions(in).profitGraphCopy);
    in.vertAutoCorrect = false;
    EXPECT_FALSE(updateActions(in).vertAutoCorrectChecked);
}

TEST(ChartButtons, OptimisingCurrentChart)
{
    const ChartButtonStates s = chartButtons({ true, true, false, true });
    EXPECT_FALSE(s.tradingSystem);
    EXPECT_FALSE(s.historyUpdate);
    EXPECT_FALSE(s.dropStatistic);
    EXPECT_TRUE(s.optimisationStopLinkVisible);
    EXPECT_TRUE(s.profileOptimisationStop);
    // With the first two inputs off, the buttons that were blocked above are available again.
    const ChartButtonStates other = chartButtons({ false, false, true, true });
    EXPECT_TRUE(other.tradingSystem);
    EXPECT_TRUE(other.historyUpdate);
    EXPECT_TRUE(other.dropStatistic);
}

} // namespace
} // namespace kestrelon::core

namespace kestrelon::core {
namespace {

// Settings and profile texts that are no numbers take their fields' default rules; the run goes on.
TEST(BadInput, TextsThatAreNoNumbersDoNotBreakARun)
{
    // Declared before the bench, because the callback holds a reference to it.
    int runs = 0;
    RunBench bench([&runs](Dealer&, const ScriptVariables& v, SystemOutputs& out, LayersArray&) {
        ++runs;
        if (v.num == 2)
            out.setLot = 10000;
    });
    ProgramSettings& settings = bench.workbench.settings;
    settings.marga = "abc";                      // leverage 100
    settings.marga2Depo = "";                    // 200000
    settings.marga2 = "x";                       // 20
    // The fallback shows in the deposit: a minimum lot of 5000 would need 5000 / 100 = 50, not 10.
    settings.minLot = "5000";                    // not a list item: 1000
    settings.visualLoop = "fast";                // greater than "0" as text: the chart follows; no pause
    settings.swaps[1].spread = "four";           // 4 pips
    settings.swaps[1].swapLong = "--";           // 0
    bench.workbench.desk.startAccount = "много"; // the minimum deposit
    Chart& chart = bench.open(testing::fixturePath("EURUSD_D_fixture.txt"), false);
    // The profile belongs to the chart, so these texts can only be set after the load and first
    // count in the loop below.
    chart.profile.lastCandle = "-3";
    chart.profile.minCandle = "abc"; // 1
    chart.profile.autoUpdateSeconds = "soon";
    bench.driver.runLoop(LoopKind::Loop);
    EXPECT_EQ(runs, 13); // the load's step and 1..12
    EXPECT_EQ(chart.num, 12);
    EXPECT_EQ(chart.log.shownLines().back(), "> Достигнут конец истории.");
    // the account is the minimum deposit Round(1000 / 100) = 10, which carries 1000 (leverage 100);
    // bought at the close of candle 2 + 4 pips, called at 1.1554 - 10 / (1000 / 10000) pips = 1.1454
    const std::vector<std::string> lines = chart.log.shownLines();
    // The system asks for 10000, but 10 dollars x leverage 100 carry only 1000.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "04.11.2025 00:00:00 ОТКРЫТИЕ 1000 EUR/USD 1.1554"), lines.end());
    // A lot of 1000 is worth 0.1 dollars a pip, so 100 pips use up the whole account of 10.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "07.11.2025 00:00:00 ИСПОЛНЕН MARGIN CALL ЗАКРЫТИЕ -1000 EUR/USD 1.1454 Итог = -10$ (-100п.)"),
              lines.end());
    // The highest balance is the deposit itself, as the only deal loses it.
    EXPECT_DOUBLE_EQ(chart.trading.statistics.maxAccount, 10);
    EXPECT_EQ(bench.view.pauses, 0);
    RunDriver::startAutoUpdate(chart);
    EXPECT_FALSE(chart.autoUpdateEnabled);
}

TEST(BadInput, ZeroLeverageRefusesEveryLot)
{
    RunBench bench([](Dealer& dealer, const ScriptVariables&, SystemOutputs& out, LayersArray&) {
        // Asks for a lot on each candle, so one single grant would show up in the position or the
        // count below.
        out.setLot = 10000;
        // The refusal is an ordinary outcome inside a successful result, not an error, so value()
        // can be read.
        EXPECT_EQ(dealer.orders().setOrder(1.3, 10000).value(), OrderResult::NoLot);
    });
    // Zero is a valid number, so it is not replaced by the default of 100 as "abc" is. The limit
    // becomes 0 x account = 0, which is below the minimum lot.
    bench.workbench.settings.marga = "0";
    Chart& chart = bench.open(testing::fixturePath("EURUSD_D_fixture.txt"));
    EXPECT_EQ(chart.num, 12);
    EXPECT_EQ(chart.trading.statistics.tradeCount, 0);
    EXPECT_FALSE(chart.trading.position.isOpen());
}

} // namespace
} // namespace kestrelon::core
