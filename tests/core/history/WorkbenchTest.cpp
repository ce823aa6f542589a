/*
 * Checks the chart desk end to end: creating, switching and closing charts, routing log lines, and
 * restoring and saving the desk through an ini text. The fixture joins a real Workbench to
 * counting hooks, so a test drives the workbench directly and then reads both its state and the
 * calls that reached the hooks. History files are written into a scratch folder, because the
 * restore tests load them from disk. The last tests use a bare Chart without a workbench and cover
 * its layer values, its marks and the size of its series.
 */
#include "core/history/Workbench.h"

#include "HistoryTestFiles.h"
#include "core/settings/HistoryProfile.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::dailyHistory;
using testing::ScratchFolder;

// One object stands in for all three hook interfaces. Most calls do nothing, and compileScript
// always reports success, so no test here depends on a script. Only save questions, result resets
// and action refreshes are recorded.
class CountingHooks : public ChartSystemHooks, public ChartRunHooks, public ChartViewHooks {
public:
    void loadTradingSystem(Chart&) override { }
    void loadDefaultTradingSystem(Chart&) override { }
    bool compileScript(Chart&) override { return true; }
    void runLoop(Chart&) override { }
    void stepToCandle(Chart&, int) override { }
    void askSaveTradingSystem(Chart& chart) override { asked.push_back(&chart); }
    void resetRunResults(Chart&) override { ++resets; }
    void refreshActions() override { ++refreshes; }
    std::vector<Chart*> asked;
    int resets = 0;
    int refreshes = 0;
};

class WorkbenchTest : public ::testing::Test {
protected:
    // The constructor body runs after all members are built, so the address of hooks is already
    // that of a live object although hooks is declared after workbench.
    WorkbenchTest() { workbench.hooks = HistoryHooks { &hooks, &hooks, &hooks }; }
    ScratchFolder folder;
    Workbench workbench;
    CountingHooks hooks;
};

TEST_F(WorkbenchTest, FreshChart)
{
    Chart& chart = workbench.createChart();
    EXPECT_EQ(chart.caption, "История");
    EXPECT_TRUE(chart.historyFileName.empty());
    EXPECT_TRUE(chart.scriptFileName.empty());
    EXPECT_EQ(chart.layersCount, 5);
    EXPECT_EQ(chart.positionMarkCount(), 0);
    EXPECT_EQ(chart.orderMarkCount(), 0);
    EXPECT_FALSE(chart.tsModified);
    EXPECT_EQ(chart.cnt(), 0);
    EXPECT_EQ(workbench.currentChart(), nullptr); // created, not yet current
}

TEST_F(WorkbenchTest, ActivatingTheCurrentChartChangesNothing)
{
    Chart& a = workbench.createChart();
    Chart& b = workbench.createChart();
    workbench.makeCurrent(a);
    // The count is taken after the first activation, so only refreshes caused by activating the
    // same chart again would show as a difference.
    const int refreshes = hooks.refreshes;
    workbench.loopRunning = true;
    workbench.makeCurrent(a);
    EXPECT_TRUE(workbench.loopRunning);
    EXPECT_EQ(hooks.refreshes, refreshes);
    // A real switch, unlike the repeated activation above, stops the running loop and clears the
    // optimising flag of the chart being left.
    a.optimising = true;
    workbench.makeCurrent(b);
    EXPECT_FALSE(workbench.loopRunning);
    EXPECT_FALSE(a.optimising);
    EXPECT_EQ(workbench.currentChart(), &b);
}

TEST_F(WorkbenchTest, ClosingHandsTheFocusToTheLastOtherChart)
{
    Chart& a = workbench.createChart();
    Chart& b = workbench.createChart();
    Chart& c = workbench.createChart();
    workbench.makeCurrent(a);
    workbench.loopRunning = true;
    // With a gone, b and c remain, and the later one, c, takes the focus rather than the neighbour
    // b. charts() holds pointers, so the references b and c stay usable after the removal; a must
    // not be touched any more.
    workbench.closeChart(a);
    EXPECT_EQ(workbench.currentChart(), &c);
    EXPECT_FALSE(workbench.loopRunning);
    // One save question in total has been asked by now, the one for closing a.
    ASSERT_EQ(hooks.asked.size(), 1u);
    workbench.closeChart(c);
    EXPECT_EQ(workbench.currentChart(), &b);
    EXPECT_EQ(workbench.charts().size(), 1u);
}

TEST_F(WorkbenchTest, ClosingTheOnlyChartLeavesNoCurrentChart)
{
    Chart& only = workbench.createChart();
    workbench.makeCurrent(only);
    workbench.writeLog("line");
    workbench.closeChart(only);
    EXPECT_EQ(workbench.currentChart(), nullptr);
    EXPECT_TRUE(workbench.charts().empty());
    EXPECT_EQ(hooks.resets, 1);    // acClearAll
    workbench.writeLog("nowhere"); // no chart: nothing happens
}

TEST_F(WorkbenchTest, LogLinesGoToTheCurrentChartOnly)
{
    Chart& a = workbench.createChart();
    Chart& b = workbench.createChart();
    workbench.makeCurrent(a);
    TCandleRec candle;
    // encodeDate and encodeTime give results that must be dereferenced; the constants here are
    // valid, so there is a value to read.
    candle.date = *encodeDate(2024, 3, 12);
    candle.time = *encodeTime(10, 15, 0);
    workbench.setLogPrefix(candle);
    // The prefix set from the candle appears in front of this line as "12.03.2024 10:15:00". The
    // line stays with a after the focus moves to b.
    workbench.writeLog("ВЫСТАВИТЬ ОРДЕР", true, kLogBlack, false);
    workbench.makeCurrent(b);
    // While the current chart is optimising, a written line is dropped, so b's log stays empty and
    // nothing falls back to a.
    b.optimising = true;
    workbench.writeLog("silenced", true);
    EXPECT_EQ(a.log.shownLines(), std::vector<std::string> { "12.03.2024 10:15:00 ВЫСТАВИТЬ ОРДЕР" });
    EXPECT_TRUE(b.log.empty());
}

TEST_F(WorkbenchTest, RestoresTheSavedSectionsInOrder)
{
    const std::string history = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 10));
    // Section numbers may have gaps: CH_0 and CH_5 give two charts, at positions 0 and 1, each
    // keeping its section name. The first section leaves out the window keys to exercise the
    // defaults.
    IniFile ini = IniFile::fromText("[CH_0]\nHistoryFileName=" + history
                                    + "\nCurrency=GBP/USD\nPeriod=день\n"
                                      "[CH_5]\nHistoryFileName="
                                    + history
                                    + "\nCurrency=GBP/USD\nPeriod=неделя\n"
                                      "BGPeriod=месяц\nLeft=10\nVertAutoCorrect=0\nMinCandle=2\n");
    const Workbench::RestoreResult result = workbench.restoreDesktop(ini);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.restored, 2);
    ASSERT_EQ(workbench.charts().size(), 2u);
    EXPECT_TRUE(workbench.startupComplete);
    const Chart& first = *workbench.charts()[0];
    const Chart& last = *workbench.charts()[1];
    // Charts are restored in section order and the last one ends up current.
    EXPECT_EQ(workbench.currentChart(), &last);
    EXPECT_EQ(first.name, "CH_0");
    EXPECT_EQ(last.name, "CH_5");
    // Missing keys take their defaults.
    EXPECT_EQ(first.window.left, 680);
    EXPECT_EQ(first.window.top, 778);
    EXPECT_EQ(first.window.width, 603);
    EXPECT_EQ(first.window.height, 245);
    EXPECT_EQ(first.window.scale, 100);
    EXPECT_EQ(first.window.ratesDelim, 5);
    EXPECT_EQ(first.window.stepRates, 1);
    EXPECT_EQ(first.window.logHeight, 69);
    EXPECT_TRUE(first.window.vertAutoCorrect);
    EXPECT_EQ(first.cnt(), 10);
    EXPECT_EQ(last.window.left, 10);
    EXPECT_FALSE(last.window.vertAutoCorrect);
    EXPECT_EQ(last.period, "неделя");
    // The file holds daily candles while the section asks for weeks, so historyPeriod keeps the
    // period of the file and period takes the converted one. The fourth log line, index 3, records
    // that conversion.
    EXPECT_EQ(last.historyPeriod, "день");
    EXPECT_EQ(last.bgPeriod, "месяц");
    EXPECT_EQ(last.profile.minCandle, "2");
    EXPECT_EQ(last.log.shownLines()[3], "> - Преобразование периода истории день >> неделя... ОК!");
}

TEST_F(WorkbenchTest, AFailedChartEndsTheRestore)
{
    const std::string history = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3));
    // The setting is switched on so that the false launchIdLoader below is caused by the failed
    // restore and not by the setting.
    workbench.settings.autoRunIdLoader = true;
    // CH_1 points to a good file, yet it is never restored: the error in CH_0 ends the walk, which
    // leaves one chart.
    IniFile ini = IniFile::fromText("[CH_0]\nHistoryFileName=" + folder.file("missing.txt")
                                    + "\n[CH_1]\nHistoryFileName=" + history + "\nCurrency=GBP/USD\nPeriod=день\n");
    const Workbench::RestoreResult result = workbench.restoreDesktop(ini);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, "history.cannot-open");
    EXPECT_EQ(workbench.charts().size(), 1u); // the failed chart stays, empty
    EXPECT_EQ(workbench.charts()[0]->historyFileName, folder.file("missing.txt"));
    EXPECT_FALSE(result.launchIdLoader);
    EXPECT_TRUE(workbench.startupComplete);
}

TEST_F(WorkbenchTest, SaveWritesEveryKeyAndReadsItBack)
{
    const std::string history = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3));
    Chart& chart = workbench.createChart();
    workbench.makeCurrent(chart);
    chart.historyFileName = history;
    chart.scriptFileName = folder.file("GBPUSD.pas");
    chart.currency = "GBP/USD";
    chart.period = "день";
    chart.bgPeriod = "неделя";
    // The values follow the order left, top, height, width, scale, ratesDelim, stepRates,
    // horzScroll, vertScroll, vertAutoCorrect, logHeight. Height comes before width, so 3 is the
    // height and 4 the width.
    chart.window = ChartWindowState { 1, 2, 3, 4, 150, 7, 2, 11, 12, false, 90 };
    chart.profile.minCandle = "2";
    // CH_7 belongs to no chart and must vanish on saving, while a section that is not a chart
    // section, such as MainForm, must survive.
    IniFile ini = IniFile::fromText("[CH_7]\nHistoryFileName=old\n[MainForm]\nLeft=1\n");
    // Window list: chart, journal, chart -> sections 0 and 2.
    Chart& second = workbench.createChart();
    second.currency = "USD/JPY";
    // The callback gives the section number for each chart. The numbers 0 and 2 leave a gap, and
    // no CH_1 is written for it.
    workbench.saveDesktop(ini, [&](const Chart& c) { return &c == &chart ? 0 : 2; });
    EXPECT_FALSE(ini.sectionExists("CH_7"));
    EXPECT_TRUE(ini.sectionExists("MainForm"));
    EXPECT_TRUE(ini.sectionExists("CH_2"));
    EXPECT_FALSE(ini.sectionExists("CH_1"));
    const std::vector<std::string> keys = ini.keys("CH_0");
    // The first 16 keys are compared in their written order; profile keys such as MinCandle come
    // after them in the same section.
    const std::vector<std::string> ownKeys(keys.begin(), keys.begin() + 16);
    EXPECT_EQ(ownKeys, (std::vector<std::string> { "Left", "Top", "Height", "Width", "ScriptFileName", "Scale",
                                                   "RatesDelim", "StepRates", "HorzScroll", "VertScroll", "VertAutoCorrect",
                                                   "Log_Height", "HistoryFileName", "Currency", "Period", "BGPeriod" }));
    EXPECT_EQ(ini.readString("CH_0", "VertAutoCorrect", ""), "0");
    EXPECT_EQ(ini.readString("CH_0", "MinCandle", ""), "2");

    // The saved values differ from the defaults seen in the restore test, for example left 1
    // against 680 and scale 150 against 100, so a key lost on the way would show up here.
    Chart restored;
    readChartKeys(ini, "CH_0", restored);
    EXPECT_EQ(restored.window.left, 1);
    EXPECT_EQ(restored.window.top, 2);
    EXPECT_EQ(restored.window.height, 3);
    EXPECT_EQ(restored.window.width, 4);
    EXPECT_EQ(restored.window.scale, 150);
    EXPECT_EQ(restored.window.ratesDelim, 7);
    EXPECT_EQ(restored.window.stepRates, 2);
    EXPECT_EQ(restored.window.horzScroll, 11);
    EXPECT_EQ(restored.window.vertScroll, 12);
    EXPECT_FALSE(restored.window.vertAutoCorrect);
    EXPECT_EQ(restored.window.logHeight, 90);
    EXPECT_EQ(restored.historyFileName, history);
    EXPECT_EQ(restored.scriptFileName, folder.file("GBPUSD.pas"));
    EXPECT_EQ(restored.currency, "GBP/USD");
    EXPECT_EQ(restored.period, "день");
    EXPECT_EQ(restored.bgPeriod, "неделя");
}

TEST_F(WorkbenchTest, BackgroundPeriodBelowThePeriodIsNotSelected)
{
    // A background period has to be longer than the chart's own: a day under a week is dropped to
    // an empty string, while the restore test keeps a month over a week.
    IniFile ini = IniFile::fromText("[CH_0]\nPeriod=неделя\nBGPeriod=день\n");
    Chart chart;
    readChartKeys(ini, "CH_0", chart);
    EXPECT_EQ(chart.bgPeriod, "");
}

TEST(ChartTest, LayerValuesGrowOnlyForTheLayersWritten)
{
    Chart chart;
    // Slot 0 is not counted as a candle, so 101 records make a series of 100.
    std::vector<TCandleRec> candles(101);
    chart.setSeries(candles);
    EXPECT_EQ(chart.allocatedLayers(), 0);
    EXPECT_EQ(chart.layerValue(10, 3, LayerAttribute::Rate), 0);
    // Storage for layers appears with the first write: layer 2 brings five layers at once, and
    // layer 12 below makes it grow again.
    chart.setLayerValue(10, 2, LayerAttribute::Color, 255);
    EXPECT_EQ(chart.allocatedLayers(), 5);
    chart.setLayerValue(20, 12, LayerAttribute::Rate, 1.5);
    EXPECT_EQ(chart.layerValue(10, 2, LayerAttribute::Color), 255); // kept through the growth
    EXPECT_EQ(chart.layerValue(20, 12, LayerAttribute::Rate), 1.5);
    EXPECT_EQ(chart.layerValue(20, 21, LayerAttribute::Rate), 0);
    chart.setLayerValue(20, 21, LayerAttribute::Rate, 1); // beyond the 20 layers: ignored
    EXPECT_LE(chart.allocatedLayers(), kMaxLayers);
    chart.clearLayerRates(20);
    EXPECT_EQ(chart.layerValue(20, 12, LayerAttribute::Rate), 0);
    EXPECT_EQ(chart.layerValue(10, 2, LayerAttribute::Color), 255);
}

TEST(ChartTest, MarksStopAtTheirCapacity)
{
    Chart chart;
    chart.setSeries(std::vector<TCandleRec>(3)); // Cnt 2: 10 x 2 + 10 = 30 records
    EXPECT_EQ(chart.markCapacity(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(chart.addOrderMark({}));
    // The 31st order mark is refused with false and the count stays at 30. Position marks have
    // room of their own, so one is still accepted while the order marks are full.
    EXPECT_FALSE(chart.addOrderMark({}));
    EXPECT_EQ(chart.orderMarkCount(), 30);
    EXPECT_TRUE(chart.addPositionMark({}));
    chart.clearMarks();
    EXPECT_EQ(chart.orderMarkCount(), 0);
    EXPECT_EQ(chart.positionMarkCount(), 0);
}

TEST(ChartTest, LoadedSeriesStaysWithinItsMemoryBudget)
{
    Chart chart;
    chart.setSeries(std::vector<TCandleRec>(100001));
    // The limit is 100000 candles at 120 bytes, 12000000 bytes in all; a new field in TCandleRec
    // counts against it.
    EXPECT_LE(chart.seriesBytes(), 100000u * 120u);
}

} // namespace
} // namespace kestrelon::core
