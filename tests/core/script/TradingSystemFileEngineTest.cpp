// Trading-system files compiled by the script engine on a chart of a workbench.

#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ChartTradingSystem.h"
#include "core/script/ScriptHost.h"
#include "core/script/TemplateSystem.h"
#include "core/script/TradingSystemHooks.h"
#include "core/script/TradingSystemSession.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

const std::string kCrossover = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/ma_crossover.pas";

// Keeps the error texts and the caption a compilation reports, so that a test can compare them
// after the call.
struct ErrorsUi final : TradingSystemUi {
    std::vector<std::string> errors;
    std::string caption;
    void showError(std::string_view text) override { errors.emplace_back(text); }
    void showTradingSystem(std::string_view name, std::string_view) override { caption = name; }
};

struct ChartBench {
    Workbench bench;
    Chart* chart = nullptr;
    ChartBench()
    {
        chart = &bench.createChart();
        bench.makeCurrent(*chart);
    }
    // The order matters: the document's script and settings go to the chart first, and the
    // compiler is then built over that chart. The 0 competes with the document's own layer count,
    // where the larger one wins, so the document's count stays in force.
    bool compile(TradingSystemDocument& document, ErrorsUi& ui)
    {
        applyTradingSystem(*chart, document);
        ChartScriptCompiler compiler(bench, *chart);
        return compileTS(document, compiler, bench.desk.layers, 0, ui);
    }
};

TEST(TradingSystemFileEngine, ParametersOfTheFileAreKnownToTheCompiler)
{
    ChartBench bench;
    TradingSystemDocument document;
    document.fileName = kCrossover;
    ASSERT_TRUE(loadTSFile(document).ok());
    ErrorsUi ui;
    EXPECT_TRUE(bench.compile(document, ui)) << (ui.errors.empty() ? "" : ui.errors.front());
    EXPECT_EQ(ui.caption, "Пересечение скользящих средних");
    // The file's count of 2 against the 0 passed by compile() gives 2 layers.
    EXPECT_EQ(bench.bench.desk.layers.layers(), 2);
    EXPECT_EQ(bench.chart->trading.parameterNames, (std::vector<std::string> { "Fast", "Slow" }));

    // Without its parameters the same script does not compile: the error box names the place.
    document.settings.parameters.setParameters({});
    // A fresh recorder, so that the single error counted below can come only from the second
    // compilation.
    ErrorsUi failing;
    EXPECT_FALSE(bench.compile(document, failing));
    ASSERT_EQ(failing.errors.size(), 1U);
    // rfind() with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(failing.errors.front().rfind("Ошибка компиляции в ", 0), 0U);
    EXPECT_NE(failing.errors.front().find("Fast"), std::string::npos) << failing.errors.front();
    ASSERT_TRUE(document.compileError.has_value());
}

TEST(TradingSystemFileEngine, TemplateAndDefaultScriptCompile)
{
    ChartBench bench;
    TradingSystemDocument document;
    document.script = templateScriptLines();
    ErrorsUi ui;
    EXPECT_TRUE(bench.compile(document, ui)) << (ui.errors.empty() ? "" : ui.errors.front());

    document.script = { "// Пусто" };
    EXPECT_TRUE(bench.compile(document, ui)) << (ui.errors.empty() ? "" : ui.errors.front());
    EXPECT_EQ(document.script.size(), 4U);
    // compile() applied the one-line script to the chart before compileTS() replaced it in the
    // document. Equal lines here mean that the compilation also passed the replacement on to the
    // chart.
    EXPECT_EQ(scriptSystemOf(*bench.chart).lines(), document.script);
}

TEST(TradingSystemFileEngine, ChartSettingsComeBackForASave)
{
    ChartBench bench;
    TradingSystemDocument document;
    document.fileName = kCrossover;
    ASSERT_TRUE(loadTSFile(document).ok());
    applyTradingSystem(*bench.chart, document);
    // These two values change on the chart alone. The copy made below still holds the file's
    // values, so 4 and "33" can reach it only through collectTradingSystem().
    bench.chart->layersCount = 4;
    bench.chart->coding.small = "33";
    TradingSystemDocument collected = document;
    collectTradingSystem(*bench.chart, collected);
    EXPECT_EQ(collected.script, document.script);
    EXPECT_EQ(collected.settings.syntaxType, "PascalScript");
    EXPECT_EQ(collected.settings.layersCount, 4);
    EXPECT_EQ(collected.settings.coding.small, "33");
    EXPECT_EQ(collected.settings.parameters, document.settings.parameters);
}

TEST(TradingSystemFileEngine, OneLineScriptRunsAsTheDefaultScriptAndStopsOnTheFirstCandle)
{
    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const std::string path
        = (std::filesystem::temp_directory_path() / ("kestrelon-one-line-" + std::to_string(::getpid()) + ".pas")).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the session opens it.
    std::ofstream(path) << "// одна строка\n[Config]\nLayersCount=1\n";
    SessionOptions options;
    options.history = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
    options.tradingSystem = path;
    auto session = TradingSystemSession::open(options);
    ASSERT_TRUE(session.ok()) << session.error().message;
    const Chart& chart = (*session)->chart();
    // The default script sets Terminate to True, so the run ends on the candle it began with.
    EXPECT_EQ(chart.num, chart.minCandle());
    const auto lines = chart.log.shownLines();
    // "Работа скрипта прервана..." after the first candle's date and time.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" > Работа скрипта прервана..."), std::string::npos) << lines.back();
    EXPECT_EQ((*session)->document().script.size(), 1U); // the file's own text is kept for a save
    std::filesystem::remove(path);
}

// Answers each question with the preset value, Yes by default, and keeps the questions and
// compilation reports in the order they came.
class AnsweringDialogs final : public TradingSystemDialogs {
public:
    bool answer = true;
    std::vector<YesNoQuestion> questions;
    std::vector<std::string> compilations; // "ok" or the compile error text

    void compiled(Chart&, bool ok, std::string_view message) override
    {
        compilations.push_back(ok ? "ok" : std::string(message));
    }

    bool ask(const YesNoQuestion& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void showError(std::string_view) override { }
};

TEST(TradingSystemHooks, ClosingAChartOffersToSaveItsModifiedSystem)
{
    const std::string path
        = (std::filesystem::temp_directory_path() / ("kestrelon-hooks-" + std::to_string(::getpid()) + ".pas")).string();
    // Works on a copy, because closing the chart writes to the file.
    std::filesystem::copy_file(kCrossover, path, std::filesystem::copy_options::overwrite_existing);
    Workbench bench;
    RunDriver driver(bench);
    AnsweringDialogs dialogs;
    TradingSystemHooks hooks(bench, "", &dialogs);
    // Has to be set before the chart is closed: closeChart() reaches the save question and the
    // save itself through these hooks.
    bench.hooks = HistoryHooks { &hooks, &driver, nullptr };
    // Backups are turned off, as the test removes only the .pas file at its end.
    bench.settings.createBackup = false;
    Chart& chart = bench.createChart();
    bench.makeCurrent(chart);
    chart.scriptFileName = path;
    hooks.loadTradingSystem(chart);
    EXPECT_EQ(chart.layersCount, 2);
    EXPECT_EQ(hooks.documentOf(chart).settings.parameters.cell(2, ParameterColumn::Name), "Slow");

    // The editor changed the script; the profile page the layer count.
    auto lines = scriptSystemOf(chart).lines();
    // Inserted after the first line, since that line holds the system's name.
    lines.insert(lines.begin() + 1, "// изменено");
    scriptSystemOf(chart).setLines(lines);
    chart.layersCount = 3;
    // The test changes the script and the layer count directly, so it also sets the flag on which
    // the save question depends.
    chart.tsModified = true;
    bench.closeChart(chart);
    ASSERT_EQ(dialogs.questions.size(), 1U);
    EXPECT_NE(dialogs.questions.front().text.find("Изменения торговой системы не сохранены!"), std::string::npos);

    // Read back into a fresh document, so the values compared below come from the disk and not
    // from the chart.
    TradingSystemDocument saved;
    saved.fileName = path;
    ASSERT_TRUE(loadTSFile(saved).ok());
    EXPECT_EQ(saved.script, lines);
    EXPECT_EQ(saved.settings.layersCount, 3);
    EXPECT_EQ(saved.settings.parameters.cell(1, ParameterColumn::Name), "Fast");
    std::filesystem::remove(path);
}

TEST(TradingSystemHooks, EveryCompilationIsReportedToTheDialogs)
{
    Workbench bench;
    AnsweringDialogs dialogs;
    TradingSystemHooks hooks(bench, "", &dialogs);
    Chart& chart = bench.createChart();
    bench.makeCurrent(chart);
    scriptSystemOf(chart).setLines({ "var x: integer;", "begin", "  x := 1;", "end." });
    EXPECT_TRUE(hooks.compileScript(chart));
    scriptSystemOf(chart).setLines({ "var x: integer;", "begin", "  x := ;", "end." });
    EXPECT_FALSE(hooks.compileScript(chart));
    ASSERT_EQ(dialogs.compilations.size(), 2U);
    EXPECT_EQ(dialogs.compilations[0], "ok");
    // The dialogs receive the same text that the hooks keep as their last message.
    EXPECT_EQ(dialogs.compilations[1], hooks.lastCompileMessage());
    EXPECT_EQ(dialogs.compilations[1].rfind("Ошибка компиляции в ", 0), 0U) << dialogs.compilations[1];
}

} // namespace
} // namespace kestrelon::core
