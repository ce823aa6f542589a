/*
 * Carries a trading system from a document onto a chart and back, and compiles the chart's script.
 * The two copy functions mirror each other except for the parameters, which go only towards the
 * chart. Applying and compiling get the engine instance through scriptSystemOf, while collecting
 * only looks at what the chart already has.
 */
#include "core/script/ChartTradingSystem.h"

#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ChartOptimization.h"
#include "core/script/ScriptHost.h"
#include "engine/host/Syntax.h"

namespace kestrelon::core {

namespace {

engine::Syntax syntaxOf(std::string_view name)
{
    // An unknown syntax name falls back to PascalScript instead of failing, and a later collect
    // then writes PascalScript's name into the document.
    return engine::syntaxFromName(name).value_or(engine::Syntax::PascalScript);
}

} // namespace

void applyTradingSystem(Chart& chart, const TradingSystemDocument& document)
{
    ScriptTradingSystem& system = scriptSystemOf(chart);
    system.clear();
    system.setSyntax(syntaxOf(document.settings.syntaxType));
    system.setLines(document.script);
    chart.scriptFileName = document.fileName;
    chart.layersCount = document.settings.layersCount;
    chart.coding = document.settings.coding;
    chart.signals = document.settings.signals;
    chart.profile.loadCandles = document.settings.loadCandles;
    chart.tsModified = document.modified;
    chart.editorCaret = EditorCaret { document.caretLine, document.caretColumn };
    publishParameters(chart.trading, document.settings.parameters);
}

void collectTradingSystem(const Chart& chart, TradingSystemDocument& document)
{
    // The cast gives null when the chart has no system or one of another type. The document then
    // keeps its script and syntax, while the settings below are still copied.
    if (const auto* system = dynamic_cast<const ScriptTradingSystem*>(chart.trading.system.get())) {
        document.script = system->lines();
        document.settings.syntaxType = std::string(engine::syntaxName(system->syntax()));
    }
    document.fileName = chart.scriptFileName;
    document.settings.layersCount = chart.layersCount;
    document.settings.coding = chart.coding;
    document.settings.signals = chart.signals;
    document.settings.loadCandles = chart.profile.loadCandles;
    document.modified = chart.tsModified;
    document.caretLine = chart.editorCaret.line;
    document.caretColumn = chart.editorCaret.column;
}

void ChartScriptCompiler::clear()
{
    scriptSystemOf(m_chart).clear();
}

std::optional<CompileError> ChartScriptCompiler::compile(const std::vector<std::string>& script,
                                                         std::string_view syntaxType, const LayersArray&)
{
    ScriptTradingSystem& system = scriptSystemOf(m_chart);
    system.setSyntax(syntaxOf(syntaxType));
    system.setLines(script);
    // Rebuilt on each compile, so it matches the charts open at that moment; the pointers are
    // borrowed from the workbench.
    std::vector<const Chart*> open;
    for (const auto& chart : m_workbench.charts())
        open.push_back(chart.get());
    system.setMemoryBudget(m_workbench.settings.scriptMemoryBytes());
    // A null pointer means the script compiled; otherwise the error is copied out for the caller.
    if (const CompileError* error = compileTradingSystem(system, m_chart, m_workbench.desk, open))
        return *error;
    return std::nullopt;
}

} // namespace kestrelon::core
