// The same trading systems written in the four script syntaxes give the same chart log, order
// list, deal list, statistics, candle colours and layer values on the same histories. The systems
// live in systems/, one file per syntax (.pas, .cpps, .js, .vb); together they use every script
// function, linked orders, layers, candle colours, ChangeAccount, SingleCourse_ON and Terminate.
// The template system's PascalScript text is the program's own.

#include "core/common/IniFile.h"
#include "core/dealer/RunDriver.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptApi.h"
#include "core/script/ScriptHostHooks.h"
#include "core/script/ScriptLines.h"
#include "core/script/TemplateScript.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace kestrelon::core;
using kestrelon::engine::Syntax;

namespace {

// Both roots end in a slash because names are appended to them directly. The system scripts come
// from the source tree and the histories from the shared data directory.
const std::string kSystems = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/systems/";
const std::string kData = std::string(KESTRELON_SHARED_DATA) + "/";

// One run's results, held by value so that they outlive the workbench, which is destroyed when
// runSystem returns.
struct RunOutcome {
    std::string failure; // compile or run-time error, empty when the run went through
    std::vector<std::string> log;
    std::vector<std::string> orders;
    std::vector<std::array<double, 6>> marks;
    TradeStatistics statistics;
    double account = 0;
    double removal = 0;
    double payment = 0;
    std::int64_t openLot = 0;
    int num = 0;
    std::vector<double> candleColours;
    std::vector<double> layerValues; // per candle, layers 1..LayersCount, five attributes each
};

std::vector<std::string> systemLines(const std::string& name, Syntax syntax)
{
    // The template's Pascal text is asked from the program itself rather than read from a file, so
    // its versions in the other syntaxes are measured against what the program really supplies.
    if (name == "template" && syntax == Syntax::PascalScript)
        return templateScriptLines();
    const char* extension = syntax == Syntax::PascalScript ? ".pas"
                            : syntax == Syntax::CppScript  ? ".cpps"
                            : syntax == Syntax::JScript    ? ".js"
                                                           : ".vb";
    // A script that cannot be read comes back as an empty list, without the read error.
    Result<std::vector<std::string>> lines = readScriptLines(kSystems + name + extension);
    return lines ? *lines : std::vector<std::string> {};
}

// Builds a whole workbench for one run, so no chart, account or script state passes from one
// syntax to the next. The steps depend on their order: the history is loaded, then the script is
// compiled, then the loop runs, and only then are the results copied out.
RunOutcome runSystem(const std::string& name, Syntax syntax, const std::string& history, const char* lastCandle)
{
    Workbench bench;
    RunDriver driver(bench);
    ScriptHostHooks hooks(bench);
    bench.hooks = HistoryHooks { &hooks, &driver, nullptr };
    bench.startupComplete = true;
    Chart& chart = bench.createChart();
    bench.makeCurrent(chart);
    // The loop is started by hand below, once the script has been compiled, so loading must not
    // start one of its own.
    chart.profile.loopAfterHistoryLoaded = false;
    chart.profile.lastCandle = lastCandle;
    RunOutcome outcome;
    // A failure to load or to compile returns early with only the failure text set; the other
    // fields keep their defaults.
    if (Result<void> loaded = loadHistory(bench, LoadMode::Interactive, kData + history); !loaded) {
        outcome.failure = loaded.error().message;
        return outcome;
    }
    ScriptTradingSystem& system = scriptSystemOf(chart);
    system.setSyntax(syntax);
    system.setLines(systemLines(name, syntax));
    if (!hooks.compileScript(chart)) {
        outcome.failure = hooks.lastCompileMessage();
        return outcome;
    }
    driver.runLoop(LoopKind::Loop);
    // A run-time error does not return early: whatever the run left behind is still collected, and
    // callers must look at failure first.
    outcome.failure = chart.trading.lastRunError;
    outcome.log = chart.log.shownLines();
    outcome.orders = chart.trading.orders.lines();
    // Each deal becomes six plain numbers, so that whole lists can be compared with == and printed
    // by the test framework.
    for (const TPositionMarkRec& mark : chart.positionMarks())
        outcome.marks.push_back(
            { mark.openCandle, mark.openPrice, mark.closeCandle, mark.closePrice, mark.pips, mark.dollars });
    outcome.statistics = chart.trading.statistics;
    outcome.account = chart.trading.account.account;
    outcome.removal = chart.trading.account.removal;
    outcome.payment = chart.trading.account.payment;
    outcome.openLot = chart.trading.position.openLot;
    outcome.num = chart.num;
    // Candles, layers and attributes all count from 1, and the values are flattened in that
    // nesting order. With 2 layers, candle 3, layer 2, attribute 1 lands at index (2 * 2 + 1) * 5
    // + 0 = 25. Runs with different layer counts give vectors of different length and so compare
    // unequal.
    for (int num = 1; num <= chart.cnt(); ++num) {
        outcome.candleColours.push_back(chart.candle(num).candleColor);
        for (int layer = 1; layer <= chart.layersCount; ++layer)
            for (int attribute = 1; attribute <= 5; ++attribute)
                outcome.layerValues.push_back(chart.layerValue(num, layer, static_cast<LayerAttribute>(attribute)));
    }
    return outcome;
}

// Equality is exact, without a tolerance: the syntaxes must lead to the same arithmetic, not
// merely to close results. Comparing field by field makes a failure name the figure that differs.
void expectSameStatistics(const TradeStatistics& a, const TradeStatistics& b)
{
    EXPECT_EQ(a.tradeCount, b.tradeCount);
    EXPECT_EQ(a.winCount, b.winCount);
    EXPECT_EQ(a.lossCount, b.lossCount);
    EXPECT_EQ(a.maxWinStreak, b.maxWinStreak);
    EXPECT_EQ(a.maxLossStreak, b.maxLossStreak);
    EXPECT_EQ(a.avgWinPips, b.avgWinPips);
    EXPECT_EQ(a.avgLossPips, b.avgLossPips);
    EXPECT_EQ(a.expectedPips, b.expectedPips);
    EXPECT_EQ(a.pipsProfit, b.pipsProfit);
    EXPECT_EQ(a.grossProfitPips, b.grossProfitPips);
    EXPECT_EQ(a.grossLossPips, b.grossLossPips);
    EXPECT_EQ(a.maxWinPips, b.maxWinPips);
    EXPECT_EQ(a.maxLossPips, b.maxLossPips);
    EXPECT_EQ(a.usdProfit, b.usdProfit);
    EXPECT_EQ(a.grossProfitUSD, b.grossProfitUSD);
    EXPECT_EQ(a.grossLossUSD, b.grossLossUSD);
    EXPECT_EQ(a.maxWinUSD, b.maxWinUSD);
    EXPECT_EQ(a.maxLossUSD, b.maxLossUSD);
    EXPECT_EQ(a.percProfit, b.percProfit);
    EXPECT_EQ(a.pipsMIDD, b.pipsMIDD);
    EXPECT_EQ(a.usdMIDD, b.usdMIDD);
    EXPECT_EQ(a.percMIDD, b.percMIDD);
    EXPECT_EQ(a.pf, b.pf);
    EXPECT_EQ(a.dpf, b.dpf);
    EXPECT_EQ(a.fv, b.fv);
}

// The name is the script's file stem, the key of the cached Pascal run and the suffix of the test
// name, so it must be unique and use only letters, digits and underscores.
struct SystemCase {
    const char* name;
    const char* history;
    const char* lastCandle; // profile's LastCandle text, "0" = the whole history
    int minMarks;           // the PascalScript run leaves at least this many deal-list records
};

const SystemCase kSystemCases[] = {
    { "template", "EURUSD_D.txt", "0", 0 },           { "ma_cross", "EURUSD_D.txt", "0", 50 },
    { "all_functions", "EURUSD_D.txt", "0", 20 },     { "breakout_orders", "GBPUSD_240.txt", "4000", 20 },
    { "account_terminate", "USDJPY_D.txt", "0", 20 }, { "candle_shapes", "EURUSD_60.txt", "3000", 5 },
};

class DifferentialTest : public ::testing::TestWithParam<SystemCase> {
protected:
    // Runs the Pascal version of a case once per process and hands the same outcome to every later
    // test, including a failed one. The returned reference stays valid because inserting into a
    // std::map does not move its elements. The key is the name alone, without the history.
    static const RunOutcome& pascal(const SystemCase& c)
    {
        static std::map<std::string, RunOutcome> outcomes;
        auto found = outcomes.find(c.name);
        if (found == outcomes.end())
            found = outcomes.emplace(c.name, runSystem(c.name, Syntax::PascalScript, c.history, c.lastCandle)).first;
        return found->second;
    }
    void compareWith(Syntax syntax)
    {
        const SystemCase& c = GetParam();
        const RunOutcome& expected = pascal(c);
        // With a failed reference run there is nothing to compare with, so the test ends here
        // instead of reporting every field.
        ASSERT_EQ(expected.failure, "");
        const RunOutcome actual = runSystem(c.name, syntax, c.history, c.lastCandle);
        ASSERT_EQ(actual.failure, "");
        EXPECT_EQ(actual.num, expected.num);
        EXPECT_EQ(actual.log, expected.log);
        EXPECT_EQ(actual.orders, expected.orders);
        EXPECT_EQ(actual.marks, expected.marks);
        expectSameStatistics(actual.statistics, expected.statistics);
        EXPECT_EQ(actual.account, expected.account);
        EXPECT_EQ(actual.removal, expected.removal);
        EXPECT_EQ(actual.payment, expected.payment);
        EXPECT_EQ(actual.openLot, expected.openLot);
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints one short message
        // instead of two vectors with values for thousands of candles.
        EXPECT_TRUE(actual.candleColours == expected.candleColours) << "candle colours differ";
        EXPECT_TRUE(actual.layerValues == expected.layerValues) << "layer values differ";
    }
};

// Guards the comparisons below against agreeing on nothing: two runs that never traded would also
// be equal. The template asks for no deals (minimum 0), so for it a log that is not empty is
// enough.
TEST_P(DifferentialTest, PascalRunTrades)
{
    const RunOutcome& outcome = pascal(GetParam());
    ASSERT_EQ(outcome.failure, "");
    EXPECT_GE(outcome.marks.size(), static_cast<std::size_t>(GetParam().minMarks));
    EXPECT_FALSE(outcome.log.empty());
}

TEST_P(DifferentialTest, CppScriptGivesTheSameRun)
{
    compareWith(Syntax::CppScript);
}
TEST_P(DifferentialTest, JScriptGivesTheSameRun)
{
    compareWith(Syntax::JScript);
}
TEST_P(DifferentialTest, BasicScriptGivesTheSameRun)
{
    compareWith(Syntax::BasicScript);
}

INSTANTIATE_TEST_SUITE_P(Systems, DifferentialTest, ::testing::ValuesIn(kSystemCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Searches the joined Pascal sources for each function name followed directly by an opening
// parenthesis. Both sides are upper-cased because Pascal ignores case. A function added to the
// script interface fails here until one of the systems mentions it.
TEST(DifferentialSuiteTest, SystemsTogetherCallEveryScriptFunction)
{
    std::string all;
    for (const SystemCase& c : kSystemCases)
        for (const std::string& line : systemLines(c.name, Syntax::PascalScript))
            all += toUpperUtf8(line) + "\n";
    for (const ScriptFunctionDef& def : scriptFunctions())
        EXPECT_NE(all.find(toUpperUtf8(def.name) + "("), std::string::npos) << def.name;
    // These are not functions and so are missing from scriptFunctions(). They must be written in
    // upper case here, since only the script text is converted.
    for (const char* feature : { "П/И/", "В/О/", "CANDLECOLOR", "LAYERS[", "TERMINATE" })
        EXPECT_NE(all.find(feature), std::string::npos) << feature;
}

} // namespace
