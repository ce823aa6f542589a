#include "gui/app/MainWindow.h"

#include "core/common/IniFile.h"
#include "core/history/RunDriver.h"
#include "core/settings/HistoryProfile.h"
#include "core/settings/ProgramPaths.h"
#include "core/settings/ProgramSettings.h"
#include "core/trading/TradingConditions.h"
#include "core/history/Workbench.h"
#include "core/script/TradingSystemHooks.h"
#include "core/trading/TradingEvents.h"
#include "gui/views/ChartWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

namespace kestrelon::gui {

// What the run driver asks of the windows.
class MainWindow::RunHooks final : public core::RunDriverHooks {
public:
    explicit RunHooks(MainWindow& window) : m_window(window) { }
    void processMessages() override { m_window.processMessages(); }
    void pause(int milliseconds) override
    {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
    void positionChart(bool, bool) override { m_window.refreshCurrentChart(); }
    void repaintChart() override { m_window.refreshCurrentChart(); }
    void progress(int num) override { m_window.setProgress(num, -1); }
    void updateActions() override { m_window.updateActions(); }

private:
    MainWindow& m_window;
};

// What a history load asks of the windows, on top of attaching trading systems with their file
// settings: the questions (save a modified trading system?), the error boxes, the progress.
class MainWindow::LoadHooks final : public core::TradingSystemHooks {
public:
    LoadHooks(MainWindow& window, core::Workbench& workbench, core::RunDriver& driver, std::string programIni)
        : TradingSystemHooks(workbench, driver, std::move(programIni))
        , m_window(window)
    {
    }
    bool compileScript(core::Chart& chart) override
    {
        const bool compiled = TradingSystemHooks::compileScript(chart);
        if (!compiled)
            m_window.showError(QString::fromStdString(lastCompileMessage()));
        return compiled;
    }
    void progress(core::LoadStage, int position, int maximum) override { m_window.setProgress(position, maximum); }
    void refreshActions() override { m_window.updateActions(); }
    void chartLoaded(core::Chart&) override { m_window.refreshCurrentChart(); }

protected:
    bool ask(const core::YesNoQuestion& question) override
    {
        return QMessageBox::question(&m_window, QString::fromStdString(question.title), QString::fromStdString(question.text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void showError(std::string_view message) override
    {
        m_window.showError(QString::fromUtf8(message.data(), static_cast<int>(message.size())));
    }

private:
    MainWindow& m_window;
};

// What the simulator tells the windows.
class MainWindow::Events final : public core::TradingEvents {
public:
    explicit Events(MainWindow& window) : m_window(window) { }
    void scriptRunFailed(std::string_view question) override { m_window.showError(QString::fromUtf8(question.data(), static_cast<int>(question.size()))); }
    void generalError(std::string_view message) override { m_window.showError(QString::fromUtf8(message.data(), static_cast<int>(message.size()))); }
    void statusBarChanged() override { m_window.refreshCurrentChart(); }

private:
    MainWindow& m_window;
};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_workbench(std::make_unique<core::Workbench>())
{
    m_runHooks = std::make_unique<RunHooks>(*this);
    m_driver = std::make_unique<core::RunDriver>(*m_workbench, m_runHooks.get());
    m_events = std::make_unique<Events>(*this);
    m_workbench->desk.events = m_events.get();
    loadProgramSettings();
    m_loadHooks = std::make_unique<LoadHooks>(*this, *m_workbench, *m_driver, m_programIni.toStdString());
    m_workbench->hooks = m_loadHooks.get();
    m_workbench->startupComplete = true;

    setWindowTitle(QStringLiteral("Kestrelon"));
    m_area = new QMdiArea(this);
    m_area->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_area);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MainWindow::subWindowActivated);

    m_message = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(false);
    statusBar()->addWidget(m_message, 1);
    statusBar()->addPermanentWidget(m_progress);

    createActions();
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &MainWindow::updateActions);
    idle->start(250);
    resize(1200, 800);
    updateActions();
}

MainWindow::~MainWindow()
{
    m_workbench->loopRunning = false;
    m_workbench->hooks = nullptr;
    m_workbench->desk.events = nullptr;
    // The chart windows show charts the workbench owns: they go first, without the closing steps.
    for (QMdiSubWindow* sub : m_area->subWindowList())
        sub->disconnect(this);
    m_windows.clear();
    delete m_area;
    m_area = nullptr;
}

void MainWindow::showError(const QString& message)
{
    if (m_errorSink)
        m_errorSink(message);
    else
        QMessageBox::critical(this, windowTitle(), message);
}

void MainWindow::loadProgramSettings()
{
    // The program INI file and folder: beside the executable, or the user's folders when installed.
    const core::ProgramPaths paths = core::currentProgramPaths(QCoreApplication::applicationFilePath().toStdString());
    if (auto prepared = core::prepareUserFolders(paths); !prepared)
        showError(QString::fromStdString(prepared.error().message));
    m_programIni = QString::fromStdString(paths.iniFile);
    core::IniFile ini(m_programIni.toStdString());
    if (auto loaded = ini.load(); !loaded)
        showError(QString::fromStdString(loaded.error().message));
    core::SettingsEnvironment environment;
    environment.programFolder = paths.programFolder;
    m_workbench->programFolder = environment.programFolder;
    core::LoadedSettings loaded = core::loadSettings(ini, environment);
    for (const auto& problem : loaded.problems)
        showError(QString::fromStdString(problem.message));
    m_workbench->settings = loaded.settings;
    m_workbench->desk.minDeposit = loaded.minDeposit;
    m_workbench->desk.conditions = core::tradingConditionsFrom(m_workbench->settings);
    core::readProfile(ini, "Config", m_workbench->defaultProfile);
}

void MainWindow::createActions()
{
    struct ActionItem {
        const char* id;
        const char* text;
        const char* shortcut;
        std::function<void()> run;
    };
    const ActionItem items[] = {
        { "acOpenHistory", "Открыть историю...", "Ctrl+O", [this] { chooseHistory(); } },
        { "acFirst", "В начало истории", "Home", [this] { runAction([this] { m_driver->first(); }); } },
        { "acNext", "Следующая свеча", "F8", [this] { runAction([this] { m_driver->next(); }); } },
        { "acNextPos", "До следующей позиции", "F7", [this] { runAction([this] { m_driver->runLoop(core::LoopKind::NextPosition); }); } },
        { "acLoop", "Цикл", "F9", [this] { runAction([this] { m_driver->runLoop(core::LoopKind::Loop); }); } },
        { "acStop", "Стоп", "Esc", [this] { m_driver->stop(); } },
        { "acClearAll", "Очистить все", "", [this] { runAction([this] { m_driver->clearAll(); }); } },
        { "acHistoryUpdate", "Обновить историю", "F5", [this] {
              runAction([this] {
                  if (auto updated = m_driver->historyUpdate(); !updated)
                      showError(QString::fromStdString(updated.error().message));
              });
          } },
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    QMenu* run = menuBar()->addMenu(QStringLiteral("Тестирование"));
    QToolBar* toolbar = addToolBar(QStringLiteral("Тестирование"));
    toolbar->setObjectName(QStringLiteral("RunToolBar"));
    for (const auto& item : items) {
        auto* action = new QAction(QString::fromUtf8(item.text), this);
        action->setObjectName(QString::fromLatin1(item.id));
        if (*item.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        connect(action, &QAction::triggered, this, item.run);
        m_actions[action->objectName()] = action;
        (action->objectName() == QLatin1String("acOpenHistory") ? file : run)->addAction(action);
        toolbar->addAction(action);
    }
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"), this, &QWidget::close);
}

void MainWindow::updateActions()
{
    const core::ActionStates states = core::updateActions(core::actionInputs(*m_workbench, false));
    const std::pair<const char*, bool> flags[] = {
        { "acOpenHistory", states.openHistory }, { "acFirst", states.first }, { "acNext", states.next },
        { "acNextPos", states.nextPos },         { "acLoop", states.loop },   { "acStop", states.stop },
        { "acClearAll", states.clearAll },       { "acHistoryUpdate", states.historyUpdate },
    };
    for (const auto& [id, enabled] : flags)
        m_actions[QString::fromLatin1(id)]->setEnabled(enabled);
}

void MainWindow::runAction(const std::function<void()>& action)
{
    action();
    refreshCurrentChart();
    updateActions();
}

void MainWindow::chooseHistory()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть историю"), QString(),
                                                      QStringLiteral("История (*.txt *.csv);;Все файлы (*)"));
    if (!path.isEmpty())
        openHistory(path);
}

bool MainWindow::openHistory(const QString& path)
{
    m_message->setText(QStringLiteral("Загрузка %1...").arg(QFileInfo(path).fileName()));
    // The chart window appears once its series is in place; a loop the load starts shows in it.
    auto opened = m_workbench->openHistory(path.toStdString());
    if (!opened) {
        m_message->setText(QString::fromStdString(opened.error().message));
        showError(QString::fromStdString(opened.error().message));
        return false;
    }
    core::Chart& chart = **opened;
    auto* window = new ChartWindow(chart);
    QMdiSubWindow* sub = m_area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_windows[sub] = window;
    connect(sub, &QObject::destroyed, this, [this, sub, &chart] {
        m_windows.erase(sub);
        m_workbench->closeChart(chart);
        m_loadHooks->forget(chart);
        updateActions();
    });
    sub->resize(900, 560);
    sub->show();
    m_area->setActiveSubWindow(sub);
    m_message->setText(QString::fromStdString(chart.historyFileName));
    refreshCurrentChart();
    updateActions();
    return true;
}

void MainWindow::subWindowActivated(QMdiSubWindow* sub)
{
    auto it = m_windows.find(sub);
    if (it == m_windows.end())
        return;
    m_workbench->makeCurrent(it->second->chart());
    updateActions();
}

ChartWindow* MainWindow::windowOf(const core::Chart* chart) const
{
    for (const auto& [sub, window] : m_windows) {
        if (&window->chart() == chart)
            return window;
    }
    return nullptr;
}

void MainWindow::refreshCurrentChart()
{
    if (ChartWindow* window = windowOf(m_workbench->currentChart()))
        window->refresh();
}

void MainWindow::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void MainWindow::setProgress(int position, int maximum)
{
    if (maximum >= 0)
        m_progress->setMaximum(std::max(1, maximum));
    m_progress->setValue(position);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    m_workbench->loopRunning = false;
    event->accept();
}

} // namespace kestrelon::gui
