/*
 * Drives whole history loads through a Workbench, from a text file in a scratch folder to the
 * chart's candles, names, log and view. A load first settles the trading system, then reads and
 * parses the file, converts the period if the chart asks for another, and finally hands the chart
 * to the hooks. Interactive loads open a new chart, while Reload takes the file name, period and
 * profile from the current one, so tests change those fields and load again. Recorded hook calls
 * show the order of the steps, and the log shows how far a failed load came.
 */
#include "core/history/HistoryLoader.h"

#include "HistoryTestFiles.h"
#include "core/history/Workbench.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::dailyHistory;
using testing::ScratchFolder;

// Records what the loader asks of the parts above it.
class RecordingHooks : public ChartSystemHooks, public ChartRunHooks, public ChartViewHooks {
public:
    explicit RecordingHooks(Workbench& workbench) : m_workbench(workbench) { }
    // One object fills the three hook roles, so the calls end up in a single list and their order
    // across the roles can be checked.
    HistoryHooks all() { return HistoryHooks { this, this, this }; }
    void loadTradingSystem(Chart& chart) override { calls.push_back("load " + chart.scriptFileName); }
    void loadDefaultTradingSystem(Chart&) override { calls.push_back("default"); }
    bool compileScript(Chart&) override
    {
        // The attempt is recorded before the result chosen by the test is returned, so a failed
        // compile is in the list as well.
        calls.push_back("compile");
        return compiles;
    }
    void openScriptEditor(Chart&) override { calls.push_back("editor"); }
    void resetRunResults(Chart&) override { calls.push_back("reset"); }
    void runLoop(Chart& chart) override
    {
        // The candle number and the loaderRun flag are read at the moment of the call. The flag is
        // down again once the load returns, so a check made afterwards could not see it.
        calls.push_back("loop from " + std::to_string(chart.num) + (m_workbench.loaderRun ? " loader-run" : ""));
    }
    void stepToCandle(Chart&, int num) override { calls.push_back("step " + std::to_string(num)); }
    void chartLoaded(Chart&) override { calls.push_back("shown"); }

    bool compiles = true;
    std::vector<std::string> calls;

private:
    Workbench& m_workbench;
};

class HistoryLoaderTest : public ::testing::Test {
protected:
    // The program folder is the scratch folder, so a trading system looked up beside the program
    // is found only if the test has written one there.
    HistoryLoaderTest() : hooks(workbench) { workbench.programFolder = folder.path(); }
    // For histories that are expected to load, because the result is dereferenced in any case.
    // Tests of refused files call openHistory themselves and inspect the error.
    Chart& open(const std::string& path)
    {
        Result<Chart*> opened = workbench.openHistory(path);
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
        return **opened;
    }
    ScratchFolder folder;
    Workbench workbench;
    // Declared after workbench, since it is constructed with a reference to it.
    RecordingHooks hooks;
};

TEST_F(HistoryLoaderTest, InteractiveDailyLoadWithoutATradingSystemHost)
{
    const std::string path = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 2));
    Chart& chart = open(path);
    EXPECT_EQ(chart.log.shownLines(),
              (std::vector<std::string> { "> - Настройки загружены.", "> - ТС не найдена, будет использована ТС по умолчанию.",
                                          "> - Загрузка данных истории: " + path + "... ОК!" }));
    EXPECT_EQ(chart.log.entries()[0].shownColour(), kLogBlue);
    EXPECT_EQ(chart.cnt(), 2);
    EXPECT_EQ(chart.currency, "GBP/USD");
    EXPECT_EQ(chart.historyPeriod, "день");
    EXPECT_EQ(chart.period, "день");
    EXPECT_EQ(chart.historyFileName, path);
    // The script name is derived from the history name even though no such file exists and the
    // default system is used.
    EXPECT_EQ(chart.scriptFileName, folder.file("GBPUSD.pas"));
    EXPECT_EQ(chart.caption, "История по GBP (день) за период с 06.06.1989г. по 07.06.1989г.");
    EXPECT_EQ(chart.num, 2); // LoopAfterHistoryLoaded: Num := Cnt
    EXPECT_EQ(workbench.currentChart(), &chart);
}

TEST_F(HistoryLoaderTest, FullLoadCompilesAndStartsTheLoop)
{
    workbench.hooks = hooks.all();
    const std::string path = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 5));
    Chart& chart = open(path);
    EXPECT_EQ(chart.log.shownLines().back(), "> - Компиляция скрипта ТС... ОК!");
    EXPECT_EQ(chart.log.size(), 4u);
    // The results are reset and the chart shown before the script is compiled, and the loop comes
    // last, starting from candle 1. Without hooks, as in the test above, the chart stands at its
    // last candle instead.
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "default", "reset", "shown", "compile", "loop from 1 loader-run" }));
    EXPECT_FALSE(workbench.loaderRun);
}

TEST_F(HistoryLoaderTest, WithoutLoopAfterLoadTheFirstCandleIsProcessed)
{
    workbench.hooks = hooks.all();
    workbench.defaultProfile.loopAfterHistoryLoaded = false;
    // Profile numbers are kept as text. With the loop turned off the chart goes straight to this
    // candle, not to candle 1.
    workbench.defaultProfile.minCandle = "3";
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 5)));
    EXPECT_EQ(hooks.calls.back(), "step 3");
    EXPECT_EQ(chart.num, 3);
}

TEST_F(HistoryLoaderTest, CompileErrorOpensTheEditorAndRunsNothing)
{
    workbench.hooks = hooks.all();
    hooks.compiles = false;
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 5)));
    // The editor must be the final call: neither the loop nor a single step may follow a failed
    // compile.
    EXPECT_EQ(hooks.calls.back(), "editor");
    EXPECT_EQ(chart.log.shownLines().back(), "> - Компиляция скрипта ТС... ОК!");
}

TEST_F(HistoryLoaderTest, TradingSystemFromTheScriptsFolder)
{
    workbench.hooks = hooks.all();
    workbench.settings.scriptsPath = folder.file("Scripts");
    const std::string pas = folder.write("Scripts/GBPUSD.pas", "begin end.\n");
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 2)));
    EXPECT_EQ(chart.scriptFileName, pas);
    EXPECT_EQ(chart.log.shownLines()[1], "> - Подключена ТС: " + pas);
    // The script exists this time, so it is loaded by name in place of the default system.
    EXPECT_EQ(hooks.calls.front(), "load " + pas);
}

struct NameCase {
    const char* name;
    const char* history;
    const char* current;
    const char* scripts;
    bool interactive;
    const char* expected;
};

// An interactive load prefers the scripts folder, then the chart's current script, then the
// program folder; a reload leaves the scripts folder out. A folder ending in '/' or '\' gets no
// second separator, so "/s" and "/s/" both give "/s/GBPUSD.pas". A history name without an
// extension simply gains ".pas".
constexpr NameCase kNames[] = {
    { "scripts_folder", "/h/GBPUSD.txt", "", "/s", true, "/s/GBPUSD.pas" },
    { "scripts_folder_with_slash", "/h/GBPUSD.txt", "/x/old.pas", "/s/", true, "/s/GBPUSD.pas" },
    { "scripts_folder_with_backslash", "/h/GBPUSD.txt", "", "C:\\ts\\", true, "C:\\ts\\GBPUSD.pas" },
    { "no_scripts_folder_keeps_current", "/h/GBPUSD.txt", "/x/old.pas", "", true, "/x/old.pas" },
    { "no_scripts_folder_program_folder", "/h/GBPUSD.txt", "", "", true, "/p/GBPUSD.pas" },
    { "reload_ignores_scripts_folder", "/h/GBPUSD.txt", "", "/s", false, "/p/GBPUSD.pas" },
    { "reload_keeps_current", "/h/GBPUSD.txt", "/x/old.pas", "/s", false, "/x/old.pas" },
    { "history_without_extension", "/h/GBPUSD", "", "", true, "/p/GBPUSD.pas" },
};

class TradingSystemNameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(TradingSystemNameTest, FollowsTheHistoryName)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(tradingSystemFileFor(c.history, c.current, c.scripts, "/p", c.interactive), c.expected);
}

INSTANTIATE_TEST_SUITE_P(HistoryLoader, TradingSystemNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HistoryLoaderTest, UnrecognisedTickerRemovesTheChart)
{
    Chart& first = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 2)));
    const Result<Chart*> opened = workbench.openHistory(folder.write("XAU.txt", dailyHistory("XAU_D", 2)));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "Сведения по валюте / периоду не распознаны...");
    EXPECT_EQ(workbench.charts().size(), 1u);
    // The chart made for the refused file is gone, and the one that was current before is current
    // again.
    EXPECT_EQ(workbench.currentChart(), &first);
}

TEST_F(HistoryLoaderTest, UnrecognisedTickerOfTheOnlyChartLeavesNoCurrentChart)
{
    // The chart is created by hand because a failed openHistory would hide which chart was
    // removed. No other chart can take its place, so the current chart must become null and not
    // point at a removed one.
    workbench.createChart();
    workbench.makeCurrent(*workbench.charts().front());
    const Result<void> loaded
        = loadHistory(workbench, LoadMode::Interactive, folder.write("XAU.txt", dailyHistory("XAU_D", 2)));
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().code, "history.unrecognised");
    EXPECT_TRUE(workbench.charts().empty());
    EXPECT_EQ(workbench.currentChart(), nullptr);
}

TEST_F(HistoryLoaderTest, ReloadWithAWeeklyPeriodConverts)
{
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 14)));
    // The period wanted by the chart is separate from historyPeriod, which stays that of the file;
    // a difference between the two starts the conversion.
    chart.period = "неделя";
    ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok());
    // 6 June 1989 is a Tuesday: Tue..Fri, Sat alone, Sun..Fri, Sat alone, Sun..Mon = 5 candles.
    EXPECT_EQ(chart.cnt(), 5);
    EXPECT_EQ(chart.historyPeriod, "день");
    EXPECT_EQ(chart.period, "неделя");
    // The log starts afresh with a reload, so index 3 is the line after the three of a plain load.
    EXPECT_EQ(chart.log.shownLines()[3], "> - Преобразование периода истории день >> неделя... ОК!");
    EXPECT_EQ(chart.caption.substr(0, std::string("История по GBP (день >> неделя) за период с ").size()),
              "История по GBP (день >> неделя) за период с ");
}

TEST_F(HistoryLoaderTest, StoredPeriodThatCannotBeConvertedIsLeftAlone)
{
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 14)));
    // A period finer than the file's, an unknown name and an empty one. In each case the chart
    // returns to the file's own period, with 14 candles and no conversion line in the log.
    for (const char* stored : { "1 мин", "неделька", "" }) {
        chart.period = stored;
        ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok());
        EXPECT_EQ(chart.period, "день") << stored;
        EXPECT_EQ(chart.cnt(), 14);
        EXPECT_EQ(chart.log.size(), 3u);
    }
}

TEST_F(HistoryLoaderTest, RejectedReloadKeepsThePreviousSeries)
{
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3)));
    const std::string caption = chart.caption;
    const std::string bad = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/history/fixtures/missing_close_column.txt";
    // Reload reads the file named in the chart, so changing the name is enough to feed it a bad
    // one.
    chart.historyFileName = bad;
    // Raised beforehand to show that a failed load also takes the flag down.
    workbench.loopRunning = true;
    const Result<void> loaded = loadHistory(workbench, LoadMode::Reload);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, "Ошибка в файле истории \"" + bad + "\", строка 2, поле CLOSE: поле отсутствует.");
    // The old candles survive because the file has to parse completely before the series is
    // replaced.
    EXPECT_EQ(chart.cnt(), 3);
    EXPECT_EQ(chart.candle(3).close, 1.5052);
    EXPECT_EQ(chart.caption, caption);
    EXPECT_EQ(chart.historyPeriod, "день");
    // The log shows how far the load came: the loading line has no " ОК!".
    EXPECT_EQ(chart.log.shownLines(),
              (std::vector<std::string> { "> - Настройки загружены.", "> - ТС не найдена, будет использована ТС по умолчанию.",
                                          "> - Загрузка данных истории: " + bad + "..." }));
    EXPECT_FALSE(workbench.loopRunning);
}

TEST_F(HistoryLoaderTest, UnreadableFileStopsBeforeTheLoadingLine)
{
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3)));
    chart.historyFileName = folder.file("gone.txt");
    const Result<void> loaded = loadHistory(workbench, LoadMode::Reload);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().code, "history.cannot-open");
    // The file is opened before the loading line is written, so only the settings and trading
    // system lines are there. A file that opens but fails to parse leaves a third, unfinished
    // line.
    EXPECT_EQ(chart.log.size(), 2u);
    EXPECT_EQ(chart.cnt(), 3);
}

// The attached trading system brings its own loading limit, which this load already uses.
class LimitingHooks : public ChartSystemHooks {
public:
    // Runs in the middle of the load, so the limit has to be read from the profile after this call
    // and not before it.
    void loadTradingSystem(Chart& chart) override { chart.profile.loadCandles = "2"; }
    void loadDefaultTradingSystem(Chart&) override { }
    bool compileScript(Chart&) override { return true; }
};

TEST_F(HistoryLoaderTest, TradingSystemLimitAppliesToThisLoad)
{
    LimitingHooks limiting;
    workbench.hooks.system = &limiting;
    // Without this file the default system would be chosen and the limiting hook never called.
    folder.write("GBPUSD.pas", "begin end.\n");
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 10)));
    EXPECT_EQ(chart.cnt(), 2);
    EXPECT_EQ(chart.candle(1).volume, 18); // lines 9 and 10
}

TEST_F(HistoryLoaderTest, RejectedOpenRemovesTheNewChart)
{
    Chart& first = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3)));
    const Result<Chart*> opened
        = workbench.openHistory(std::string(KESTRELON_SOURCE_DIR) + "/tests/core/history/fixtures/impossible_date.txt");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(workbench.charts().size(), 1u);
    EXPECT_EQ(workbench.currentChart(), &first);
    EXPECT_EQ(first.cnt(), 3);
}

// A limit larger than the number of candles in the file is replaced in the profile by that number,
// here 10 by 0. The period and currency cannot come from a candle line, so the chart keeps what it
// had, and the caption has no dates to show.
TEST_F(HistoryLoaderTest, HeaderOnlyReloadWritesTheCountBack)
{
    const std::string path = folder.write("GBPUSD.txt", dailyHistory("GBP_D", 3));
    Chart& chart = open(path);
    folder.write("GBPUSD.txt", std::string(testing::kHistoryHeader) + "\n");
    chart.profile.loadCandles = "10";
    ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok());
    EXPECT_EQ(chart.cnt(), 0);
    EXPECT_EQ(chart.profile.loadCandles, "0");
    EXPECT_EQ(chart.historyPeriod, "день"); // no line to say otherwise
    EXPECT_EQ(chart.caption, "История по GBP (день)");
    EXPECT_EQ(chart.num, 0);
}

TEST_F(HistoryLoaderTest, LimitAndMinCandle)
{
    workbench.defaultProfile.loadCandles = "4";
    workbench.defaultProfile.minCandle = "9";
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 10)));
    EXPECT_EQ(chart.cnt(), 4);
    // The volume tells which line became candle 1: the seventh day has 16, just as the ninth has
    // 18 in the trading system limit test.
    EXPECT_EQ(chart.candle(1).volume, 16); // lines 7..10 of the candles
    // A first candle beyond the end is pulled back to the last one, 9 to 4. The limit stays as it
    // was, because the file holds more than 4 candles.
    EXPECT_EQ(chart.profile.minCandle, "4");
    EXPECT_EQ(chart.profile.loadCandles, "4");
    chart.profile.loadCandles = "0";
    chart.profile.minCandle = "9";
    // The ten days from Tuesday 6 June fall into Tue..Fri, Sat alone and Sun..Thu. The first
    // candle must be checked against these 3 and not the 10 daily ones, for which 9 would still be
    // valid.
    chart.period = "неделя"; // 10 days -> 3 weekly candles; MinCandle follows the shorter series
    ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok());
    EXPECT_EQ(chart.cnt(), 3);
    EXPECT_EQ(chart.profile.minCandle, "3");
}

TEST_F(HistoryLoaderTest, PeriodChangedReloadRefreshesTheView)
{
    Chart& chart = open(folder.write("GBPUSD.txt", dailyHistory("GBP_D", 30)));
    chart.bgPeriod = "день";
    chart.window.horzScroll = chart.cnt() - 2;
    chart.window.stepRates = 7;

    // Assigning the field directly changes the period without raising periodChanged, unlike
    // setCurrentChartPeriod further down.
    chart.period = "неделя";
    ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok()); // no flag: the view stays
    EXPECT_EQ(chart.bgPeriod, "день");
    EXPECT_EQ(chart.window.stepRates, 7);

    // Placed one candle from the end of the weekly series. A period change keeps this distance
    // from the end, not the index, which could lie outside the shorter monthly series.
    chart.window.horzScroll = chart.cnt() - 1;
    setCurrentChartPeriod(workbench, "месяц");
    EXPECT_TRUE(workbench.periodChanged);
    ASSERT_TRUE(loadHistory(workbench, LoadMode::Reload).ok());
    // The load takes the flag down once it has been acted on, so a later plain reload leaves the
    // view alone.
    EXPECT_FALSE(workbench.periodChanged);
    EXPECT_EQ(chart.bgPeriod, "год"); // "день" is not in the list: the second item
    EXPECT_EQ(chart.window.stepRates, 50);
    EXPECT_EQ(chart.cnt(), 2);                 // 6 June ... 5 July: June and July
    EXPECT_EQ(chart.window.horzScroll, 2 - 1); // one candle from the end, as before
}

} // namespace
} // namespace kestrelon::core
