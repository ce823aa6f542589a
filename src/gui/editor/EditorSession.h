#pragma once
// EditorSession: what the script editor does to the chart it edits, without any widget. The editor
// window holds the text; this class carries it onto the chart (ApplyEditor) and runs the
// trading-system operations on the chart and its TradingSystemDocument: CompileTS, New from the
// template with the default settings, Open (LoadTSFile), Save and Save as (SaveTS), AskSaveTS,
// the "=" evaluation and one run of the compiled script for the step run, both with the chart's
// dealer so that the script functions act on the chart.
//
// The document is the one the workbench's trading-system hooks keep for the chart (so the profile
// dialog and the desktop see the same parameters and encoding); a workbench without such hooks
// gets a document of the session's own. Errors and questions go to the TradingSystemUi given.

#include "core/common/Result.h"
#include "core/script/TradingSystemFile.h"
#include "engine/host/ScriptInstance.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {
class Chart;
class ScriptTradingSystem;
class TradingSystemHooks;
class Workbench;
}

namespace kestrelon::gui {

// The editor's side of ApplyEditor and of opening the editor.
struct EditorText {
    std::vector<std::string> lines; // UTF-8
    engine::Syntax syntax = engine::Syntax::PascalScript;
    int layersCount = core::kDefaultLayersCount;
    bool modified = false;
    int caretLine = 0; // 0-based, as the chart keeps it
    int caretColumn = 0;
};

// "line:column" of the engine's position text; {0, 0} when it is not one.
struct TextPosition {
    int line = 0;   // 1-based
    int column = 0; // 1-based
};
TextPosition parsePosition(std::string_view position);

class EditorSession {
public:
    // hooks: the workbench's trading-system hooks, which keep the chart's document; without them
    // (null) the session keeps its own.
    EditorSession(core::Workbench& workbench, core::Chart& chart, core::TradingSystemUi& ui,
                  core::TradingSystemHooks* hooks = nullptr);

    core::Chart& chart() { return m_chart; }
    core::Workbench& workbench() { return m_workbench; }
    core::TradingSystemDocument& document() { return *m_document; }
    core::ScriptTradingSystem& system();
    engine::ScriptInstance& instance();

    // The chart's trading system as the editor opens it.
    EditorText text();
    const std::string& fileName() const;
    std::string caption() const; // "Редактор скрипта ТС - " + the TS file path

    // ApplyEditor: the instance cleared, syntax, LayersCount, script, modified flag and caret onto
    // the chart.
    void apply(const EditorText& text);
    // CompileTS (the error box included); the error, none on success. beforeErrorBox is called
    // with the error just before its box is shown (the box waits for OK).
    std::optional<core::CompileError> compile(const std::function<void(const core::CompileError&)>& beforeErrorBox = {});
    // New after ApplyEditor: AskSaveTS, the path from the history file's name in the program's
    // folder, the template, the default trading-system settings of the program INI file.
    void newSystem();
    // Open after the file was chosen: ApplyEditor was done; AskSaveTS, LoadTSFile.
    void open(const std::string& path);
    // SaveTS to the current path, or to path when given (Save as). The error is also shown.
    core::Result<void> save(const std::optional<std::string>& path = std::nullopt);
    void askSave();

    // "=" in the chart's engine instance.
    engine::EvaluationResult evaluate(std::string_view expression);
    // One run of the compiled program on the chart (the step run's runner).
    core::Result<void> runOnce();

    std::string scriptsPath() const;
    // The program INI file: the hooks' when the workbench has trading-system hooks, else the one set.
    std::string programIni() const;
    void setProgramIni(std::string path) { m_programIni = std::move(path); }

private:
    int otherChartsLayersCount() const;

    core::Workbench& m_workbench;
    core::Chart& m_chart;
    core::TradingSystemUi& m_ui;
    core::TradingSystemHooks* m_hooks; // not owned; may be null
    core::TradingSystemDocument m_ownDocument;
    core::TradingSystemDocument* m_document = nullptr;
    std::string m_programIni;
};

} // namespace kestrelon::gui
