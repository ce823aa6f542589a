#pragma once
// The script editor ("Редактор скрипта ТС - " + the trading-system file path): a modal window in
// which the user writes the trading system of the current chart. It edits the script with syntax
// highlighting, chooses the syntax and the number of graphic layers, compiles (and will not close
// while the script does not compile), steps through the script line by line, evaluates
// expressions in the chart's engine instance, shows the tree of functions and classes, and creates,
// opens and saves trading-system files. Everything it does to the chart goes through EditorSession.
//
// Closing during a step run: the run is stopped at the line it waits on (the rest of the script
// does not run, no finishing message is shown), and the window then closes as usual, i.e. only when
// the script compiles.
//
// The window's geometry and ClassesVisible are read from section ScriptEdit of the program INI
// file when the window is created and written when it closes successfully.

#include "core/script/StepController.h"
#include "gui/editor/EditorSession.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSplitter;
class QToolBar;
class QsciScintilla;

namespace kestrelon::gui {

class FunctionTree;

// Section ScriptEdit of the program INI file.
struct ScriptEditLayout {
    int left = 268;
    int top = 188;
    int height = 751;
    int width = 857;
    bool classesVisible = false;
};
ScriptEditLayout readScriptEditLayout(const std::string& iniPath);
void writeScriptEditLayout(const std::string& iniPath, const ScriptEditLayout& layout);

class ScriptEditor final : public QDialog {
    Q_OBJECT
public:
    enum class Exit { Other, CompileAndLoop };

    explicit ScriptEditor(EditorSession& session, QWidget* parent = nullptr);
    ~ScriptEditor() override;

    // How the window was closed: through "Скомпилировать и запустить цикл" or otherwise.
    Exit exitReason() const { return m_exit; }

    // The file boxes (tests answer them): the chosen path, none when cancelled.
    struct FileBox {
        bool save = false;
        QString title;
        QString folder;
    };
    void setFileChooser(std::function<std::optional<QString>(const FileBox&)> chooser)
    {
        m_chooseFile = std::move(chooser);
    }
    // Opens a file with the desktop's viewer (the help item's "Interface.txt"); unset: xdg-open.
    void setOpener(std::function<void(const QString&)> opener) { m_open = std::move(opener); }
    // Information boxes (the finishing message); unset: a message box.
    void setMessageSink(std::function<void(const QString&)> sink) { m_messageSink = std::move(sink); }

    // Parts, for the application and its tests.
    QAction* action(const QString& id) const;
    QsciScintilla* textArea() const { return m_text; }
    QComboBox* syntaxList() const { return m_syntax; }
    QLineEdit* layersField() const { return m_layers; }
    QLineEdit* expressionField() const { return m_expression; }
    QLineEdit* resultField() const { return m_result; }
    FunctionTree* functionTree() const { return m_tree; }
    QString statusText() const;
    bool isModified() const;
    bool stepping() const { return m_step.active(); }
    int steppedLine() const { return m_step.line(); }
    // Puts the caret at a 1-based line and column (the error position of a run-time error).
    void showPosition(int line, int column);

    // The actions.
    bool compile();
    void compileAndClose();
    void compileAndLoop();
    void newSystem();
    void openSystem();
    void save();
    void saveAs();
    void step();
    void evaluate();
    void find();
    void findNext();
    void showInterface();
    void setClassesVisible(bool visible);
    void updateActions();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolbars();
    QAction* addAction(const QString& id, const QString& caption, const QString& hint, const QKeySequence& key = {});
    void loadText(const EditorText& text);
    EditorText currentText() const;
    void apply();
    void setSyntax(engine::Syntax syntax, bool markModified);
    void syntaxChanged(int index);
    void layersEdited(const QString& text);
    void setModified(bool modified);
    void updateCaption();
    void lineReached(const engine::LineEvent& event);
    void clearStepMarker();
    void tryClose(Exit exit);
    void saveLayout();
    std::optional<QString> chooseFile(const FileBox& box);
    void inform(const QString& text);

    EditorSession& m_session;
    core::StepController m_step;
    QMainWindow* m_frame = nullptr;
    QsciScintilla* m_text = nullptr;
    FunctionTree* m_tree = nullptr;
    QSplitter* m_splitter = nullptr;
    QComboBox* m_syntax = nullptr;
    QLineEdit* m_layers = nullptr;
    QLineEdit* m_expression = nullptr;
    QLineEdit* m_result = nullptr;
    QLabel* m_status = nullptr;
    std::map<QString, QAction*> m_actions;
    bool m_extraModified = false; // a change QScintilla does not count (syntax, layers)
    bool m_closeAfterStep = false;
    Exit m_pendingExit = Exit::Other;
    Exit m_exit = Exit::Other;
    QString m_findText;
    std::function<std::optional<QString>(const FileBox&)> m_chooseFile;
    std::function<void(const QString&)> m_messageSink;
    std::function<void(const QString&)> m_open;
};

} // namespace kestrelon::gui
