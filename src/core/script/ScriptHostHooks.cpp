/*
 * Turns a chart's script source into a program ready to run. Loading only replaces the script
 * lines; compileScript then builds the program, and restartScript rewinds that program without
 * building it again.
 */
#include "core/script/ScriptHostHooks.h"

#include "core/history/Workbench.h"
#include "core/script/ScriptLines.h"
#include "core/script/TemplateScript.h"

namespace kestrelon::core {

void ScriptHostHooks::loadTradingSystem(Chart& chart)
{
    ScriptTradingSystem& system = scriptSystemOf(chart);
    // Clearing also drops the compiled state, so restartScript returns false until the new lines
    // are compiled.
    system.clear();
    Result<std::vector<std::string>> lines = readScriptLines(chart.scriptFileName);
    // An unreadable file leaves an empty script, which compiles as the default script.
    system.setLines(lines ? std::move(*lines) : std::vector<std::string> {});
}

void ScriptHostHooks::loadDefaultTradingSystem(Chart& chart)
{
    ScriptTradingSystem& system = scriptSystemOf(chart);
    system.clear();
    // A system the chart already has may be set to another syntax.
    system.setSyntax(engine::Syntax::PascalScript);
    system.setLines(templateScriptLines());
}

std::vector<const Chart*> ScriptHostHooks::openCharts() const
{
    std::vector<const Chart*> open;
    // Borrowed pointers: the workbench keeps ownership, so the list is rebuilt per call.
    for (const auto& other : m_workbench.charts())
        open.push_back(other.get());
    return open;
}

bool ScriptHostHooks::restartScript(Chart& chart)
{
    return restartTradingSystem(scriptSystemOf(chart), chart, m_workbench.desk, openCharts());
}

bool ScriptHostHooks::compileScript(Chart& chart)
{
    ScriptTradingSystem& system = scriptSystemOf(chart);
    // Applied at each compile; restartScript keeps the earlier budget.
    system.setMemoryBudget(m_workbench.settings.scriptMemoryBytes());
    const CompileError* error = compileTradingSystem(system, chart, m_workbench.desk, openCharts());
    m_lastCompileMessage = error != nullptr ? compileErrorText(*error) : std::string();
    return error == nullptr;
}

} // namespace kestrelon::core
