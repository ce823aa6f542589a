#pragma once
// The main window (TMainForm): the narrow bar with the menu and the four toolbars, the owner of
// every action, of the core workbench and run driver, and of one ChartDocument and ChartWindow per
// open chart. It keeps the notion of the current chart: the chart window activated last.
//
// Other windows reach the program through it: actions() for the shared actions (attach handlers
// with Actions::onTriggered), workbench() and driver() for the core, currentDocument() and the
// documentChanged signal for the current chart, documentOpened / documentClosing for the life of
// a chart window.
//
// Runs (loop, next position, go-to, and the loop a history load starts) go through runAction():
// they run in the GUI thread with the event loop turning between candles (time-sliced), and the
// views repaint from their documents at most once per frame. While a run is in progress a chart
// window or the main window asked to close stays open until the run has ended (the run is
// stopped at once), so no chart is destroyed under a running step.
//
// The enabled state of the actions and fields is recomputed by updateActions() after each state
// change (a run started or ended, a chart became current, a candle was stepped); no timer polls.

#include <QMainWindow>
#include <QPointer>

#include "core/settings/ProgramPaths.h"
#include "gui/app/Questions.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QTimer;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace kestrelon::core {
class Chart;
class IniFile;
class RunDriver;
class TradingSystemHooks;
class Workbench;
enum class LoadStage;
}

namespace kestrelon::gui {

class Actions;
class ChartDocument;
class ChartWindow;
class ResultsWindows;
class RunPump;
class WindowDrag;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // programIni: the program's INI file; empty = the program folder + the program name + ".ini".
    explicit MainWindow(const QString& programIni = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a history into a new chart window, attaching and running its trading system.
    bool openHistory(const QString& path);

    core::Workbench& workbench() { return *m_workbench; }
    core::RunDriver& driver() { return *m_driver; }
    core::TradingSystemHooks& tradingSystemHooks();
    Actions& actions() { return *m_actions; }
    // The statistics journal, the debug monitor and the result actions.
    ResultsWindows& results() { return *m_results; }
    const QString& programIni() const { return m_programIni; }
    const core::ProgramPaths& paths() const { return m_paths; }

    ChartDocument* currentDocument() const;
    ChartWindow* currentChartWindow() const;
    ChartDocument* documentOf(const core::Chart* chart) const;
    ChartWindow* windowOf(const ChartDocument* document) const;
    std::vector<ChartDocument*> documents() const;
    std::vector<ChartWindow*> chartWindows() const;

    // UpdateActions: the core's rules applied to every action and field in one block.
    void updateActions();
    // Runs a user action that may step or loop: with the run state kept, then the views brought
    // up to date at once and the actions refreshed.
    void runAction(const std::function<void()>& action);
    bool running() const { return m_runDepth > 0; }

    // Where the errors the program shows in a message box go (tests collect them instead).
    void setErrorSink(std::function<void(const QString&)> sink) { m_errorSink = std::move(sink); }
    // The error box, centred on over when given (a dialog the user works in), else on this window.
    void showError(const QString& message, QWidget* over = nullptr);

    // The start sequence: the layout of the INI file applied (first show), then the charts of the
    // last session restored (first activation); start-up is then complete (startupFinished).
    void startUp();
    void applyLayout();
    void restoreDesktop();
    // The AutoUpdate timers of the charts follow their charts' flags (after a restore, after the
    // profile window closed).
    void syncAutoUpdateTimers();
    // acIDLoader.
    void startIdLoader();
    // The user guide (F1): the program's name + ".html" in the program's data folder.
    QString helpFile() const;
    void openHelp();
    // acDropStatistic: the current chart's run into the journal, then reset.
    void dropStatistic();

    Questions& questions() { return m_questions; }
    // The about box shown as the splash screen during start-up (a loop then makes no pause).
    void setSplash(QWidget* splash) { m_splash = splash; }
    // The journal's data rows, asked by the exit sequence (none until set).
    void setJournalDataRows(std::function<int()> rows) { m_journalDataRows = std::move(rows); }
    // Whether the script editor is open (an auto-update then waits).
    void setScriptEditorOpen(std::function<bool()> open) { m_scriptEditorOpen = std::move(open); }
    // A companion window (debug monitor, journal) opened: it takes its place in the window list,
    // which numbers the desktop's chart sections.
    void addCompanion(QWidget* window);

    // The main window's fields, for the start and exit sequences and tests.
    QLineEdit* startAccountField() const { return m_startAccount; }
    QComboBox* lotParamBox() const { return m_lotParam; }
    QComboBox* periodBox() const { return m_period; }
    QProgressBar* progressBar() const { return m_progress; }
    QDateEdit* dateField() const { return m_date; }
    QLineEdit* timeField() const { return m_time; }
    WindowDrag& windowDrag() { return *m_drag; }

Q_SIGNALS:
    // The current chart changed (nullptr: no chart is open).
    void documentChanged(kestrelon::gui::ChartDocument* document);
    void documentOpened(kestrelon::gui::ChartDocument* document, kestrelon::gui::ChartWindow* window);
    // The chart is about to be closed in the core; its document detaches right after.
    void documentClosing(kestrelon::gui::ChartDocument* document);
    // updateActions() has applied the core's states (windows with buttons of their own follow).
    void actionsUpdated();
    // The start reads and the exit writes the program INI file: windows with keys of their own
    // (DebugMonitor, StatisticLog, ScriptEdit) read and write them here.
    void layoutLoading(const kestrelon::core::IniFile& ini);
    void layoutSaving(kestrelon::core::IniFile& ini);
    void startupFinished();
    // The exit sequence has run; the program ends.
    void programEnding();
    // A reset with no chart: the debug monitor shows the start deposit.
    void monitorShowsStartDeposit(const QString& startAccount);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class LoadDialogs;
    class LoadRun;
    class LoadViews;
    class Events;
    friend class LoadDialogs;
    friend class LoadRun;
    friend class LoadViews;
    friend class Events;

    void loadProgramSettings();
    void createMenus();
    void createToolBars();
    QWidget* createField(const char* name, QWidget* parent);
    void connectActions();

    ChartDocument& ensureDocument(core::Chart& chart);
    void currentChartChanged(core::Chart* chart);
    void pruneDocuments();
    void placeNewWindow();
    void showLoadProgress(core::LoadStage stage, int position, int maximum);
    void placeFreshChart(core::Chart& chart, int index) const;
    void replaceFreshCharts();
    void closeChartWindow(ChartDocument& document);
    void afterRun();

    void chooseHistory();
    void showCurrentChart();
    void refreshRunFields();
    void goToCandle();
    void startAccountLeft();
    void lotParamChanged(const QString& text);
    void periodChosen(int index);
    void stop();

    bool currentChartOptimising() const;
    bool runExitSequence();
    void storeLayout();
    int windowListPosition(const core::Chart& chart) const;
    int companionsBefore(const ChartWindow* window) const;
    void endProgram();
    void autoUpdateFired(ChartDocument& document);

    std::function<void(const QString&)> m_errorSink;
    std::unique_ptr<core::Workbench> m_workbench;
    std::unique_ptr<RunPump> m_pump;
    std::unique_ptr<core::RunDriver> m_driver;
    std::unique_ptr<LoadDialogs> m_loadDialogs;
    std::unique_ptr<core::TradingSystemHooks> m_loadHooks;
    std::unique_ptr<LoadRun> m_loadRun;
    std::unique_ptr<LoadViews> m_loadViews;
    std::unique_ptr<Events> m_events;
    QString m_programIni;
    core::ProgramPaths m_paths;
    Actions* m_actions = nullptr;

    struct OpenChart {
        ChartDocument* document;
        ChartWindow* window;        // null once the window is gone
        bool placed;                // the chart's window keys have been applied
        bool freshUnframed = false; // placed below the main bar before the bar had its frame
    };
    std::vector<OpenChart> m_charts;
    std::vector<QPointer<ChartWindow>> m_closedWindows; // closed, deleted by the event loop
    int m_runDepth = 0;
    int m_loadingDepth = 0;                        // the event loop turns while a history loads
    QPointer<ChartDocument> m_activatedDuringLoad; // made current once the load has ended
    bool m_closeAfterRun = false;
    std::vector<ChartDocument*> m_closeAfterRunCharts;

    QLabel* m_candleNumber = nullptr;
    QLabel* m_currency = nullptr;
    QComboBox* m_period = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_startAccount = nullptr;
    QComboBox* m_lotParam = nullptr;
    QLabel* m_processLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_image = nullptr;
    Questions m_questions { this };
    WindowDrag* m_drag = nullptr;
    QPointer<QWidget> m_splash;
    std::function<int()> m_journalDataRows;
    std::function<bool()> m_scriptEditorOpen;
    QHash<ChartDocument*, QTimer*> m_autoUpdate;
    std::vector<std::pair<int, QPointer<QWidget>>> m_companionOrder;
    int m_openOrder = 0;
    bool m_exitDone = false;
    bool m_framePlaced = false;
    bool m_openingHistory = false; // a chart made now is the user's, with no stored place
    bool m_showingChart = false;   // fields are being filled from the chart, not edited by the user
    std::unique_ptr<ResultsWindows> m_results;
};

} // namespace kestrelon::gui
