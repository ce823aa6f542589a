/*
 * Runs the modal script editor window: its widgets hold the text, syntax and layer count, and an
 * EditorSession carries them to the chart. Operations on the trading system first call apply(),
 * then the session, and New and Open afterwards reload the widgets from the session. Closing goes
 * through tryClose(), which compiles first and keeps the window open on an error. A step run waits
 * inside step() while events are still handled, so other handlers can be entered during it;
 * updateActions() disables those that must not run then, and a close request is put off until the
 * run has ended.
 */
#include "gui/editor/ScriptEditor.h"

#include "core/common/IniFile.h"
#include "core/history/Chart.h"
#include "core/results/ShellOpen.h"
#include "core/script/ScriptInterface.h"
#include "gui/app/Application.h"
#include "gui/editor/FunctionTree.h"
#include "gui/editor/Qsci.h"
#include "gui/editor/ScriptLexers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelon::gui {

namespace {

constexpr std::string_view kLayoutSection = "ScriptEdit";
// The two markers are set and removed together: the arrow points at the line where a step run
// waits, and the other colours its background.
constexpr int kArrowMarker = 0;
constexpr int kLineMarker = 1;

// Turns "\r\n" into "\n" before single "\r", otherwise a Windows line end would count as two
// breaks. "a\r\nb\n" splits into "a", "b" and an empty part, which is dropped, leaving two lines.
// An empty text still gives one empty line.
std::vector<std::string> splitLines(const QString& text)
{
    std::vector<std::string> lines;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = normalised.split(QLatin1Char('\n'));
    for (const QString& part : parts)
        lines.push_back(part.toStdString());
    // A final line break does not start another line of the script.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Counterpart of splitLines: no break is added after the last line, so {"a", "b"} becomes "a\nb"
// and splits into the same two lines again.
QString joinLines(const std::vector<std::string>& lines)
{
    QStringList parts;
    for (const std::string& line : lines)
        parts << QString::fromStdString(line);
    return parts.join(QLatin1Char('\n'));
}

// Small drawn pictures for the clipboard buttons, which the desktop style has none for.
enum class Picture { Cut, Copy, Paste };

QIcon drawnIcon(Picture picture)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 1.4));
    switch (picture) {
    case Picture::Cut:
        painter.drawLine(QPointF(6, 2), QPointF(13, 13));
        painter.drawLine(QPointF(14, 2), QPointF(7, 13));
        painter.drawEllipse(QPointF(5.5, 15.5), 3, 3);
        painter.drawEllipse(QPointF(14.5, 15.5), 3, 3);
        break;
    case Picture::Copy:
        // The white filling lets the front sheet, drawn second, cover the part of the back sheet
        // behind it.
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2.5, 2.5, 10, 12));
        painter.drawRect(QRectF(7.5, 5.5, 10, 12));
        break;
    case Picture::Paste:
        painter.setBrush(QColor(230, 200, 140));
        painter.drawRect(QRectF(3.5, 3.5, 13, 15));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(7.5, 1.5, 5, 4));
        painter.drawRect(QRectF(8.5, 8.5, 9, 10));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// Each value falls back on its own to the default in ScriptEditLayout, so an incomplete section is
// fine; with no path or an unreadable file all of them are defaults.
ScriptEditLayout readScriptEditLayout(const std::string& iniPath)
{
    ScriptEditLayout layout;
    if (iniPath.empty())
        return layout;
    core::IniFile ini(iniPath);
    if (!ini.load())
        return layout;
    layout.left = static_cast<int>(ini.readInteger(kLayoutSection, "Left", layout.left));
    layout.top = static_cast<int>(ini.readInteger(kLayoutSection, "Top", layout.top));
    layout.height = static_cast<int>(ini.readInteger(kLayoutSection, "Height", layout.height));
    layout.width = static_cast<int>(ini.readInteger(kLayoutSection, "Width", layout.width));
    layout.classesVisible = ini.readBool(kLayoutSection, "ClassesVisible", layout.classesVisible);
    return layout;
}

void writeScriptEditLayout(const std::string& iniPath, const ScriptEditLayout& layout)
{
    if (iniPath.empty())
        return;
    core::IniFile ini(iniPath);
    // A file that cannot be loaded is left alone, not replaced by one that holds just this
    // section.
    if (!ini.load())
        return;
    ini.writeInteger(kLayoutSection, "Left", layout.left);
    ini.writeInteger(kLayoutSection, "Top", layout.top);
    ini.writeInteger(kLayoutSection, "Height", layout.height);
    ini.writeInteger(kLayoutSection, "Width", layout.width);
    ini.writeBool(kLayoutSection, "ClassesVisible", layout.classesVisible);
    (void)ini.save();
}

// The step controller receives its two callbacks before the widgets exist, and lineReached() uses
// those widgets, so no step run may start before this constructor has finished. The first callback
// handles window events while the run waits at a line, which lets F8 or a close request get
// through.
ScriptEditor::ScriptEditor(EditorSession& session, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_step(
          session.instance(), [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); },
          [this](const engine::LineEvent& event) { lineReached(event); })
{
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setAccessibleName(tr("Редактор скрипта ТС"));

    // The frame gives the editor its menus, two movable toolbars and the status bar.
    m_frame = new QMainWindow(nullptr, Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    m_text = new QsciScintilla;
    m_text->setAccessibleName(tr("Текст скрипта"));
    m_text->setUtf8(true);
    m_text->setFont(scriptFont());
    m_text->setMarginsFont(scriptFont());
    m_text->setMarginType(0, QsciScintilla::NumberMargin);
    m_text->setMarginLineNumbers(0, true);
    m_text->setMarginWidth(0, QStringLiteral("00000"));
    m_text->setMarginType(1, QsciScintilla::SymbolMargin);
    m_text->setMarginWidth(1, 14);
    m_text->setMarginSensitivity(1, false);
    m_text->markerDefine(QsciScintilla::RightArrow, kArrowMarker);
    m_text->setMarkerBackgroundColor(QColor(0, 0, 128), kArrowMarker);
    m_text->markerDefine(QsciScintilla::Background, kLineMarker);
    m_text->setMarkerBackgroundColor(QColor(255, 255, 160), kLineMarker);
    m_text->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    m_text->setAutoIndent(true);
    m_text->setTabWidth(2);
    // Matches joinLines(), which joins with "\n", so typed and loaded lines end alike.
    m_text->setEolMode(QsciScintilla::EolUnix);
    m_text->setFolding(QsciScintilla::NoFoldStyle);

    m_tree = new FunctionTree;
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(m_text);
    m_splitter->addWidget(m_tree);
    // Extra width is shared four to one in favour of the text.
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 1);
    m_frame->setCentralWidget(m_splitter);

    m_status = new QLabel;
    m_status->setAccessibleName(tr("Результат компиляции"));
    m_frame->statusBar()->addWidget(m_status, 1);

    // The order matters: the clipboard actions connect to m_text, which must exist by now, and the
    // menus and toolbars look up the actions by id. The toolbars also create m_syntax and
    // m_layers, which updateActions() and loadText() use.
    createActions();
    createMenus();
    createToolbars();

    connect(m_text, &QsciScintilla::modificationChanged, this, [this] { updateActions(); });
    connect(m_text, &QsciScintilla::textChanged, this, [this] { updateActions(); });

    loadText(m_session.text());
    updateCaption();

    const ScriptEditLayout saved = readScriptEditLayout(m_session.programIni());
    setGeometry(saved.left, saved.top, saved.width, saved.height);
    m_actions.at(QStringLiteral("acClasses"))->setChecked(saved.classesVisible);
    // Called directly as well, because toggled is emitted only on a change: a new action is
    // unchecked, so a saved value of false would emit nothing and leave the tree visible.
    setClassesVisible(saved.classesVisible);
    updateActions();
}

ScriptEditor::~ScriptEditor()
{
    // A window destroyed while a step run waits ends that run (StepController removes its hook).
    m_step.stop();
}

// Creates an action and files it under its id, by which the menus, toolbars and updateActions()
// find it. The tool tip and status tip are set only for a non-empty hint, the shortcut only for a
// non-empty key.
QAction* ScriptEditor::addAction(const QString& id, const QString& caption, const QString& hint, const QKeySequence& key)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(id);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QWidget::addAction(action); // shortcuts work wherever the focus is in the window
    m_actions[id] = action;
    return action;
}

// Returns null for an unknown id. Callers here use the result unchecked, so an id they name must
// have been added in createActions().
QAction* ScriptEditor::action(const QString& id) const
{
    auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

void ScriptEditor::createActions()
{
    QStyle* style = QApplication::style();
    // The lambda drops the checked state that triggered passes, so member functions without
    // parameters can serve as handlers.
    auto connectTo = [this](QAction* action, void (ScriptEditor::*slot)()) {
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    QAction* a = addAction(QStringLiteral("acNew"), tr("Новая ТС"), tr("Новая ТС"));
    a->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    connectTo(a, &ScriptEditor::newSystem);
    a = addAction(QStringLiteral("acOpen"), tr("Загрузить"), tr("Загрузить"));
    a->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    connectTo(a, &ScriptEditor::openSystem);
    a = addAction(QStringLiteral("acSave"), tr("&Сохранить"), tr("Сохранить"));
    a->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    connectTo(a, &ScriptEditor::save);
    a = addAction(QStringLiteral("acSaveAs"), tr("Сохранить как..."), tr("Сохранить как..."));
    connectTo(a, &ScriptEditor::saveAs);

    a = addAction(QStringLiteral("acCut"), tr("Вырезать"), {});
    // The drawn picture is used only when the desktop's icon theme has no icon of this name.
    a->setIcon(QIcon::fromTheme(QStringLiteral("edit-cut"), drawnIcon(Picture::Cut)));
    connect(a, &QAction::triggered, m_text, &QsciScintilla::cut);
    a = addAction(QStringLiteral("acCopy"), tr("Копировать"), {});
    a->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy"), drawnIcon(Picture::Copy)));
    connect(a, &QAction::triggered, m_text, &QsciScintilla::copy);
    a = addAction(QStringLiteral("acPaste"), tr("Вставить"), {});
    a->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste"), drawnIcon(Picture::Paste)));
    connect(a, &QAction::triggered, m_text, &QsciScintilla::paste);
    a = addAction(QStringLiteral("acUndo"), tr("Отменить"), {});
    a->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
    connect(a, &QAction::triggered, m_text, &QsciScintilla::undo);
    a = addAction(QStringLiteral("acFind"), tr("Найти (Ctrl+F)"), tr("Найти (Ctrl+F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
    a->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    connectTo(a, &ScriptEditor::find);
    a = addAction(QStringLiteral("acFindNext"), tr("Найти далее (F3)"), {}, QKeySequence(Qt::Key_F3));
    connectTo(a, &ScriptEditor::findNext);

    a = addAction(QStringLiteral("acCompile"), tr("Скомпилировать"), tr("Скомпилировать"),
                  QKeySequence(Qt::CTRL | Qt::Key_F9));
    a->setIcon(style->standardIcon(QStyle::SP_DialogApplyButton));
    connect(a, &QAction::triggered, this, [this] { (void)compile(); });
    a = addAction(QStringLiteral("acCompileAndClose"), tr("Скомпилировать и выйти"), tr("Скомпилировать и выйти"));
    a->setIcon(style->standardIcon(QStyle::SP_DialogOkButton));
    connectTo(a, &ScriptEditor::compileAndClose);
    a = addAction(QStringLiteral("acCompileAndLoop"), tr("Скомпилировать и запустить цикл"),
                  tr("Скомпилировать и запустить цикл"), QKeySequence(Qt::Key_F9));
    a->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
    connectTo(a, &ScriptEditor::compileAndLoop);
    a = addAction(QStringLiteral("acStep"), tr("Пошаговое выполнение"), tr("Пошаговое выполнение"),
                  QKeySequence(Qt::Key_F8));
    a->setIcon(style->standardIcon(QStyle::SP_MediaSkipForward));
    connectTo(a, &ScriptEditor::step);
    a = addAction(QStringLiteral("acClasses"), tr("Дерево функций и классов"), tr("Дерево функций и классов"));
    a->setCheckable(true);
    a->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(a, &QAction::toggled, this, [this](bool on) { setClassesVisible(on); });
    a = addAction(QStringLiteral("acEvaluate"), QStringLiteral("="), tr("Вычислить результат"));
    connectTo(a, &ScriptEditor::evaluate);
    a = addAction(QStringLiteral("acInterface"), tr("Интерфейс взаимодействия скрипта с платформой"), {});
    connectTo(a, &ScriptEditor::showInterface);
}

void ScriptEditor::createMenus()
{
    QMenuBar* bar = m_frame->menuBar();
    QMenu* file = bar->addMenu(tr("Файл"));
    for (const char* id : { "acNew", "acOpen", "acSave", "acSaveAs" })
        file->addAction(action(QString::fromLatin1(id)));
    file->addSeparator();
    for (const char* id : { "acCompile", "acCompileAndClose", "acCompileAndLoop" })
        file->addAction(action(QString::fromLatin1(id)));
    // The menu names the step run in full; the button keeps the short caption.
    QAction* stepItem = file->addAction(tr("Пошаговое выполнение скрипта"));
    stepItem->setShortcut(QKeySequence(Qt::Key_F8));
    stepItem->setShortcutContext(Qt::WidgetShortcut); // the window-wide F8 is the action's
    connect(stepItem, &QAction::triggered, action(QStringLiteral("acStep")), &QAction::trigger);
    // The menu item is separate from acStep, so its enabled state has to be copied whenever the
    // action changes.
    connect(action(QStringLiteral("acStep")), &QAction::changed, stepItem,
            [this, stepItem] { stepItem->setEnabled(action(QStringLiteral("acStep"))->isEnabled()); });

    QMenu* edit = bar->addMenu(tr("Правка"));
    for (const char* id : { "acUndo", "acCut", "acCopy", "acPaste" })
        edit->addAction(action(QString::fromLatin1(id)));
    edit->addSeparator();
    edit->addAction(action(QStringLiteral("acFind")));
    edit->addAction(action(QStringLiteral("acFindNext")));
    edit->addSeparator();
    edit->addAction(action(QStringLiteral("acClasses")));

    QMenu* help = bar->addMenu(tr("Помощь"));
    help->addAction(action(QStringLiteral("acInterface")));
}

void ScriptEditor::createToolbars()
{
    QToolBar* tools = new QToolBar(tr("Панель инструментов"));
    tools->setObjectName(QStringLiteral("ToolBar"));
    tools->setToolTip(tr("Панель инструментов"));
    tools->setIconSize(QSize(18, 18));
    // A null entry stands for a separator.
    for (const char* id : std::initializer_list<const char*> {
             "acNew", "acOpen", "acSave", nullptr, "acCut", "acCopy", "acPaste", "acUndo", "acFind", nullptr,
             "acCompile", "acCompileAndClose", "acCompileAndLoop", "acStep", "acClasses" }) {
        if (id == nullptr)
            tools->addSeparator();
        else
            tools->addAction(action(QString::fromLatin1(id)));
    }
    tools->addSeparator();
    tools->addWidget(new QLabel(tr(" Синтаксис ")));
    m_syntax = new QComboBox;
    m_syntax->setAccessibleName(tr("Синтаксис"));
    // The items must follow the numeric order of engine::Syntax, since setSyntax() and
    // currentText() convert between index and enumerator by a plain cast.
    for (engine::Syntax syntax : { engine::Syntax::PascalScript, engine::Syntax::CppScript, engine::Syntax::JScript,
                                   engine::Syntax::BasicScript })
        m_syntax->addItem(QString::fromUtf8(engine::syntaxName(syntax).data()));
    // Connected only after the items are added: the first item moves the index from -1 to 0, and
    // syntaxChanged() would then mark the text modified and reach m_layers in updateActions()
    // before it is created.
    connect(m_syntax, &QComboBox::currentIndexChanged, this, [this](int index) { syntaxChanged(index); });
    tools->addWidget(m_syntax);
    tools->addWidget(new QLabel(tr(" Число графических слоев ")));
    m_layers = new QLineEdit;
    m_layers->setAccessibleName(tr("Число графических слоев"));
    m_layers->setMaxLength(2);
    m_layers->setFixedWidth(m_layers->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    m_layers->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_layers));
    // textEdited reports the user's typing only, so the setText() calls in layersEdited() do not
    // call it again.
    connect(m_layers, &QLineEdit::textEdited, this, [this](const QString& text) { layersEdited(text); });
    tools->addWidget(m_layers);
    m_frame->addToolBar(Qt::TopToolBarArea, tools);
    // A floating toolbar (a tool window without a close button) is titled with the toolbar's hint.
    tools->setWindowTitle(tr("Панель инструментов"));

    m_frame->addToolBarBreak();
    QToolBar* evaluation = new QToolBar(tr("Панель вычислений"));
    evaluation->setObjectName(QStringLiteral("EvaluationBar"));
    evaluation->addWidget(new QLabel(tr(" Вычислить ")));
    m_expression = new QLineEdit;
    m_expression->setToolTip(tr("Выражение"));
    m_expression->setAccessibleName(tr("Выражение"));
    m_expression->setMinimumWidth(260);
    evaluation->addWidget(m_expression);
    auto* equals = new QToolButton;
    equals->setDefaultAction(action(QStringLiteral("acEvaluate")));
    equals->setToolButtonStyle(Qt::ToolButtonTextOnly);
    evaluation->addWidget(equals);
    m_result = new QLineEdit;
    m_result->setToolTip(tr("Результат"));
    m_result->setAccessibleName(tr("Результат"));
    m_result->setMinimumWidth(260);
    evaluation->addWidget(m_result);
    connect(m_expression, &QLineEdit::returnPressed, this, &ScriptEditor::evaluate);
    // Enter in the result field evaluates too, so the expression can be repeated from either
    // field.
    connect(m_result, &QLineEdit::returnPressed, this, &ScriptEditor::evaluate);
    m_frame->addToolBar(Qt::TopToolBarArea, evaluation);
}

// setModified() comes last, because filling the editor can itself change its modified state and
// the flag has to end as the chart had it.
void ScriptEditor::loadText(const EditorText& text)
{
    setSyntax(text.syntax, false);
    m_layers->setText(QString::number(text.layersCount));
    m_text->setText(joinLines(text.lines));
    m_text->setCursorPosition(text.caretLine, text.caretColumn);
    setModified(text.modified);
}

EditorText ScriptEditor::currentText() const
{
    EditorText text;
    text.lines = splitLines(m_text->text());
    // The index is -1 when nothing is selected; it is raised to 0, the first syntax. An empty
    // layer field likewise reads as 0, since toInt() returns 0 on failure.
    text.syntax = static_cast<engine::Syntax>(std::max(0, m_syntax->currentIndex()));
    text.layersCount = m_layers->text().toInt();
    text.modified = isModified();
    m_text->getCursorPosition(&text.caretLine, &text.caretColumn);
    return text;
}

// Needed before session operations that work on the chart, as the session does not see the
// widgets.
void ScriptEditor::apply()
{
    m_session.apply(currentText());
}

// Used both for loading and for the user's choice in the box; markModified tells them apart, so
// that loading a system does not make it look edited.
void ScriptEditor::setSyntax(engine::Syntax syntax, bool markModified)
{
    const int index = static_cast<int>(syntax);
    if (m_syntax->currentIndex() != index) {
        // Without the blocker the index change would call syntaxChanged(), which sets the lexer a
        // second time and marks the text modified.
        const QSignalBlocker blocker(m_syntax);
        m_syntax->setCurrentIndex(index);
    }
    QsciLexer* previous = m_text->lexer();
    m_text->setLexer(createScriptLexer(syntax, m_text));
    // The old lexer is deleted only after the editor has the new one, so the editor does not refer
    // to a deleted object. On the first call there is none, and deleting null does nothing.
    delete previous;
    // Set again because a new lexer brings its own styles to the editor.
    m_text->setMarginsFont(scriptFont());
    if (markModified)
        setModified(true);
}

void ScriptEditor::syntaxChanged(int index)
{
    if (index < 0)
        return;
    setSyntax(static_cast<engine::Syntax>(index), true);
}

// Corrects the field while the user types. An emptied field becomes a selected "0", so the next
// digit replaces it; a number above kMaxLayers becomes kMaxLayers.
void ScriptEditor::layersEdited(const QString& text)
{
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < 0) {
        m_layers->setText(QStringLiteral("0"));
        m_layers->selectAll();
    } else if (value > core::kMaxLayers) {
        m_layers->setText(QString::number(core::kMaxLayers));
    }
    setModified(true);
}

// The text widget knows only about changes to the text; m_extraModified stands for the others,
// such as syntax, layer count or a new system.
bool ScriptEditor::isModified() const
{
    return m_text->isModified() || m_extraModified;
}

// Setting the flag leaves the text widget's own state alone, while clearing has to reset both, or
// isModified() would stay true.
void ScriptEditor::setModified(bool modified)
{
    m_extraModified = modified;
    if (!modified)
        m_text->setModified(false);
    updateActions();
}

void ScriptEditor::updateCaption()
{
    setWindowTitle(QString::fromStdString(m_session.caption()));
}

QString ScriptEditor::statusText() const
{
    return m_status->text();
}

// Brings the controls in line with the modified flag and the step run, so it has to be called
// whenever either changes.
void ScriptEditor::updateActions()
{
    const bool idle = !m_step.active();
    const bool modified = isModified();
    action(QStringLiteral("acSave"))->setEnabled(modified && idle);
    action(QStringLiteral("acUndo"))->setEnabled(modified);
    // acStep is not in this list: during a run it must stay usable, because it moves the waiting
    // run on.
    for (const char* id : { "acNew", "acOpen", "acSaveAs", "acCompile", "acCompileAndClose", "acCompileAndLoop" })
        action(QString::fromLatin1(id))->setEnabled(idle);
    m_syntax->setEnabled(idle);
    m_layers->setEnabled(idle);
}

// Takes the engine's 1-based position and moves the 0-based caret: 12 and 5 become row 11, column
// 4. The {0, 0} of an unreadable position ends at the start of the text.
void ScriptEditor::showPosition(int line, int column)
{
    m_text->setFocus();
    const int row = std::max(0, line - 1);
    m_text->setCursorPosition(row, std::max(0, column - 1));
    m_text->ensureLineVisible(row);
}

// Returns true only when the script compiled. step() and tryClose() rely on this to stop at an
// error with the window still open.
bool ScriptEditor::compile()
{
    apply();
    // The error shows in the text and the status line before its box opens, not after OK.
    const auto showError = [this](const core::CompileError& error) {
        const TextPosition at = parsePosition(error.position);
        showPosition(at.line, at.column);
        m_status->setText(QString::fromStdString(core::compileErrorText(error)));
    };
    const std::optional<core::CompileError> error = m_session.compile(showError);
    if (error) {
        // Repeated after the box is closed, so the caret and status line show the error even if
        // they changed meanwhile or no box was shown.
        showError(*error);
        return false;
    }
    m_status->setText(tr("Ошибок не обнаружено"));
    // The variables and routines in the tree come from the compiled program, so a visible tree is
    // refilled; a hidden one is filled when it is shown.
    if (m_tree->isVisible())
        m_tree->attach(m_session.instance());
    return true;
}

void ScriptEditor::compileAndClose()
{
    tryClose(Exit::Other);
}
void ScriptEditor::compileAndLoop()
{
    tryClose(Exit::CompileAndLoop);
}

// Escape arrives here; without this override the dialog would close without compiling or saving
// its layout.
void ScriptEditor::reject()
{
    tryClose(Exit::Other);
}

void ScriptEditor::closeEvent(QCloseEvent* event)
{
    // The event is refused so that Qt does not close the window by itself; done() in tryClose()
    // ends the dialog once the script compiles.
    event->ignore();
    tryClose(Exit::Other);
}

// The one way out of the window. While a step run is active it only notes the wish and stops the
// run; step() calls it again with the same exit when the run has returned. Otherwise the script
// must compile before the layout is saved and the dialog ends.
void ScriptEditor::tryClose(Exit exit)
{
    if (m_step.active()) {
        // The run ends at its waiting line; step() then closes the window.
        m_closeAfterStep = true;
        m_pendingExit = exit;
        m_step.stop();
        return;
    }
    if (!compile())
        return;
    saveLayout();
    m_exit = exit;
    // Accepted is returned only for the exit that starts the loop; m_exit keeps the kind of exit
    // itself.
    done(exit == Exit::CompileAndLoop ? QDialog::Accepted : QDialog::Rejected);
}

void ScriptEditor::saveLayout()
{
    ScriptEditLayout layout;
    // geometry() leaves out the window's border and title, as does setGeometry() in the
    // constructor, so the window does not shift from one opening to the next.
    const QRect frame = geometry();
    layout.left = frame.left();
    layout.top = frame.top();
    layout.width = frame.width();
    layout.height = frame.height();
    layout.classesVisible = action(QStringLiteral("acClasses"))->isChecked();
    writeScriptEditLayout(m_session.programIni(), layout);
}

// A function set in m_chooseFile takes the place of the dialog. An empty result means the user
// cancelled, and callers then leave everything as it is.
std::optional<QString> ScriptEditor::chooseFile(const FileBox& box)
{
    if (m_chooseFile)
        return m_chooseFile(box);
    QFileDialog dialog(this, box.title, box.folder, tr("Pascal Script (*.pas);;Все файлы (*.*)"));
    dialog.setDefaultSuffix(QStringLiteral("pas"));
    if (box.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::ReadOnly, false);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void ScriptEditor::inform(const QString& text)
{
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    QMessageBox::information(this, Application::title(), text);
}

void ScriptEditor::newSystem()
{
    // The typed text must be on the chart before the session asks about saving, or the question
    // and the saved file would concern an older text.
    apply();
    m_session.newSystem();
    const EditorText text = m_session.text();
    m_text->setText(joinLines(text.lines));
    m_text->setCursorPosition(0, 0);
    // Marks the text as modified, since the new system exists in no file yet.
    setSyntax(text.syntax, true);
    m_layers->setText(QString::number(text.layersCount));
    setModified(true);
    updateCaption();
}

void ScriptEditor::openSystem()
{
    const std::optional<QString> path
        = chooseFile({ false, tr("Выбор файла торговой системы"), QString::fromStdString(m_session.scriptsPath()) });
    // Cancelling returns before apply(), so neither the chart nor the text has changed.
    if (!path)
        return;
    apply();
    m_session.open(path->toStdString());
    const EditorText text = m_session.text();
    setSyntax(text.syntax, false);
    m_layers->setText(QString::number(text.layersCount));
    m_text->setText(joinLines(text.lines));
    m_text->setCursorPosition(0, 0);
    // Comes after all widgets are filled, because setText() may mark the editor as changed.
    setModified(false);
    updateCaption();
}

void ScriptEditor::save()
{
    std::optional<std::string> path;
    // A system without a file name is saved like Save as. With a name, path stays empty and the
    // session writes to the current file.
    if (m_session.fileName().empty()) {
        const std::optional<QString> chosen = chooseFile(
            { true, tr("Сохранение файла торговой системы"), QString::fromStdString(m_session.scriptsPath()) });
        if (!chosen)
            return;
        path = chosen->toStdString();
    }
    apply();
    // The flag is cleared only after a successful save; after a failed one the text still counts
    // as modified and acSave stays available.
    if (m_session.save(path))
        setModified(false);
    updateCaption();
}

void ScriptEditor::saveAs()
{
    const std::optional<QString> chosen
        = chooseFile({ true, tr("Сохранение файла торговой системы"), QString::fromStdString(m_session.scriptsPath()) });
    if (!chosen)
        return;
    apply();
    if (m_session.save(chosen->toStdString()))
        setModified(false);
    updateCaption();
}

// The first call starts the run and returns only when it has ended. Later calls arrive while that
// one is still waiting, handled from its event loop, and move the run on from its line. What
// follows m_step.step() below is therefore executed once for each run.
void ScriptEditor::step()
{
    if (m_step.active()) {
        (void)m_step.step({});
        return;
    }
    // CompileTS first: it writes the script variables, so the compiler knows every name.
    if (!compile())
        return;
    // Remembered from before the run, so that a flag set earlier survives the setModified() at the
    // end.
    const bool wasModified = isModified();
    const core::StepOutcome outcome = m_step.step([this] {
        // Called here because the run is now about to start, so the controls that must rest during
        // it are disabled.
        updateActions();
        return m_session.runOnce();
    });
    clearStepMarker();
    updateActions();
    // Compiling once more shows this failure in the usual way, with caret, status line and box.
    if (outcome.kind == core::StepOutcome::Kind::CompileFailed) {
        (void)compile();
        return;
    }
    if (outcome.runError) {
        const TextPosition at = parsePosition(outcome.runError->where);
        if (at.line > 0)
            showPosition(at.line, at.column);
        m_status->setText(tr("Ошибка в скрипте ТС (") + QString::fromStdString(outcome.runError->where)
                          + QStringLiteral("): ") + QString::fromStdString(outcome.runError->message));
    }
    setModified(wasModified || isModified());
    if (m_closeAfterStep) {
        // Reset before tryClose(), so that if compilation fails and the window stays open, the
        // next step run does not close it.
        m_closeAfterStep = false;
        tryClose(m_pendingExit);
        return;
    }
    inform(QString::fromUtf8(core::kStepRunFinishedMessage.data(),
                             static_cast<qsizetype>(core::kStepRunFinishedMessage.size())));
}

void ScriptEditor::lineReached(const engine::LineEvent& event)
{
    clearStepMarker();
    const int row = std::max(0, event.line - 1);
    m_text->markerAdd(row, kArrowMarker);
    m_text->markerAdd(row, kLineMarker);
    showPosition(event.line, event.column);
    updateActions();
}

void ScriptEditor::clearStepMarker()
{
    m_text->markerDeleteAll(kArrowMarker);
    m_text->markerDeleteAll(kLineMarker);
}

// Evaluates in the chart's instance as it is: the text in the window is not applied or compiled
// first, so recent edits have no effect on the result. The expression is selected again so that
// typing replaces it.
void ScriptEditor::evaluate()
{
    const engine::EvaluationResult result = m_session.evaluate(m_expression->text().toStdString());
    m_result->setText(QString::fromStdString(result.text));
    m_expression->setFocus();
    m_expression->selectAll();
}

// Offers the selected text, or else the last search. The search is for plain text, ignores case,
// matches parts of words and goes on from the start after the end is reached.
void ScriptEditor::find()
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(this, tr("Найти"), tr("Текст:"), QLineEdit::Normal,
                                m_text->selectedText().isEmpty() ? m_findText : m_text->selectedText(), &ok);
    if (!ok || text.isEmpty())
        return;
    m_findText = text;
    m_text->findFirst(m_findText, false, false, false, true);
}

void ScriptEditor::findNext()
{
    if (m_findText.isEmpty()) {
        find();
        return;
    }
    // When there is no search to continue or it finds nothing more, a new one starts from the
    // caret with the remembered text.
    if (!m_text->findNext())
        m_text->findFirst(m_findText, false, false, false, true);
}

void ScriptEditor::showInterface()
{
    // Written afresh beside the program's settings, then opened with the desktop's viewer.
    const QString ini = QString::fromStdString(m_session.programIni());
    // Without an INI path the file goes into the current folder.
    const QString folder = ini.isEmpty() ? QDir::currentPath() : QFileInfo(ini).absolutePath();
    const QString path = QDir(folder).filePath(QStringLiteral("Interface.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::critical(this, Application::title(), file.errorString());
        return;
    }
    const std::string text = core::scriptInterfaceText();
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Closed before it is opened for viewing, so that the whole text has been written out.
    file.close();
    if (m_open)
        m_open(path);
    else
        core::DesktopOpener().open(path.toStdString());
}

void ScriptEditor::setClassesVisible(bool visible)
{
    // Filled at the moment of showing, as compile() does not refresh a hidden tree.
    if (visible)
        m_tree->attach(m_session.instance());
    m_tree->setVisible(visible);
}

} // namespace kestrelon::gui
