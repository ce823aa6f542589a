/*
 * Joins the simulation core to the narrow main bar and to one window per open chart. The
 * constructor builds pump, driver, event receiver and load hooks around the workbench, then the
 * actions, bars and fields. Commands that step or load a chart pass through runAction(), which
 * nests by a depth counter, drops calls made inside a script or a load report, and leaves the
 * cleanup to afterRun(). The core answers through the four nested classes, which mark documents,
 * refresh fields and open windows. Closing is put off while a run lasts and then passes the exit
 * questions.
 */
#include "gui/app/MainWindow.h"
#include "gui/results/ResultsWindows.h"

#include "core/common/IniFile.h"
#include "core/common/OleDate.h"
#include "core/common/ProgramVersion.h"
#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Periods.h"
#include "core/history/Workbench.h"
#include "core/results/ShellOpen.h"
#include "core/script/ScriptHost.h"
#include "core/script/TradingSystemHooks.h"
#include "core/settings/HistoryProfile.h"
#include "core/settings/ProgramPaths.h"
#include "core/settings/ProgramSettings.h"
#include "core/trading/TradingConditions.h"
#include "core/trading/TradingEvents.h"
#include "gui/app/AboutBox.h"
#include "gui/app/Actions.h"
#include "gui/app/Application.h"
#include "gui/app/IdLoader.h"
#include "gui/app/LotChoices.h"
#include "gui/app/RunPump.h"
#include "gui/app/ScreenPlaces.h"
#include "gui/app/WindowDrag.h"
#include "gui/app/WindowLayout.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/ChartWindowControls.h"
#include "gui/editor/EditorActions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kestrelon::gui {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Day 0 of the OLE date count: day 2 is 01.01.1900. The date field also uses it as its minimum and
// as its value when no chart is open.
const QDate kOleEpoch(1899, 12, 30);

// During a run: the status texts and the log follow once a frame, the picture and the debug
// monitor four times a second.
constexpr int kFrameMs = 16;
constexpr int kSlowViewsMs = 250;

// Only the whole days count, the time being the fraction: 36526.75 is cut to 36526 and gives
// 01.01.2000.
QDate dateFromOle(double date)
{
    return kOleEpoch.addDays(static_cast<qint64>(std::floor(date)));
}

// The inverse of dateFromOle() for whole days: 01.01.2000 gives 36526.0, without a time of day.
double oleFromDate(const QDate& date)
{
    return static_cast<double>(kOleEpoch.daysTo(date));
}

} // namespace

// The windows' part of attaching trading systems: the questions (save a modified trading
// system?), the error boxes, the script poll.
class MainWindow::LoadDialogs final : public core::TradingSystemDialogs {
public:
    explicit LoadDialogs(MainWindow& window) : m_window(window) { }
    // Only a clear Yes counts as consent; every other answer is returned as false.
    bool ask(const core::YesNoQuestion& question) override
    {
        return m_window.questions().askYesNo(QString::fromStdString(question.title), QString::fromStdString(question.text))
               == Answer::Yes;
    }
    void showError(std::string_view message) override { m_window.showError(fromUtf8(message)); }
    void compiled(core::Chart& chart, bool ok, std::string_view message) override
    {
        // A trading system that runs for long inside one candle keeps the windows answering.
        core::scriptSystemOf(chart).setInterruptPoll([this] { m_window.m_pump->scriptPoll(); });
        // The poll above is installed whatever the result; ok decides only whether the message is
        // shown.
        if (!ok)
            m_window.showError(fromUtf8(message));
    }

private:
    MainWindow& m_window;
};

// The run of a history load: the driver's, with the loop run as a window action.
class MainWindow::LoadRun final : public core::ChartRunHooks {
public:
    explicit LoadRun(MainWindow& window) : m_window(window) { }
    void resetRunResults(core::Chart& chart) override { m_window.m_driver->resetRunResults(chart); }
    void runLoop(core::Chart& chart) override
    {
        // When the load itself runs inside runAction(), this call nests: the depth goes from 1 to
        // 2 and back to 1, so afterRun() still waits for the end of the whole load.
        m_window.runAction([&] { m_window.m_driver->runLoop(chart); });
    }
    void stepToCandle(core::Chart& chart, int num) override { m_window.m_driver->stepToCandle(chart, num); }

private:
    MainWindow& m_window;
};

// What a history load shows: the progress, the actions, the chart window of a chart that becomes
// current.
class MainWindow::LoadViews final : public core::ChartViewHooks {
public:
    explicit LoadViews(MainWindow& window) : m_window(window) { }
    void progress(core::LoadStage stage, int position, int maximum) override
    {
        m_window.showLoadProgress(stage, position, maximum);
    }
    void refreshActions() override { m_window.updateActions(); }
    void currentChartChanged(core::Chart* chart) override { m_window.currentChartChanged(chart); }
    void chartLoaded(core::Chart& chart) override
    {
        // The first progress report normally places the window; this call covers a load that ended
        // without one. The placed flag keeps it from happening twice.
        m_window.placeNewWindow();
        if (ChartDocument* document = m_window.documentOf(&chart)) {
            Q_EMIT document->historyLoaded();
            document->markChanged(ChartDocument::All);
        }
        // The period list depends on the period of the history just read, so it is refilled here.
        m_window.showCurrentChart();
    }

private:
    MainWindow& m_window;
};

// What the simulator tells the windows: it always concerns the current chart, whose document
// marks what changed.
class MainWindow::Events final : public core::TradingEvents {
public:
    explicit Events(MainWindow& window) : m_window(window) { }
    void candleShown(int, double, double) override { mark(ChartDocument::Status); }
    void monitorRefresh() override { mark(ChartDocument::Monitor); }
    void ordersChanged() override { mark(ChartDocument::Orders | ChartDocument::Monitor); }
    void candleProfits(double, double) override { mark(ChartDocument::Monitor); }
    void rolledOver() override { mark(ChartDocument::Monitor); }
    void statusBarChanged() override { mark(ChartDocument::Status); }
    void chartReset() override { mark(ChartDocument::All); }
    void monitorShowsStartDeposit(std::string_view startAccount) override
    {
        Q_EMIT m_window.monitorShowsStartDeposit(fromUtf8(startAccount));
    }
    void scriptRunFailed(std::string_view question) override
    {
        // The question comes with a failed script; Yes opens what the user would reach through
        // acTS, by triggering the shared action instead of calling its handler.
        if (m_window.questions().askYesNo(Application::title(), fromUtf8(question)) == Answer::Yes)
            m_window.actions().action("acTS")->trigger();
    }
    void generalError(std::string_view message) override { m_window.showError(fromUtf8(message)); }

private:
    // With no chart current there is no document to mark, and the notice is dropped.
    void mark(unsigned changes)
    {
        if (ChartDocument* document = m_window.currentDocument())
            document->markChanged(changes);
    }
    MainWindow& m_window;
};

// The order of the steps counts: each object is built after those it receives, and the fields
// exist only after createToolBars(). Until then their pointers are null, which the refresh methods
// test.
MainWindow::MainWindow(const QString& programIni, QWidget* parent)
    : QMainWindow(parent), m_workbench(std::make_unique<core::Workbench>()), m_programIni(programIni)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kestrelon ") + QString::fromStdString(core::programRelease()));
    // The pump gets functions and not pointers, because the current document and the splash change
    // during the program's life.
    m_pump = std::make_unique<RunPump>(RunPump::Views {
        [this] { return currentDocument(); },
        [this] { updateActions(); },
        [this] { return m_splash != nullptr && m_splash->isVisible(); },
    });
    m_driver = std::make_unique<core::RunDriver>(*m_workbench, m_pump.get());
    m_events = std::make_unique<Events>(*this);
    // The desk keeps a plain pointer to m_events; the destructor sets it back to null before the
    // object goes.
    m_workbench->desk.events = m_events.get();
    // This fills m_programIni when the caller gave no path, so it has to run before the trading
    // system hooks below take the path.
    loadProgramSettings();
    m_loadDialogs = std::make_unique<LoadDialogs>(*this);
    m_loadHooks
        = std::make_unique<core::TradingSystemHooks>(*m_workbench, m_programIni.toStdString(), m_loadDialogs.get());
    m_loadRun = std::make_unique<LoadRun>(*this);
    m_loadViews = std::make_unique<LoadViews>(*this);
    m_workbench->hooks = core::HistoryHooks { m_loadHooks.get(), m_loadRun.get(), m_loadViews.get() };

    m_actions = new Actions(this);
    // A narrow bar of the menu and the toolbars: no work area, and not resizable by the user.
    auto* nothing = new QWidget(this);
    // QMainWindow expects a central widget; one of zero height leaves only the menu and the bars.
    nothing->setFixedHeight(0);
    setCentralWidget(nothing);
    // The window now follows the size hint of its bars, so a field that changes its width would
    // resize the whole window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // With CustomizeWindowHint only the listed parts of the title bar are asked for, so there is
    // no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    createMenus();
    createToolBars();
    connectActions();
    new ChartWindowControls(*this);
    // The distance is asked for through a function, so a changed setting takes effect without
    // building the drag helper again.
    m_drag = new WindowDrag(*this, [this] { return static_cast<int>(m_workbench->settings.stuckSizeValue()); });
    // createField() sets m_image while the toolbars are built, so the handle can be added only
    // after createToolBars().
    m_drag->addHandle(m_image);
    WindowLayout::loadWindow(core::IniFile {}, *this); // the first start's places until the layout is read
    m_results = std::make_unique<ResultsWindows>(*this);
    new EditorActions(*this); // acTS, acLoadTS, acConfig, acCandlesProfile
    // Brings the fields to the state without a chart, before updateActions() sets which of them
    // are enabled.
    showCurrentChart();
    updateActions();
}

MainWindow::~MainWindow()
{
    // The results windows were built with a reference to this window, so they go while all of its
    // members still exist.
    m_results.reset();
    // Hiding the window moves the focus out of a field, whose handlers need the core: they go first.
    for (QObject* field : std::initializer_list<QObject*> { m_startAccount, m_lotParam, m_period, m_date, m_time })
        field->disconnect(this);
    // From here the core can call nothing back: the loop flag is down, and hooks and events are
    // cut off before the charts' windows are deleted.
    m_workbench->loopRunning = false;
    m_workbench->hooks = {};
    m_workbench->desk.events = nullptr;
    // The chart windows show charts the workbench owns: they go first, without the closing steps.
    for (OpenChart& open : m_charts) {
        // The pointer is null when the window was destroyed earlier; the destroyed handler in
        // ensureDocument() clears it.
        if (open.window != nullptr) {
            // Without this the destroyed and closing signals would reach handlers that walk or
            // change m_charts in the middle of this loop.
            open.window->disconnect(this);
            open.window->setCloseFilter({});
            delete open.window;
        }
        open.document->detach();
        delete open.document;
    }
    m_charts.clear();
    // These are windows pruneDocuments() closed but did not delete. A QPointer whose window is
    // gone already yields null, and deleting null does nothing.
    for (const QPointer<ChartWindow>& window : m_closedWindows)
        delete window.data();
}

core::TradingSystemHooks& MainWindow::tradingSystemHooks()
{
    return *m_loadHooks;
}

void MainWindow::showError(const QString& message, QWidget* over)
{
    // An installed sink takes the message in place of the box, and then over is not used.
    if (m_errorSink)
        m_errorSink(message);
    else
        m_questions.showError(Application::title(), message, over);
}

void MainWindow::loadProgramSettings()
{
    // The program INI file and folder: beside the executable, or the user's folders when installed.
    const core::ProgramPaths paths = core::currentProgramPaths(QCoreApplication::applicationFilePath().toStdString());
    // A path given to the constructor wins; the user's folders are prepared only when the path is
    // derived here.
    if (m_programIni.isEmpty()) {
        if (auto prepared = core::prepareUserFolders(paths); !prepared)
            showError(QString::fromStdString(prepared.error().message));
        m_programIni = QString::fromStdString(paths.iniFile);
    }
    m_paths = paths;
    core::IniFile ini(m_programIni.toStdString());
    // A failed load is reported but does not stop the start: the settings are then read from
    // whatever the object holds.
    if (auto loaded = ini.load(); !loaded)
        showError(QString::fromStdString(loaded.error().message));
    core::SettingsEnvironment environment;
    environment.programFolder = paths.programFolder;
    m_workbench->programFolder = environment.programFolder;
    core::LoadedSettings loaded = core::loadSettings(ini, environment);
    // Each problem is shown and the loop goes on, so one bad value does not keep the rest of the
    // settings from being used.
    for (const auto& problem : loaded.problems)
        showError(QString::fromStdString(problem.message));
    m_workbench->settings = loaded.settings;
    m_workbench->desk.minDeposit = loaded.minDeposit;
    // The trading conditions are derived from the settings, so this has to follow the assignment
    // above.
    m_workbench->desk.conditions = core::tradingConditionsFrom(m_workbench->settings);
    core::readProfile(ini, "Config", m_workbench->defaultProfile);
}

void MainWindow::createMenus()
{
    for (const BarEntry& bar : Actions::menus()) {
        QMenu* menu = menuBar()->addMenu(QCoreApplication::translate("Actions", bar.name));
        for (const char* item : bar.items) {
            // The items are character pointers; comparing them with == directly would compare
            // addresses, so the text is wrapped in a string_view first.
            if (std::string_view(item) == "-")
                menu->addSeparator();
            else
                menu->addAction(m_actions->action(item));
        }
    }
}

void MainWindow::createToolBars()
{
    for (const BarEntry& bar : Actions::toolBars()) {
        const QString caption = QCoreApplication::translate("Actions", bar.caption);
        auto* toolBar = new QToolBar(caption, this);
        // The object name identifies the bar whatever the language; the caption shown to the user
        // is translated.
        toolBar->setObjectName(QString::fromLatin1(bar.name));
        toolBar->setAccessibleName(caption);
        toolBar->setToolTip(bar.hint ? QCoreApplication::translate("Actions", bar.hint) : caption);
        toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        toolBar->setFloatable(false);
        toolBar->setIconSize(QSize(16, 16));
        for (const char* item : bar.items) {
            const std::string_view name(item);
            if (name == "-")
                toolBar->addSeparator();
            else if (QAction* action = m_actions->find(name))
                toolBar->addAction(action);
            else
                toolBar->addWidget(createField(item, toolBar));
        }
        addToolBar(Qt::TopToolBarArea, toolBar);
    }
}

// Builds one toolbar item that is no action and keeps a pointer to the ones used later. Labels are
// only returned, except the process label and the image. The caller puts the result into the bar.
QWidget* MainWindow::createField(const char* name, QWidget* parent)
{
    const std::string_view id(name);
    const auto label = [&](const QString& text) {
        auto* widget = new QLabel(text, parent);
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    const auto panel = [&](const QString& text, const QString& accessible) {
        QLabel* widget = label(text);
        widget->setFrameShape(QFrame::Panel);
        widget->setFrameShadow(QFrame::Sunken);
        widget->setAccessibleName(accessible);
        return widget;
    };
    if (id == "CandleLabel")
        return label(tr("Свеча № "));
    if (id == "Edit3") {
        m_candleNumber = panel(QStringLiteral("0"), tr("Номер свечи"));
        // Fixed widths: a new number or pair changes no layout (the bar is re-laid out otherwise,
        // once per frame during a loop).
        m_candleNumber->setFixedWidth(m_candleNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8);
        m_candleNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return m_candleNumber;
    }
    if (id == "Currency") {
        m_currency = panel(QString(), tr("Валюта"));
        m_currency->setFixedWidth(m_currency->fontMetrics().horizontalAdvance(QStringLiteral("GBP/USD")) + 10);
        return m_currency;
    }
    if (id == "Period") {
        m_period = new QComboBox(parent);
        m_period->setObjectName(QStringLiteral("Period"));
        m_period->setAccessibleName(tr("Период"));
        m_period->setToolTip(tr("Период"));
        m_period->setMinimumContentsLength(8);
        // activated() is sent only for a choice of the user, so refilling the list in
        // showCurrentChart() does not start a history update.
        connect(m_period, &QComboBox::activated, this, &MainWindow::periodChosen);
        return m_period;
    }
    if (id == "DateHistory") {
        m_date = new QDateEdit(parent);
        m_date->setObjectName(QStringLiteral("DateHistory"));
        m_date->setAccessibleName(tr("Дата свечи"));
        m_date->setCalendarPopup(true);
        m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_date->setMinimumDate(kOleEpoch);
        m_date->setDate(kOleEpoch);
        // A date picked by the user starts at midnight; one set by refreshRunFields() must leave
        // the time alone, hence the flag. The connection follows setDate(), at which point m_time
        // may not exist yet.
        connect(m_date, &QDateEdit::dateChanged, this, [this] {
            if (!m_showingChart)
                m_time->setText(QStringLiteral("00:00:00"));
        });
        return m_date;
    }
    if (id == "TimeHistory") {
        m_time = new QLineEdit(QStringLiteral("00:00:00"), parent);
        m_time->setObjectName(QStringLiteral("TimeHistory"));
        m_time->setAccessibleName(tr("Время свечи"));
        // This limits only the characters; the text goes to the driver's goToCandle() as it was
        // typed.
        m_time->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), m_time));
        m_time->setMaximumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:000")) + 12);
        return m_time;
    }
    if (id == "DepositLabel")
        return label(tr("Депозит "));
    if (id == "StartAccount") {
        m_startAccount = new QLineEdit(QStringLiteral("1000"), parent);
        m_startAccount->setObjectName(QStringLiteral("StartAccount"));
        m_startAccount->setAccessibleName(tr("Депозит"));
        m_startAccount->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_startAccount));
        m_startAccount->setMaximumWidth(m_startAccount->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
        // textEdited() reports typing only. Code that calls setText() has to write
        // desk.startAccount itself, as applyLayout() does.
        connect(m_startAccount, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_workbench->desk.startAccount = text.toStdString(); });
        connect(m_startAccount, &QLineEdit::editingFinished, this, &MainWindow::startAccountLeft);
        return m_startAccount;
    }
    if (id == "LotLabel")
        return label(tr("Управление лотом"));
    if (id == "LotParam") {
        m_lotParam = new QComboBox(parent);
        m_lotParam->setObjectName(QStringLiteral("LotParam"));
        m_lotParam->setAccessibleName(tr("Управление лотом"));
        m_lotParam->setEditable(true);
        // A typed lot stays in the edit field and does not lengthen the list.
        m_lotParam->setInsertPolicy(QComboBox::NoInsert);
        for (const QString& item : lotChoices())
            m_lotParam->addItem(item);
        // Eight characters are just enough for the largest listed lot, 10000000.
        m_lotParam->lineEdit()->setMaxLength(8);
        m_lotParam->setMaxVisibleItems(20);
        m_lotParam->setCurrentText(QStringLiteral("10000"));
        // Connected after the list and the initial text are set, so building the box calls no
        // handler; applyLayout() gives the desk its first lot.
        connect(m_lotParam, &QComboBox::currentTextChanged, this, &MainWindow::lotParamChanged);
        return m_lotParam;
    }
    if (id == "ProcessLabel") {
        // "Загрузка" and "Преобраз." while a history loads: the label keeps the widest width.
        m_processLabel = label(tr("Процесс "));
        int width = 0;
        for (const QString& text : { tr("Процесс "), tr("Загрузка "), tr("Преобраз. ") })
            width = std::max(width, m_processLabel->fontMetrics().horizontalAdvance(text));
        m_processLabel->setMinimumWidth(width);
        return m_processLabel;
    }
    if (id == "ProgressBar") {
        m_progress = new QProgressBar(parent);
        m_progress->setObjectName(QStringLiteral("ProgressBar"));
        m_progress->setAccessibleName(tr("Процесс"));
        // A range of 1 to 1 is the idle state, also used by refreshRunFields() when there are no
        // candles.
        m_progress->setRange(1, 1);
        m_progress->setTextVisible(false);
        m_progress->setMinimumWidth(120);
        return m_progress;
    }
    if (id == "Image1") {
        QLabel* image = label(QString());
        image->setFixedSize(22, 22);
        image->setToolTip(tr("Синхронное перемещение окон с залипанием"));
        image->setAccessibleName(image->toolTip());
        image->setPixmap(AboutBox::picture(20));
        image->setCursor(Qt::SizeAllCursor);
        m_image = image;
        return image;
    }
    // A name not handled above becomes a label showing the name itself, so the bar still gets a
    // widget for it.
    return label(QString::fromLatin1(name));
}

void MainWindow::connectActions()
{
    Actions& a = *m_actions;
    a.onTriggered("acOpenHistory", this, [this] { chooseHistory(); });
    a.onTriggered("acFirst", this, [this] { runAction([this] { m_driver->first(); }); });
    a.onTriggered("acNext", this, [this] { runAction([this] { m_driver->next(); }); });
    a.onTriggered("acNextPos", this, [this] { runAction([this] { m_driver->runLoop(core::LoopKind::NextPosition); }); });
    a.onTriggered("acLoop", this, [this] { runAction([this] { m_driver->runLoop(core::LoopKind::Loop); }); });
    // Stopping does not go through runAction(), which would drop it inside a script, the very case
    // where it is needed.
    a.onTriggered("acStop", this, [this] { stop(); });
    a.onTriggered("acGoTo", this, [this] { goToCandle(); });
    a.onTriggered("acClearAll", this, [this] { runAction([this] { m_driver->clearAll(); }); });
    a.onTriggered("acHistoryUpdate", this, [this] {
        runAction([this] {
            if (auto updated = m_driver->historyUpdate(); !updated)
                showError(QString::fromStdString(updated.error().message));
        });
    });
    a.onTriggered("acDropStatistic", this, [this] { dropStatistic(); });
    // Exit takes the same way as the window's close button, so closeEvent() decides about a
    // running loop and the questions.
    a.onTriggered("acExit", this, [this] { close(); });
    a.onTriggered("acAbout", this, [this] {
        AboutBox box(this);
        box.exec();
    });
    a.onTriggered("acHelp", this, [this] { openHelp(); });
    a.onTriggered("acIDLoader", this, [this] { startIdLoader(); });
}

ChartDocument* MainWindow::currentDocument() const
{
    return documentOf(m_workbench->currentChart());
}

ChartWindow* MainWindow::currentChartWindow() const
{
    return windowOf(currentDocument());
}

// Charts are matched by address. detached() is asked first, since a detached document no longer
// has a chart to compare.
ChartDocument* MainWindow::documentOf(const core::Chart* chart) const
{
    if (chart == nullptr)
        return nullptr;
    for (const OpenChart& open : m_charts) {
        if (!open.document->detached() && &open.document->chart() == chart)
            return open.document;
    }
    return nullptr;
}

// A null document matches no entry and gives null, so currentChartWindow() needs no test of its
// own.
ChartWindow* MainWindow::windowOf(const ChartDocument* document) const
{
    for (const OpenChart& open : m_charts) {
        if (open.document == document)
            return open.window;
    }
    return nullptr;
}

// The result is a separate list, so a caller's loop keeps its iterators when m_charts gains or
// loses an entry meanwhile.
std::vector<ChartDocument*> MainWindow::documents() const
{
    std::vector<ChartDocument*> documents;
    for (const OpenChart& open : m_charts) {
        if (!open.document->detached())
            documents.push_back(open.document);
    }
    return documents;
}

std::vector<ChartWindow*> MainWindow::chartWindows() const
{
    std::vector<ChartWindow*> windows;
    for (const OpenChart& open : m_charts) {
        if (open.window != nullptr && !open.document->detached())
            windows.push_back(open.window);
    }
    return windows;
}

// Returns the chart's document, creating document and window at the first call. Every signal
// between window, document and main window is connected here, before the window is shown and
// before documentOpened() tells the others.
ChartDocument& MainWindow::ensureDocument(core::Chart& chart)
{
    if (ChartDocument* existing = documentOf(&chart))
        return *existing;
    auto* document = new ChartDocument(chart, this);
    // The index is the number of windows open so far, so the first chart gets 0. The geometry is
    // written into the chart before its window is built.
    if (m_openingHistory)
        placeFreshChart(chart, static_cast<int>(chartWindows().size()));
    auto* window = new ChartWindow(*document);
    // The first flag says the stored place has not been applied yet. The second marks a chart
    // opened by the user while the main bar had no frame, for replaceFreshCharts() to place again.
    m_charts.push_back({ document, window, false, m_openingHistory && !framed(*this) });
    window->setCloseFilter([this, document] {
        // With no run the window may close at once.
        if (m_runDepth == 0)
            return true;
        // Stop the run; the window closes once it has ended.
        if (m_workbench->currentChart() == &document->chart())
            m_driver->stop();
        // The flag goes down for a window that is not current too, so closing any chart ends the
        // loop in progress.
        m_workbench->loopRunning = false;
        // A second click on the close button during the same run must not list the document twice.
        if (std::find(m_closeAfterRunCharts.begin(), m_closeAfterRunCharts.end(), document) == m_closeAfterRunCharts.end())
            m_closeAfterRunCharts.push_back(document);
        return false;
    });
    connect(window, &ChartWindow::activated, this, [this, document] {
        // A load in progress writes into the current chart: it stays current until the load's
        // action has ended, then the chart the user chose becomes current.
        if (m_loadingDepth > 0) {
            m_activatedDuringLoad = document;
            return;
        }
        // The chart must still belong to the workbench; an activation can also arrive for one that
        // is being closed.
        if (!document->detached() && m_workbench->chartIndex(document->chart()) >= 0)
            m_workbench->makeCurrent(document->chart());
    });
    connect(window, &ChartWindow::closing, this, [this, document] { closeChartWindow(*document); });
    // The window is only compared by address here, since by this signal its derived parts are
    // gone. Clearing the pointer keeps the destructor and the lookups from using it.
    connect(window, &QObject::destroyed, this, [this, window] {
        for (OpenChart& open : m_charts) {
            if (open.window == window)
                open.window = nullptr;
        }
    });
    connect(document, &ChartDocument::statusChanged, this, [this, document] {
        // The bar has one set of fields, so news from a chart in the background must not overwrite
        // them.
        if (document == currentDocument())
            refreshRunFields();
    });
    // Chart windows and companions draw from one counter, which lets companionsBefore() compare
    // their opening order.
    window->setProperty("kestrelonOrder", m_openOrder++);
    window->show();
    Q_EMIT documentOpened(document, window);
    return *document;
}

void MainWindow::placeFreshChart(core::Chart& chart, int index) const
{
    // A chart the user opens has no stored place: below the main bar, cascading after the others,
    // ending above the debug monitor and the journal so that their title bars stay in reach.
    const QRect place = freshChartGeometry(*this, index, m_results->companionWindows());
    core::ChartWindowState& state = chart.window;
    state.left = place.x();
    state.top = place.y();
    state.width = place.width();
    state.height = place.height();
}

void MainWindow::replaceFreshCharts()
{
    // A history opened at start (from the command line) may come before the window manager has
    // framed the main bar: its chart goes below the framed bar once the frame is known.
    if (!framed(*this))
        return;
    int index = 0;
    for (OpenChart& open : m_charts) {
        if (open.window == nullptr || open.document->detached())
            continue;
        // The flag is taken down as it is read, so later moves of the bar do not put back a window
        // the user has moved.
        if (std::exchange(open.freshUnframed, false)) {
            placeFreshChart(open.document->chart(), index);
            open.window->applyWindowState();
        }
        // Windows that stay where they are count too, so a chart keeps its step in the cascade:
        // the third window gets index 2 even when it is the only one placed.
        ++index;
    }
}

void MainWindow::placeNewWindow()
{
    // A chart's window keys are read before its history loads: the window takes them once.
    ChartDocument* document = currentDocument();
    for (OpenChart& open : m_charts) {
        if (open.document == document && !open.placed && open.window != nullptr) {
            open.window->applyWindowState();
            open.placed = true;
        }
    }
}

void MainWindow::showLoadProgress(core::LoadStage stage, int position, int maximum)
{
    // The first report comes after the chart's window keys were read, so the window takes its
    // place before the long part of the load.
    placeNewWindow();
    if (stage == core::LoadStage::Done) {
        m_processLabel->setText(tr("Процесс "));
        refreshRunFields();
        return;
    }
    m_processLabel->setText(stage == core::LoadStage::Converting ? tr("Преобраз. ") : tr("Загрузка "));
    // The maximum is at least 1 and the value is held within the range: position 0 of 200 shows as
    // 1, position 250 as 200.
    m_progress->setMaximum(std::max(1, maximum));
    m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
    // The window shows and answers while the history loads (the loader reports about every 1 % of
    // the file); no other history is opened and no run is started meanwhile.
    ++m_loadingDepth;
    // While this turns the event loop the raised counter makes runAction(), chooseHistory() and
    // openHistory() refuse, and the activation handler only note its document.
    m_pump->pumpIfDue();
    --m_loadingDepth;
}

void MainWindow::currentChartChanged(core::Chart* chart)
{
    // Entries of charts the workbench no longer has go first, so the lookups below see only live
    // ones.
    pruneDocuments();
    if (chart != nullptr) {
        ChartDocument& document = ensureDocument(*chart);
        if (ChartWindow* window = windowOf(&document)) {
            // A chart that becomes current again while its window is hidden gets the window back.
            if (window->isHidden())
                window->show();
        }
    }
    showCurrentChart();
    Q_EMIT documentChanged(currentDocument());
    updateActions();
}

// Brings m_charts in line with the workbench, dropping each entry whose chart is no longer there.
// It can run inside the close event of the very window it removes, so window and document are not
// deleted on the spot.
void MainWindow::pruneDocuments()
{
    for (auto it = m_charts.begin(); it != m_charts.end();) {
        ChartDocument* document = it->document;
        const bool open = !document->detached()
                          && std::any_of(m_workbench->charts().begin(), m_workbench->charts().end(),
                                         [&](const auto& chart) { return chart.get() == &document->chart(); });
        if (open) {
            ++it;
            continue;
        }
        document->detach();
        // The filter could refuse and the closing handler would come back here, so both are
        // removed before close(). The window is kept in m_closedWindows and deleted by the
        // destructor at the latest.
        if (it->window != nullptr) {
            it->window->setCloseFilter({});
            it->window->disconnect(this);
            it->window->close();
            m_closedWindows.emplace_back(it->window);
        }
        // Callers such as closeChartWindow() still hold a reference to the document, so it goes
        // only when control is back in the event loop.
        document->deleteLater();
        // erase() yields the next entry, which is why the loop header does not advance.
        it = m_charts.erase(it);
    }
}

void MainWindow::closeChartWindow(ChartDocument& document)
{
    if (document.detached())
        return;
    // Listeners are told while the chart still exists; after closeChart() they could no longer
    // read it.
    Q_EMIT documentClosing(&document);
    m_workbench->closeChart(document.chart());
    pruneDocuments();
    showCurrentChart();
    updateActions();
}

void MainWindow::updateActions()
{
    // Whether the debug monitor is open is taken from its action's check mark, not from the
    // window.
    const bool monitorExists = m_actions->action("acDebugMonitor")->isChecked();
    const core::ActionStates states = core::updateActions(core::actionInputs(*m_workbench, monitorExists));
    m_actions->apply(states);
    // This comes after apply(), since it narrows the states just set; in the other order they
    // would be enabled again.
    if (m_pump->scriptBusy()) {
        // A script runs for long inside one candle: only "Стоп" and what does not touch the run.
        for (QAction* action : m_actions->all()) {
            const QString id = action->objectName();
            if (id != QLatin1String("acDebugMonitor") && id != QLatin1String("acStatisticLog")
                && id != QLatin1String("acAbout") && id != QLatin1String("acHelp") && id != QLatin1String("acExit"))
                action->setEnabled(false);
        }
        // The loop above disabled acStop along with the rest, so it is switched on afterwards.
        m_actions->action("acStop")->setEnabled(true);
    }
    // The fields are created together with the toolbars, so this one test stands for all six.
    if (m_startAccount != nullptr) {
        m_candleNumber->setEnabled(states.candleNumber);
        m_startAccount->setEnabled(states.startAccount);
        m_lotParam->setEnabled(states.lotParam);
        m_period->setEnabled(states.periodBox);
        m_date->setEnabled(states.datePicker);
        m_time->setEnabled(states.timeField);
    }
    Q_EMIT actionsUpdated();
}

// The gate for everything that steps or loads a chart. Only the outermost call sets up and cleans
// up: if a load starts a loop, the depth goes 0, 1, 2, 1, 0 and afterRun() runs once. A dropped
// action is not reported to the caller.
void MainWindow::runAction(const std::function<void()>& action)
{
    // From inside a script run (the event loop turned by the engine's poll) the chart must not be
    // stepped again: the action is dropped.
    if (m_pump->insideScript())
        return;
    // Nor while a history loads (the event loop turns as it reports its progress).
    if (m_loadingDepth > 0)
        return;
    if (m_runDepth == 0) {
        m_pump->beginRun();
        // Slower refresh applies to every open chart, not just the current one; afterRun() sets
        // both intervals back to 0.
        for (ChartDocument* document : documents()) {
            document->setFrameInterval(kFrameMs);
            document->setSlowInterval(kSlowViewsMs);
        }
    }
    ++m_runDepth;
    action();
    --m_runDepth;
    if (m_runDepth == 0)
        afterRun();
}

// Runs with the depth already at 0, so windows closed from here pass their close filter.
void MainWindow::afterRun()
{
    m_pump->endRun();
    // However a load ended (also with an error in the file), the bar shows the run again.
    if (m_processLabel != nullptr && m_processLabel->text() != tr("Процесс ")) {
        m_processLabel->setText(tr("Процесс "));
        refreshRunFields();
    }
    // A chart window activated during a load, and still the active window now, makes its chart
    // current (a window the desktop activated as the load showed it and that lost the focus since
    // does not).
    if (ChartDocument* chosen = std::exchange(m_activatedDuringLoad, nullptr).data()) {
        const ChartWindow* chosenWindow = windowOf(chosen);
        if (!chosen->detached() && m_workbench->chartIndex(chosen->chart()) >= 0 && chosenWindow != nullptr
            && chosenWindow->isActiveWindow())
            m_workbench->makeCurrent(chosen->chart());
    }
    for (ChartDocument* document : documents()) {
        document->setFrameInterval(0);
        document->setSlowInterval(0);
    }
    // The last state is marked and flushed at once, so the chart does not stay at an earlier
    // candle when the run ends between two frames.
    if (ChartDocument* document = currentDocument()) {
        document->markChanged(ChartDocument::Candles | ChartDocument::Status | ChartDocument::Monitor);
        document->flush();
    }
    updateActions();
    // What was asked for during the run: close chart windows, then the program.
    std::vector<ChartDocument*> closing = std::exchange(m_closeAfterRunCharts, {});
    // The list was taken out of the member first, because closing changes the shared lists.
    // windowOf() only compares addresses, so a document removed in the meantime finds no window
    // and is skipped.
    for (ChartDocument* document : closing) {
        if (ChartWindow* window = windowOf(document))
            window->close();
    }
    // The close is queued, so it starts from the event loop after the caller of runAction() has
    // returned and not in the middle of its work.
    if (std::exchange(m_closeAfterRun, false))
        QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::dropStatistic()
{
    core::Chart* chart = m_workbench->currentChart();
    if (chart == nullptr)
        return;
    // The dealer is a temporary working on the chart, the desk and the loop flag it is given, so
    // its changes remain after this line.
    core::Dealer(*chart, m_workbench->desk, m_workbench->logPrefix, m_workbench->loopRunning).clearStatistic(1);
    if (ChartDocument* document = currentDocument()) {
        document->markChanged(ChartDocument::All);
        document->flush();
    }
    updateActions();
}

QString MainWindow::helpFile() const
{
    // The help page is named after the executable: a program file "kestrelon" looks for
    // "kestrelon.html" in the data folder. Only a last suffix is cut from the name.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QDir(QString::fromStdString(m_paths.dataFolder)).filePath(base + QStringLiteral(".html"));
}

void MainWindow::openHelp()
{
    core::DesktopOpener opener;
    (void)opener.open(helpFile().toStdString()); // a failure is ignored
}

void MainWindow::stop()
{
    // Ends a loop after the candle in progress; a script stuck inside one candle is interrupted.
    m_driver->stop();
}

void MainWindow::chooseHistory()
{
    // Tested before the dialog opens, so the user is not asked for a file that would be refused.
    // openHistory() tests again, since the dialog runs its own event loop.
    if (m_loadingDepth > 0 || m_pump->insideScript())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Открыть историю"), QString(),
                                                      tr("История (*.txt *.csv);;Все файлы (*)"));
    if (!path.isEmpty())
        openHistory(path);
}

bool MainWindow::openHistory(const QString& path)
{
    // These are the conditions under which runAction() drops its action. Without the test a
    // dropped load would leave opened at its initial null success and be returned as true.
    if (m_loadingDepth > 0 || m_pump->insideScript())
        return false;
    core::Result<core::Chart*> opened = core::Result<core::Chart*>(nullptr);
    // currentChartChanged() is called during the load and reaches ensureDocument(), which learns
    // from this flag that the chart has no stored place.
    m_openingHistory = true;
    // The chart keeps the whole path: a desktop restored from another working folder finds it.
    const std::string whole = QFileInfo(path).absoluteFilePath().toStdString();
    runAction([&] { opened = m_workbench->openHistory(whole); });
    m_openingHistory = false;
    pruneDocuments();
    showCurrentChart();
    updateActions();
    // The error box comes last, when lists, fields and actions already match what the failed load
    // left behind.
    if (!opened) {
        showError(QString::fromStdString(opened.error().message));
        return false;
    }
    return true;
}

// Fills currency and period list for the current chart, then lets refreshRunFields() do the values
// that change with every candle. Called before the toolbars exist, it does nothing.
void MainWindow::showCurrentChart()
{
    if (m_period == nullptr)
        return;
    m_showingChart = true;
    core::Chart* chart = m_workbench->currentChart();
    m_period->clear();
    if (chart == nullptr) {
        m_currency->clear();
        m_period->setCurrentIndex(-1);
    } else {
        m_currency->setText(QString::fromStdString(chart->currency));
        // Only periods the loaded history can be converted to are offered. A chart period missing
        // from them gives index -1, that is, no selection.
        for (const std::string& name : core::convertiblePeriods(chart->historyPeriod))
            m_period->addItem(QString::fromStdString(name));
        m_period->setCurrentIndex(m_period->findText(QString::fromStdString(chart->period)));
    }
    // The flag is not a counter, and refreshRunFields() raises and lowers it itself, so it is put
    // down first.
    m_showingChart = false;
    refreshRunFields();
}

void MainWindow::refreshRunFields()
{
    if (m_candleNumber == nullptr)
        return;
    m_showingChart = true;
    core::Chart* chart = m_workbench->currentChart();
    const int num = chart ? chart->num : 0;
    m_candleNumber->setText(QString::number(num));
    // An empty chart resets the bar but keeps date and time as they are; only without a chart do
    // they go back to their start values.
    if (chart == nullptr || chart->cnt() == 0) {
        m_progress->setRange(1, 1);
        m_progress->reset();
        if (chart == nullptr) {
            m_date->setDate(kOleEpoch);
            m_time->setText(QStringLiteral("00:00:00"));
        }
    } else {
        m_progress->setRange(1, std::max(1, chart->cnt()));
        // The range starts at 1 while num may be 0 before the first step: with 500 candles, 0
        // shows as 1 and leaves date and time untouched, 500 fills the bar.
        m_progress->setValue(std::clamp(num, 1, chart->cnt()));
        const core::TCandleRec& candle = chart->candle(std::clamp(num, 0, chart->cnt()));
        if (num > 0) {
            m_date->setDate(dateFromOle(candle.date));
            m_time->setText(QString::fromStdString(m_workbench->desk.dates.formatTime(candle.time)));
        }
    }
    m_showingChart = false;
}

void MainWindow::goToCandle()
{
    // Both fields are read before the run, because the run itself rewrites them as it shows other
    // candles.
    const double date = oleFromDate(m_date->date());
    const std::string time = m_time->text().toStdString();
    runAction([&] {
        if (auto moved = m_driver->goToCandle(date, time); !moved)
            showError(QString::fromStdString(moved.error().message));
    });
}

// Called when the field is left or Enter is pressed. The driver may put another amount into
// desk.startAccount and return true; the field then shows that amount, selected for typing over.
void MainWindow::startAccountLeft()
{
    m_workbench->desk.startAccount = m_startAccount->text().toStdString();
    const bool replaced = m_driver->startDepositChanged();
    if (replaced) {
        m_startAccount->setText(QString::fromStdString(m_workbench->desk.startAccount));
        m_startAccount->selectAll();
    }
    // The deposit belongs to the desk all charts share, so every document is marked and not just
    // the current one.
    for (ChartDocument* document : documents())
        document->markChanged(ChartDocument::All);
    updateActions();
}

void MainWindow::lotParamChanged(const QString& text)
{
    if (text.isEmpty()) {
        const QString minLot = QString::fromStdString(m_workbench->settings.minLot);
        // An emptied box falls back to the smallest lot. Setting the text calls this method again
        // with that lot, and it is this second call that stores it.
        m_lotParam->setEditText(minLot);
        m_lotParam->lineEdit()->selectAll();
        return; // the change of the text comes back here
    }
    m_workbench->desk.lotParam = text.toStdString();
}

void MainWindow::periodChosen(int index)
{
    if (index < 0 || m_workbench->currentChart() == nullptr)
        return;
    // The new period is recorded first, then the update goes through the shared action, so it
    // follows the same path as the menu item and has no effect while that action is disabled.
    core::setCurrentChartPeriod(*m_workbench, m_period->itemText(index).toStdString());
    m_actions->action("acHistoryUpdate")->trigger();
}

bool MainWindow::event(QEvent* event)
{
    // The frame is known only after the window manager has dealt with the window, so the work
    // waits for the next turn of the event loop. Several such events may queue timers;
    // m_framePlaced lets one through.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Expose)
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(m_framePlaced, true))
                return;
            WindowLayout::placeFrame(*this);
        });
    if (event->type() == QEvent::Move)
        replaceFreshCharts();
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The exit is already settled; a further close event must not ask the questions again.
    if (m_exitDone) {
        event->accept();
        return;
    }
    // An optimisation is not waited for: it goes straight to runExitSequence(), which ends it
    // without questions.
    if (m_runDepth > 0 && !currentChartOptimising()) {
        // Stop the run; the exit sequence follows once it has ended. During the restore at start the
        // charts still to come are not restored.
        m_driver->stop();
        if (!m_workbench->startupComplete)
            m_workbench->closing = true;
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    if (!runExitSequence()) {
        event->ignore();
        return;
    }
    event->accept();
    endProgram();
}

bool MainWindow::currentChartOptimising() const
{
    const core::Chart* chart = m_workbench->currentChart();
    return chart != nullptr && chart->optimising;
}

// Returns false when the user calls the exit off, with closing set back to false so that the
// program goes on as before. The window title and the loop flag change only after the last answer
// that can cancel.
bool MainWindow::runExitSequence()
{
    if (currentChartOptimising()) {
        // An optimisation runs: the program ends once control is back in the event loop, without
        // a question and without storing anything.
        m_workbench->closing = true;
        m_workbench->loopRunning = false;
        return true;
    }
    const QString title = tr("Закрытие программы");
    // Without a row counter installed the question is skipped. The limit is above 1, so a count of
    // exactly 1 asks nothing.
    if (m_journalDataRows && m_journalDataRows() > 1
        && m_questions.askYesNo(title, tr("Журнал статистики ТС не пуст!\r\nПродолжить закрытие программы?"))
               != Answer::Yes) {
        m_workbench->closing = false;
        return false;
    }
    const Answer saveDesktop = m_questions.askYesNoCancel(title, tr("Сохранить рабочий стол?"));
    if (saveDesktop == Answer::Cancel) {
        m_workbench->closing = false;
        return false;
    }
    setWindowTitle(tr("Закрытие программы..."));
    m_workbench->closing = true;
    m_workbench->loopRunning = false;
    // The desktop is stored before the loop below, which makes one chart after the other current.
    if (saveDesktop == Answer::Yes)
        storeLayout();
    // Every chart offers to save its modified trading system.
    for (ChartDocument* document : documents()) {
        m_workbench->makeCurrent(document->chart());
        m_loadHooks->askSaveTradingSystem(document->chart());
    }
    return true;
}

void MainWindow::storeLayout()
{
    core::IniFile ini(m_programIni.toStdString());
    // Loading first keeps the keys other parts wrote. If the file cannot be read nothing is saved,
    // as otherwise it would be replaced by the layout keys alone.
    if (auto loaded = ini.load(); !loaded) {
        showError(QString::fromStdString(loaded.error().message));
        return;
    }
    WindowLayout::saveWindow(ini, *this);
    // Listeners add their own keys to the same object, so they must be done before save() writes
    // it.
    Q_EMIT layoutSaving(ini);
    const std::vector<ChartWindow*> windows = chartWindows();
    // The windows' present places are stored before saveDesktop() goes through the charts.
    for (ChartWindow* window : windows)
        window->storeWindowState();
    // A chart's section is numbered by its window's place among the program's windows.
    m_workbench->saveDesktop(ini, [this](const core::Chart& chart) { return windowListPosition(chart); });
    WindowLayout::saveFields(ini, { m_startAccount->text(), m_lotParam->currentText() });
    if (auto saved = ini.save(); !saved)
        showError(QString::fromStdString(saved.error().message));
}

// Counts chart windows and visible companions opened earlier. With charts opened as 0 and 2 and
// the debug monitor as 1, the second chart gets 1 + 1 = 2, or 1 while the monitor is hidden.
int MainWindow::windowListPosition(const core::Chart& chart) const
{
    // The program's windows in the order they were opened: chart windows and the companions
    // (debug monitor, journal) that are open now.
    int position = 0;
    for (const OpenChart& open : m_charts) {
        if (open.document->detached())
            continue;
        if (&open.document->chart() == &chart)
            return position + companionsBefore(open.window);
        ++position;
    }
    // A chart without a live document has no window to count by, so its place in the workbench is
    // used.
    return m_workbench->chartIndex(chart);
}

int MainWindow::companionsBefore(const ChartWindow* window) const
{
    int count = 0;
    // Without a window nothing is counted, so a chart whose window is gone keeps its place among
    // the charts alone.
    for (const auto& [order, companion] : m_companionOrder) {
        if (companion != nullptr && companion->isVisible() && window != nullptr
            && order < window->property("kestrelonOrder").toInt())
            ++count;
    }
    return count;
}

void MainWindow::endProgram()
{
    // Set first, because quitting can send this window another close event, which closeEvent()
    // then simply accepts.
    m_exitDone = true;
    // No automatic update may start a new run while the program ends.
    for (auto it = m_autoUpdate.begin(); it != m_autoUpdate.end(); ++it)
        it.value()->stop();
    // The chart windows are top-level windows of their own: they go with the program.
    for (ChartWindow* window : chartWindows()) {
        // Filter and handlers are removed before hiding, so nothing here can refuse the close or
        // close the chart in the workbench.
        window->setCloseFilter({});
        window->disconnect(this);
        window->hide();
    }
    Q_EMIT programEnding();
    QCoreApplication::quit();
}

void MainWindow::addCompanion(QWidget* window)
{
    // The property and the list get the same number; the counter moves on only in the next line.
    window->setProperty("kestrelonOrder", m_openOrder);
    m_companionOrder.emplace_back(m_openOrder++, window);
}

// Both halves in a row; Application::run() calls them separately so that the window can be shown
// in between.
void MainWindow::startUp()
{
    applyLayout();
    restoreDesktop();
}

void MainWindow::applyLayout()
{
    core::IniFile ini(m_programIni.toStdString());
    if (auto loaded = ini.load(); !loaded)
        showError(QString::fromStdString(loaded.error().message));
    WindowLayout::loadWindow(ini, *this);
    const WindowLayout::Fields fields = WindowLayout::loadFields(ini);
    // setText() does not send textEdited(), so the desk is given the deposit explicitly.
    m_startAccount->setText(fields.startAccount);
    m_workbench->desk.startAccount = fields.startAccount.toStdString();
    m_lotParam->setCurrentText(fields.lotParam);
    // The text is read back from the box and not taken from the file, since lotParamChanged()
    // replaces an empty lot by the smallest one.
    m_workbench->desk.lotParam = m_lotParam->currentText().toStdString();
    // The debug monitor and the journal read their own keys and show themselves.
    Q_EMIT layoutLoading(ini);
}

void MainWindow::restoreDesktop()
{
    core::IniFile ini(m_programIni.toStdString());
    (void)ini.load(); // a file that cannot be read restores nothing; applyLayout has said so
    core::Workbench::RestoreResult result;
    // As a run, the restore defers closing: a close request meanwhile is remembered and carried
    // out by afterRun().
    runAction([&] { result = m_workbench->restoreDesktop(ini); });
    pruneDocuments();
    showCurrentChart();
    // The timers need the restored documents, so they are set up only after the charts are there.
    syncAutoUpdateTimers();
    if (result.error)
        showError(QString::fromStdString(result.error->message));
    if (result.launchIdLoader)
        startIdLoader();
    // Until this point closeEvent() treats a close as breaking off the restore and tells the
    // workbench not to bring back the remaining charts.
    m_workbench->startupComplete = true;
    updateActions();
    Q_EMIT startupFinished();
}

void MainWindow::syncAutoUpdateTimers()
{
    for (ChartDocument* document : documents()) {
        core::Chart& chart = document->chart();
        // A reference into the map: a new document starts with a null entry, and the timer created
        // below is stored through it.
        QTimer*& timer = m_autoUpdate[document];
        if (timer == nullptr) {
            timer = new QTimer(document);
            // The timer fires once and is armed again by autoUpdateFired() after the update, so a
            // slow update cannot pile up further ones.
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this, document] { autoUpdateFired(*document); });
        }
        if (chart.autoUpdateEnabled) {
            // An interval of 0 or less becomes 1 ms.
            timer->setInterval(std::max(chart.autoUpdateIntervalMs, 1));
            if (!timer->isActive())
                timer->start();
        } else {
            timer->stop();
        }
    }
}

// Runs one automatic update of the chart and arms the timers again. If runAction() drops it
// because a script or load is busy, the chart stays enabled and the final sync gives it another
// try after the interval.
void MainWindow::autoUpdateFired(ChartDocument& document)
{
    if (document.detached())
        return;
    // Without an installed query the editor counts as closed.
    const bool editorOpen = m_scriptEditorOpen && m_scriptEditorOpen();
    core::Chart& chart = document.chart();
    runAction([&] { (void)m_driver->autoUpdateFired(chart, editorOpen); });
    // Asked again after the run, because afterRun() may have closed this chart's window and with
    // it the chart.
    if (!document.detached() && editorOpen)
        chart.autoUpdateEnabled = true; // the timer stays on and fires again
    pruneDocuments();
    syncAutoUpdateTimers();
}

void MainWindow::startIdLoader()
{
    // The file is read anew at each start of the loader, so a path changed meanwhile is used. If
    // it cannot be read, the fallback folder beside the executable remains.
    core::IniFile ini(m_programIni.toStdString());
    (void)ini.load();
    IdLoader::start(ini, QString::fromStdString(m_paths.executableFolder));
}

} // namespace kestrelon::gui
