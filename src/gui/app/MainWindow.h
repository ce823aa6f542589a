#pragma once
// The workbench's main window: the menu and toolbar with the run actions, the chart windows in its
// work area and the status line. It owns the core workbench and run driver and drives them; every
// figure it shows comes from the core. The enabled state of the actions is recomputed from the run
// state in one place (updateActions) whenever the application is idle.

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;

namespace kestrelon::core {
class Chart;
class RunDriver;
class Workbench;
}

namespace kestrelon::gui {

class ChartWindow;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a history into a new chart window, attaching and running its trading system.
    bool openHistory(const QString& path);
    core::Workbench& workbench() { return *m_workbench; }
    // Where the errors the program shows in a message box go (tests collect them instead).
    void setErrorSink(std::function<void(const QString&)> sink) { m_errorSink = std::move(sink); }

    // Called by the core while it runs: repaint what changed and let the message loop run.
    void refreshCurrentChart();
    void processMessages();
    void setProgress(int position, int maximum);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class RunHooks;
    class LoadHooks;
    class Events;

    void loadProgramSettings();
    void createActions();
    void updateActions();
    void chooseHistory();
    void subWindowActivated(QMdiSubWindow* window);
    ChartWindow* windowOf(const core::Chart* chart) const;
    void runAction(const std::function<void()>& action);

    void showError(const QString& message);

    std::function<void(const QString&)> m_errorSink;
    std::unique_ptr<core::Workbench> m_workbench;
    std::unique_ptr<RunHooks> m_runHooks;
    std::unique_ptr<core::RunDriver> m_driver;
    std::unique_ptr<LoadHooks> m_loadHooks;
    std::unique_ptr<Events> m_events;
    QString m_programIni;

    QMdiArea* m_area = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    std::map<QString, QAction*> m_actions; // by action id (acOpenHistory, acLoop, ...)
    std::map<QMdiSubWindow*, ChartWindow*> m_windows;
};

} // namespace kestrelon::gui
