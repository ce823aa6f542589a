/*
 * Moves a chart's trading system between the chart and a per-chart document keyed by the chart's
 * address. Both load paths fill the document and end in apply(), which hands it to the chart;
 * saving runs the other way, collecting from the chart first. Failures go to the dialogs when
 * there are any.
 */
#include "core/script/TradingSystemHooks.h"

#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ChartTradingSystem.h"
#include "core/script/TemplateSystem.h"

namespace kestrelon::core {

TradingSystemDocument& TradingSystemHooks::documentOf(const Chart& chart)
{
    // operator[] creates an empty document on first use; map references stay valid while other
    // charts are added, until forget() erases this entry.
    return m_documents[&chart];
}

void TradingSystemHooks::loadTradingSystem(Chart& chart)
{
    TradingSystemDocument& document = documentOf(chart);
    // Must precede loadTSFile, which receives only the document and takes the path from it.
    document.fileName = chart.scriptFileName;
    if (Result<void> loaded = loadTSFile(document); !loaded) {
        // An unreadable file leaves the chart's previous script, which CompileTS then compiles.
        m_loadError = loaded.error();
        showError(loaded.error().message);
    }
    apply(chart);
}

void TradingSystemHooks::loadDefaultTradingSystem(Chart& chart)
{
    TradingSystemDocument& document = documentOf(chart);
    if (!m_programIni.empty()) {
        if (auto read = readTSSettingsFile(m_programIni, document.settings, SettingsOwner::Chart); !read) {
            m_loadError = read.error();
            showError(read.error().message);
        }
    }
    document.script = templateScriptLines();
    document.encoding = TextEncoding::Utf8;
    document.crlf = false;
    apply(chart);
}

bool TradingSystemHooks::compileScript(Chart& chart)
{
    const bool ok = m_scriptHost.compileScript(chart);
    // Runs after the compile, so the message belongs to this compile.
    if (m_dialogs != nullptr)
        m_dialogs->compiled(chart, ok, lastCompileMessage());
    return ok;
}

void TradingSystemHooks::askSaveTradingSystem(Chart& chart)
{
    TradingSystemDocument& document = documentOf(chart);
    // askSaveTS and saveTS see only the document, so collecting comes first.
    collectTradingSystem(chart, document);
    const auto question = askSaveTS(document, chart.caption);
    chart.tsModified = false;
    if (!question || !ask(*question))
        return;
    if (Result<void> saved = saveTS(document, m_workbench.settings.createBackup); !saved) {
        chart.tsModified = document.modified = true; // the changes are still unsaved
        showError(saved.error().message);
    }
}

void TradingSystemHooks::apply(Chart& chart)
{
    TradingSystemDocument& document = documentOf(chart);
    // The default path sets the file name only here.
    document.fileName = chart.scriptFileName;
    applyTradingSystem(chart, document);
}

} // namespace kestrelon::core
