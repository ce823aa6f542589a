// The script editor: the layers field, the syntax list, compiling before closing, "=", the step
// run, and saving and opening trading-system files.

#include "gui/editor/ScriptEditor.h"
#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptHost.h"
#include "core/script/ScriptInterface.h"
#include "gui/editor/EditorSession.h"
#include "gui/editor/Qsci.h"
#include "gui/editor/ScriptLexers.h"
#include "gui/editor/WidgetTradingSystemUi.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

using namespace kestrelon;
using gui::ScriptEditor;

namespace {

// The application is created on first use and then shared by all tests of the program.
// QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// static. The closing null is not counted in argc.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "kestrelon-test";
    static char* argv[] = { name, nullptr };
    // Never destroyed: Qt's post routines at exit would outlive the font and style statics.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Binary mode keeps the line ends as they were written, so texts can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture that tests the editor without a main window: a workbench with one chart, and a session
// that links them to the editor. The script is set in memory, while paths for scripts and settings
// point into a temporary folder. Errors reported through ui go to one list and the editor's own
// messages to another, so a test can tell them apart.
class ScriptEditorTest : public ::testing::Test {
protected:
    ScriptEditorTest()
    {
        // Members are constructed before this body runs, so in the first test they exist before
        // the application does. None of them may need a QApplication in its constructor.
        application();
        chart = &workbench.createChart();
        workbench.makeCurrent(*chart);
        chart->historyFileName = "EURUSD.txt";
        chart->scriptFileName = dir.filePath(QStringLiteral("EURUSD.pas")).toStdString();
        ui.errorSink = [this](const QString& text) { errors << text; };
        // Answers each question with no, so a question about unsaved changes neither blocks a test
        // nor writes a file.
        ui.askSink = [](const core::YesNoQuestion&) { return false; };
        setScript(engine::Syntax::PascalScript, "// Проба\nvar i: integer;\nbegin\n  i := 1;\n  i := i + 1;\nend.");
    }

    // Puts the text straight into the chart's script engine and leaves the disk alone. Called
    // before open(), it decides what the editor starts with.
    void setScript(engine::Syntax syntax, const std::string& text)
    {
        core::ScriptTradingSystem& system = core::scriptSystemOf(*chart);
        system.setSyntax(syntax);
        system.instance().setText(text);
    }

    // The editor works on the session, which therefore is a member and outlives the editor
    // returned to the test. A second call would replace the session under an editor that is still
    // open, so a test opens only one. show() does not block, and the test can call the editor's
    // methods directly.
    std::unique_ptr<ScriptEditor> open()
    {
        session = std::make_unique<gui::EditorSession>(workbench, *chart, ui);
        session->setProgramIni(dir.filePath(QStringLiteral("kestrelon.ini")).toStdString());
        auto editor = std::make_unique<ScriptEditor>(*session);
        editor->setMessageSink([this](const QString& text) { messages << text; });
        editor->show();
        return editor;
    }

    QTemporaryDir dir;
    core::Workbench workbench;
    core::Chart* chart = nullptr;
    gui::WidgetTradingSystemUi ui;
    // Declared after workbench and ui, which it is built from, so it is destroyed before them.
    std::unique_ptr<gui::EditorSession> session;
    QStringList errors;
    QStringList messages;
};

TEST_F(ScriptEditorTest, LayersFieldKeepsZeroToTwentyAndReplacesAnEmptyTextBySelectedZero)
{
    auto editor = open();
    QLineEdit* layers = editor->layersField();
    EXPECT_EQ(layers->text(), "5");
    layers->setFocus();
    layers->selectAll();
    // The 2 replaces the selected text, the 5 makes it 25, and that is pulled down to the upper
    // limit of 20.
    QTest::keyClicks(layers, "25");
    EXPECT_EQ(layers->text(), "20");
    layers->selectAll();
    QTest::keyClick(layers, Qt::Key_Backspace);
    EXPECT_EQ(layers->text(), "0");
    EXPECT_EQ(layers->selectedText(), "0"); // the next key replaces it
    QTest::keyClicks(layers, "7x");         // letters never get in
    EXPECT_EQ(layers->text(), "7");
    EXPECT_TRUE(editor->isModified());
    // The chart takes over the number of layers when the editor's content is applied, so the check
    // of the chart comes after this call.
    editor->compileAndClose();
    EXPECT_EQ(chart->layersCount, 7);
}

TEST_F(ScriptEditorTest, ChangingTheSyntaxMarksTheTextModifiedAndEnablesSaveAndUndo)
{
    auto editor = open();
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(editor->action("acSave")->isEnabled());
    EXPECT_FALSE(editor->action("acUndo")->isEnabled());
    // Changing the index from code sends the same signal as a choice by the user. No character of
    // the text changes, yet the choice counts as an edit that can be undone.
    editor->syntaxList()->setCurrentIndex(3); // BasicScript
    EXPECT_TRUE(editor->isModified());
    EXPECT_TRUE(editor->action("acSave")->isEnabled());
    EXPECT_TRUE(editor->action("acUndo")->isEnabled());
    EXPECT_STREQ(editor->textArea()->lexer()->language(), "Basic");
}

// While the error box of a failed compilation is open, the status line and the caret already show
// that error, not the result of the compilation before.
TEST_F(ScriptEditorTest, TheErrorBoxOpensOverTheNewCompileResult)
{
    auto editor = open();
    // A successful compilation first puts a known text in the status line. If the box opened too
    // early, the sink below would still read that old text.
    ASSERT_TRUE(editor->compile());
    EXPECT_EQ(editor->statusText(), "Ошибок не обнаружено");

    QString statusAtBox;
    int lineAtBox = -1;
    // Replaces the fixture's sink to record the status line and the caret at the very moment the
    // error is reported, since looking after compile() could not show the order.
    ui.errorSink = [&](const QString& text) {
        errors << text;
        statusAtBox = editor->statusText();
        int column = 0;
        editor->textArea()->getCursorPosition(&lineAtBox, &column);
    };
    editor->textArea()->setText("// Ошибка\nbegin\n  Terminate := ;\nend.");
    EXPECT_FALSE(editor->compile());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(statusAtBox.toStdString(), errors.front().toStdString());
    EXPECT_TRUE(statusAtBox.startsWith("Ошибка компиляции в 3:")) << statusAtBox.toStdString();
    EXPECT_EQ(lineAtBox, 2); // 0-based: the third line
    EXPECT_EQ(editor->statusText().toStdString(), statusAtBox.toStdString());
}

TEST_F(ScriptEditorTest, CompileAndLoopStaysOpenOnAnErrorAndClosesAfterTheFix)
{
    setScript(engine::Syntax::PascalScript, "// Ошибка\nbegin\n  Terminate := ;\nend.");
    auto editor = open();
    editor->compileAndLoop();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->statusText().startsWith("Ошибка компиляции в 3:")) << editor->statusText().toStdString();
    // Exactly one entry also shows that the failed attempt did not go on to report anything else.
    ASSERT_EQ(errors.size(), 1); // the error box of CompileTS
    int line = 0;
    int column = 0;
    editor->textArea()->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 2); // 0-based: the third line

    editor->textArea()->setText("// Исправлено\nbegin\n  Terminate := True;\nend.");
    editor->compileAndLoop();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->exitReason(), ScriptEditor::Exit::CompileAndLoop);
    EXPECT_EQ(editor->statusText(), "Ошибок не обнаружено");
    EXPECT_EQ(core::scriptSystemOf(*chart).compileError(), nullptr);
    EXPECT_TRUE(chart->tsModified);
    // The window's place went into section ScriptEdit.
    const std::string ini = readFile(dir.filePath("kestrelon.ini"));
    EXPECT_NE(ini.find("[ScriptEdit]"), std::string::npos);
    EXPECT_NE(ini.find("ClassesVisible=0"), std::string::npos);
}

TEST_F(ScriptEditorTest, EvaluatesOnePlusTwoInEverySyntax)
{
    auto editor = open();
    // The index runs through the four entries of the syntax list, and the same expression has to
    // give 3 in each of them.
    for (int index = 0; index < 4; ++index) {
        editor->syntaxList()->setCurrentIndex(index);
        editor->compile(); // ApplyEditor gives the engine the syntax
        editor->expressionField()->setText("1+2");
        QTest::keyClick(editor->expressionField(), Qt::Key_Return);
        EXPECT_EQ(editor->resultField()->text(), "3") << editor->syntaxList()->currentText().toStdString();
        // The expression stays selected after the evaluation, so that typing replaces it.
        EXPECT_EQ(editor->expressionField()->selectedText(), "1+2");
    }
    // The result field still holds "3" from the last round. An incomplete expression must replace
    // it with something else, neither leaving it nor emptying it.
    editor->expressionField()->setText("1+");
    editor->evaluate();
    EXPECT_FALSE(editor->resultField()->text().isEmpty());
    EXPECT_NE(editor->resultField()->text(), "3");
}

TEST_F(ScriptEditorTest, StepRunVisitsTheLinesInOrderWithTheWindowAnswering)
{
    auto editor = open();
    std::vector<int> visited;
    QTimer presser;
    // Passing the editor as the context object ties the connection to its lifetime. The ticks
    // arrive in the event loop that the step run turns while it waits on a line.
    QObject::connect(&presser, &QTimer::timeout, editor.get(), [&] {
        // Ticks that come while the run is not waiting on a line are ignored; triggering the
        // action then would start a new run.
        if (!editor->stepping())
            return;
        visited.push_back(editor->steppedLine());
        EXPECT_FALSE(editor->action("acCompile")->isEnabled());
        editor->action("acStep")->trigger(); // F8 releases the line
    });
    presser.start(5);
    // The same action starts the run and releases each line. This first call returns only when the
    // script has finished, so the presser must already be running.
    editor->action("acStep")->trigger();
    presser.stop();
    // Only lines with a statement are visited: the assignments in 4 and 5, but not the
    // declaration, "begin" or "end.".
    EXPECT_EQ(visited, (std::vector<int> { 4, 5 }));
    EXPECT_EQ(messages, QStringList { "Пошаговое выполнение скрипта завершено!" });
    EXPECT_FALSE(editor->stepping());
    EXPECT_TRUE(editor->action("acCompile")->isEnabled());
    EXPECT_EQ(session->instance().variable("i").toReal(), 2.0);
}

TEST_F(ScriptEditorTest, ClosingDuringAStepRunEndsTheRunAndClosesTheWindow)
{
    auto editor = open();
    // The timer fires while step() below is waiting on the first line, because the run turns the
    // event loop there. close() has to end the run as well, or step() would not return.
    QTimer::singleShot(20, editor.get(), [&] {
        EXPECT_TRUE(editor->stepping());
        editor->close();
    });
    editor->step();
    EXPECT_FALSE(editor->stepping());
    EXPECT_FALSE(editor->isVisible());
    // The message about a completed run belongs to a script that reached its end, so an aborted
    // run must not show it.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(editor->exitReason(), ScriptEditor::Exit::Other);
}

TEST_F(ScriptEditorTest, SaveAsWritesTheFileAndOpenReadsItBack)
{
    auto editor = open();
    const QString path = dir.filePath("Other.pas");
    // One chooser serves both directions; the save flag decides which title is expected, and both
    // calls get the same path.
    editor->setFileChooser([&](const ScriptEditor::FileBox& box) -> std::optional<QString> {
        EXPECT_EQ(box.title, box.save ? "Сохранение файла торговой системы" : "Выбор файла торговой системы");
        return path;
    });
    editor->textArea()->setText("// Другая ТС\nbegin\n  Terminate := True;\nend.");
    editor->saveAs();
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->windowTitle(), "Редактор скрипта ТС - " + path);
    const std::string saved = readFile(path);
    // rfind() with position 0 can match only at the start, so the result 0 means that the file
    // begins with the script text.
    EXPECT_EQ(saved.rfind("// Другая ТС\nbegin\n", 0), 0U) << saved;
    // The settings are stored in the same file as the script, in INI sections.
    EXPECT_NE(saved.find("[Config]"), std::string::npos);

    // This edit is never saved. If opening had written it to the file first, the text read back
    // would start with it and not with the saved comment.
    editor->textArea()->setText("// Изменено\nbegin\nend.");
    editor->openSystem();
    EXPECT_TRUE(editor->textArea()->text().startsWith("// Другая ТС"));
    EXPECT_FALSE(editor->isModified());
}

TEST_F(ScriptEditorTest, NewTakesTheTemplateAndThePathInTheProgramFolder)
{
    // Set before the editor opens, because the path of a new system is built from this folder.
    workbench.programFolder = dir.path().toStdString();
    auto editor = open();
    editor->newSystem();
    EXPECT_TRUE(editor->textArea()->text().startsWith("// Имя новой ТС"));
    EXPECT_TRUE(editor->isModified());
    EXPECT_EQ(editor->syntaxList()->currentText(), "PascalScript");
    EXPECT_EQ(chart->scriptFileName, dir.filePath("EURUSD.pas").toStdString());
    // The template has to compile as it stands, without any input from the user.
    EXPECT_TRUE(editor->compile());
}

TEST_F(ScriptEditorTest, TheHelpItemWritesInterfaceTxtBesideTheSettingsAndOpensIt)
{
    auto editor = open();
    QString opened;
    // Records the path instead of starting another program to show the file.
    editor->setOpener([&](const QString& path) { opened = path; });
    editor->action("acInterface")->trigger();
    EXPECT_EQ(opened, dir.filePath("Interface.txt"));
    const std::string text = readFile(opened);
    EXPECT_EQ(text, core::scriptInterfaceText());
}

TEST_F(ScriptEditorTest, EverySyntaxGetsItsHighlighting)
{
    auto editor = open();
    // The order matches the entries of the syntax list, since one index is used for both.
    const char* languages[] = { "Pascal", "C++", "JavaScript", "Basic" };
    for (int index = 0; index < 4; ++index) {
        editor->syntaxList()->setCurrentIndex(index);
        ASSERT_NE(editor->textArea()->lexer(), nullptr);
        EXPECT_STREQ(editor->textArea()->lexer()->language(), languages[index]);
        // Comments navy italic, keywords bold, in every lexer.
        QsciLexer* lexer = editor->textArea()->lexer();
        bool comment = false;
        bool keyword = false;
        // Style numbers differ between lexers, so styles are recognised by their description.
        // Numbers without a style have an empty description and match neither test.
        for (int style = 0; style < 128; ++style) {
            const QString description = lexer->description(style).toLower();
            // A part of the description is enough here, so line, block and documentation comments
            // are all covered. Keywords are compared as a whole, which leaves secondary keyword
            // sets out.
            if (description.contains("comment")) {
                comment = true;
                EXPECT_TRUE(lexer->font(style).italic()) << languages[index];
                EXPECT_EQ(lexer->color(style), QColor(0, 0, 128)) << languages[index];
            }
            if (description == "keyword") {
                keyword = true;
                EXPECT_TRUE(lexer->font(style).bold()) << languages[index];
            }
        }
        // Without this a lexer whose descriptions matched nothing would pass, because none of the
        // checks above would have run.
        EXPECT_TRUE(comment && keyword) << languages[index];
    }
}

TEST(BasicScriptLexerTest, StylesCommentsKeywordsStringsAndNumbers)
{
    using L = gui::BasicScriptLexer;
    const QByteArray text = "Dim n ' note\nn = \"If\" & 12 /\\ block\nend /\\ Rem x\nremark = 1";
    const std::vector<int> styles = L::styles(text);
    // Gives the style of the first byte of the needle's first occurrence. The needle must occur in
    // the text, because indexOf() returns -1 otherwise and the index would be out of range.
    auto styleAt = [&](const char* needle) { return styles[static_cast<std::size_t>(text.indexOf(needle))]; };
    EXPECT_EQ(styleAt("Dim"), L::Keyword);
    EXPECT_EQ(styleAt(" n "), L::Default);
    EXPECT_EQ(styleAt("' note"), L::Comment);
    // "If" is a keyword elsewhere, but inside quotes it has to keep the style of the string.
    EXPECT_EQ(styleAt("\"If\""), L::String);
    EXPECT_EQ(styleAt("12"), L::Number);
    EXPECT_EQ(styleAt("block"), L::Comment);
    EXPECT_EQ(styleAt("end /"), L::Comment); // still inside the block comment
    EXPECT_EQ(styleAt("Rem x"), L::Comment);
    EXPECT_EQ(styleAt("remark"), L::Default); // a name that starts with "rem"
}

} // namespace
