/*
 * Moves a trading system between three places: the editor's EditorText, the chart with its script
 * instance, and the document that m_document points to. apply() puts the edited text onto the
 * chart; compile() and save() then collect the chart into the document and work on that, so edits
 * that were not applied first do not reach them. newSystem() and open() go the other way: they ask
 * about saving, fill the document and apply it to the chart, from which text() hands it back to
 * the editor.
 */
#include "gui/editor/EditorSession.h"

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ChartTradingSystem.h"
#include "core/script/ScriptHost.h"
#include "core/script/TemplateScript.h"
#include "core/script/TradingSystemHooks.h"

#include <algorithm>
#include <charconv>

namespace kestrelon::gui {

namespace {

// The session's boxes and chart side, with a word to the editor before the error box of a failed
// compilation, so that the window shows that error while the box is open.
class CompileUi : public core::TradingSystemUi {
public:
    // Keeps references only, so the three arguments must outlive this object; compile() builds it
    // on its stack for the length of one compileTS call.
    CompileUi(core::TradingSystemUi& ui, const core::TradingSystemDocument& document,
              const std::function<void(const core::CompileError&)>& beforeErrorBox)
        : m_ui(ui), m_document(document), m_beforeErrorBox(beforeErrorBox)
    {
    }
    void writeLog(std::string_view text) override { m_ui.writeLog(text); }
    void appendToLastLogLine(std::string_view text) override { m_ui.appendToLastLogLine(text); }
    void showTradingSystem(std::string_view name, std::string_view fileName) override
    {
        m_ui.showTradingSystem(name, fileName);
    }
    void showError(std::string_view text) override
    {
        // The document tells a compilation error from other errors: the callback runs only while
        // compileError is set, and an empty callback is skipped.
        if (m_document.compileError && m_beforeErrorBox)
            m_beforeErrorBox(*m_document.compileError);
        m_ui.showError(text);
    }
    bool ask(const core::YesNoQuestion& question) override { return m_ui.ask(question); }
    std::optional<std::string> chooseFile(const OpenFileRequest& request) override { return m_ui.chooseFile(request); }
    void clearChart() override { m_ui.clearChart(); }
    void openEditor() override { m_ui.openEditor(); }
    void startLoop(bool chartJustCleared) override { m_ui.startLoop(chartJustCleared); }

private:
    core::TradingSystemUi& m_ui;
    const core::TradingSystemDocument& m_document;
    const std::function<void(const core::CompileError&)>& m_beforeErrorBox;
};

} // namespace

// "12:5" gives {12, 5}. Text without a colon, or with no number at the start of either half, such
// as "12:" or ":5", gives {0, 0}. Whatever follows the digits is ignored, so "12:5 x" still gives
// {12, 5}.
TextPosition parsePosition(std::string_view position)
{
    TextPosition result;
    const std::size_t colon = position.find(':');
    if (colon == std::string_view::npos)
        return result;
    int line = 0;
    int column = 0;
    const auto l = std::from_chars(position.data(), position.data() + colon, line);
    const auto c = std::from_chars(position.data() + colon + 1, position.data() + position.size(), column);
    if (l.ec != std::errc() || c.ec != std::errc())
        return result;
    return TextPosition { line, column };
}

EditorSession::EditorSession(core::Workbench& workbench, core::Chart& chart, core::TradingSystemUi& ui,
                             core::TradingSystemHooks* hooks)
    : m_workbench(workbench), m_chart(chart), m_ui(ui), m_hooks(hooks)
{
    if (m_hooks != nullptr)
        m_document = &m_hooks->documentOf(chart);
    else {
        // Without hooks the session's own document starts empty, so it is filled from the chart at
        // once and document() has the chart's state from the beginning.
        m_document = &m_ownDocument;
        core::collectTradingSystem(chart, m_ownDocument);
    }
}

core::ScriptTradingSystem& EditorSession::system()
{
    return core::scriptSystemOf(m_chart);
}
engine::ScriptInstance& EditorSession::instance()
{
    return system().instance();
}

EditorText EditorSession::text()
{
    EditorText text;
    text.lines = system().lines();
    text.syntax = system().syntax();
    text.layersCount = m_chart.layersCount;
    text.modified = m_chart.tsModified;
    text.caretLine = m_chart.editorCaret.line;
    text.caretColumn = m_chart.editorCaret.column;
    return text;
}

const std::string& EditorSession::fileName() const
{
    return m_chart.scriptFileName;
}

std::string EditorSession::caption() const
{
    return "Редактор скрипта ТС - " + m_chart.scriptFileName;
}

// The instance is cleared first and gets its syntax before its lines. A layer count outside 0 to
// kMaxLayers is brought to the nearer limit, whatever the caller's text held.
void EditorSession::apply(const EditorText& text)
{
    core::ScriptTradingSystem& script = system();
    script.clear();
    script.setSyntax(text.syntax);
    m_chart.layersCount = std::clamp(text.layersCount, 0, core::kMaxLayers);
    script.setLines(text.lines);
    m_chart.tsModified = text.modified;
    m_chart.editorCaret = core::EditorCaret { text.caretLine, text.caretColumn };
}

// The largest count among the other charts, not their sum: with 3 and 5 layers elsewhere the
// result is 5. It is 0 when this is the only chart.
int EditorSession::otherChartsLayersCount() const
{
    int layers = 0;
    for (const auto& other : m_workbench.charts())
        if (other.get() != &m_chart)
            layers = std::max(layers, other->layersCount);
    return layers;
}

// Compiles the document, not the chart's lines, so the chart is collected into it first and the
// script is compared with the chart's lines afterwards.
std::optional<core::CompileError> EditorSession::compile(const std::function<void(const core::CompileError&)>& beforeErrorBox)
{
    core::collectTradingSystem(m_chart, *m_document);
    core::ChartScriptCompiler compiler(m_workbench, m_chart);
    CompileUi ui(m_ui, *m_document, beforeErrorBox);
    core::compileTS(*m_document, compiler, m_workbench.desk.layers, otherChartsLayersCount(), ui);
    // A script of fewer than two lines was replaced by the default script.
    if (m_document->script != system().lines())
        system().setLines(m_document->script);
    return m_document->compileError;
}

void EditorSession::askSave()
{
    if (m_hooks != nullptr) {
        m_hooks->askSaveTradingSystem(m_chart);
        return;
    }
    // askSaveTS judges the collected document and may return no question, in which case no box
    // opens and nothing is saved.
    core::collectTradingSystem(m_chart, *m_document);
    const auto question = core::askSaveTS(*m_document, m_chart.caption);
    m_chart.tsModified = false;
    if (question && m_ui.ask(*question))
        (void)save();
}

void EditorSession::newSystem()
{
    // The question about saving has to come first, because the lines below overwrite the document
    // that still holds the old system.
    askSave();
    core::TradingSystemDocument& document = *m_document;
    document.fileName = core::tradingSystemPathFor(m_workbench.programFolder, m_chart.historyFileName);
    document.script = core::templateScriptLines();
    document.caretLine = document.caretColumn = 0;
    document.encoding = core::TextEncoding::Utf8;
    document.crlf = false;
    // With no INI path the document keeps the settings it has. A failed read is reported, but the
    // new system is still put onto the chart.
    if (const std::string ini = programIni(); !ini.empty()) {
        if (auto read = core::readTSSettingsFile(ini, document.settings, core::SettingsOwner::Chart); !read)
            m_ui.showError(read.error().message);
    }
    // Set before the document is applied, so that the new system counts as unsaved.
    document.modified = true;
    core::applyTradingSystem(m_chart, document);
}

void EditorSession::open(const std::string& path)
{
    askSave();
    core::TradingSystemDocument& document = *m_document;
    // The path goes into the document before loading, since loadTSFile gets nothing but the
    // document.
    document.fileName = path;
    if (auto loaded = core::loadTSFile(document); !loaded)
        m_ui.showError(loaded.error().message);
    document.modified = false;
    document.caretLine = document.caretColumn = 0;
    core::applyTradingSystem(m_chart, document);
}

core::Result<void> EditorSession::save(const std::optional<std::string>& path)
{
    core::collectTradingSystem(m_chart, *m_document);
    // Set after collecting, so that the collected state cannot replace the given path; the chart
    // gets it too, which keeps fileName() and caption() in step.
    if (path) {
        m_document->fileName = *path;
        m_chart.scriptFileName = *path;
    }
    core::Result<void> saved = core::saveTS(*m_document, m_workbench.settings.createBackup);
    // On failure the chart's modified flag stays as it was, and the caller gets the error as well
    // as the box.
    if (!saved) {
        m_ui.showError(saved.error().message);
        return saved;
    }
    m_chart.tsModified = false;
    return saved;
}

engine::EvaluationResult EditorSession::evaluate(std::string_view expression)
{
    // The dealer is built for this one call from the desk, log prefix and loop state of the
    // moment, so none of them is kept from an earlier evaluation.
    core::Dealer dealer(m_chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning);
    return system().evaluate(expression, &dealer);
}

core::Result<void> EditorSession::runOnce()
{
    core::Dealer dealer(m_chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning);
    return system().run(dealer);
}

std::string EditorSession::scriptsPath() const
{
    return m_workbench.settings.scriptsPath;
}

std::string EditorSession::programIni() const
{
    if (m_hooks != nullptr)
        return m_hooks->programIni();
    return m_programIni;
}

} // namespace kestrelon::gui
