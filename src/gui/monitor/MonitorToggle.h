#pragma once
// The toggle action acDebugMonitor and the one debug monitor it owns: checked creates the monitor
// with its stored geometry and shows it, unchecked writes the geometry back and frees it; closing
// the monitor by its close box unchecks the action. So the monitor exists exactly while the action
// is checked, and everything that refreshes it asks here first.
//
// The window keys live in the program INI file (path given): the geometry is written back when the
// monitor closes; "Visible" and the geometry are read by loadState at start and written by
// saveState when the desktop is stored.

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

namespace kestrelon::core {
class IniFile;
class Workbench;
}

namespace kestrelon::gui {

class DebugMonitor;

class MonitorToggle final : public QObject {
    Q_OBJECT
public:
    // monitorParent: the main window, so the monitor closes with the program (it stays a window of its own).
    MonitorToggle(core::Workbench& workbench, QAction& toggle, QString iniPath, QWidget* monitorParent = nullptr);
    ~MonitorToggle() override;

    DebugMonitor* monitor() const { return m_monitor; }
    // acDropStatistic and acProfitGraphCopyToClipboard for every monitor created from now on.
    void setMonitorActions(QAction* drop, QAction* copyGraph);

    // Refreshes of an existing monitor (nothing when there is none).
    void requestUpdate();
    void updateNow();
    void chartSwitched();
    void statisticsCleared();

    // "Visible" of section DebugMonitor (default on): checks the action, which creates the monitor.
    void loadState(const core::IniFile& ini);
    void saveState(core::IniFile& ini) const;

Q_SIGNALS:
    void monitorCreated(DebugMonitor* monitor);

private:
    void toggled(bool checked);
    void create();
    void destroy();
    void storeGeometry() const;

    core::Workbench& m_workbench;
    QAction& m_toggle;
    QPointer<QWidget> m_monitorParent;
    QString m_iniPath;
    QPointer<DebugMonitor> m_monitor;
    QAction* m_drop = nullptr;
    QAction* m_copyGraph = nullptr;
};

} // namespace kestrelon::gui
