/*
 * Turns the checked state of one action into the lifetime of one monitor window. The action's
 * toggled signal leads to create or destroy, and the window's closed signal goes back through the
 * action, so both ways of closing end in destroy. The refresh calls are passed on to the monitor
 * and do nothing while the guarded pointer is null.
 */
#include "gui/monitor/MonitorToggle.h"

#include "core/common/IniFile.h"
#include "gui/monitor/DebugMonitor.h"

#include <QAction>
#include <QWidget>

namespace kestrelon::gui {

MonitorToggle::MonitorToggle(core::Workbench& workbench, QAction& toggle, QString iniPath, QWidget* monitorParent)
    : m_workbench(workbench), m_toggle(toggle), m_monitorParent(monitorParent), m_iniPath(std::move(iniPath))
{
    m_toggle.setCheckable(true);
    connect(&m_toggle, &QAction::toggled, this, &MonitorToggle::toggled);
    // An action that is already checked sends no toggled signal for the connection above, so its
    // monitor is created here.
    if (m_toggle.isChecked())
        create();
}

MonitorToggle::~MonitorToggle()
{
    // The guarded pointer is null if the parent window has already deleted the monitor, and the
    // delete then does nothing.
    delete m_monitor.data();
}

void MonitorToggle::setMonitorActions(QAction* drop, QAction* copyGraph)
{
    m_drop = drop;
    m_copyGraph = copyGraph;
    if (m_monitor) {
        m_monitor->setDropAction(drop);
        m_monitor->setCopyAction(copyGraph);
    }
}

void MonitorToggle::toggled(bool checked)
{
    if (checked)
        create();
    else
        destroy();
}

void MonitorToggle::create()
{
    if (m_monitor)
        return;
    m_monitor = new DebugMonitor(m_workbench, m_monitorParent);
    m_monitor->setDropAction(m_drop);
    m_monitor->setCopyAction(m_copyGraph);
    core::IniFile ini(m_iniPath.toStdString());
    if (!m_iniPath.isEmpty() && ini.load())
        m_monitor->readGeometry(ini);
    connect(m_monitor, &DebugMonitor::closed, this, [this] { m_toggle.setChecked(false); });
    m_monitor->show();
    m_monitor->updateMonitor();
    Q_EMIT monitorCreated(m_monitor);
}

void MonitorToggle::destroy()
{
    if (!m_monitor)
        return;
    storeGeometry();
    DebugMonitor* monitor = m_monitor;
    // Cleared before the delayed deletion, so refreshes skip the closing window and a new check
    // can create another one at once.
    m_monitor = nullptr;
    monitor->hide();
    monitor->deleteLater(); // may be inside the monitor's own close event
}

void MonitorToggle::storeGeometry() const
{
    if (m_iniPath.isEmpty() || !m_monitor)
        return;
    core::IniFile ini(m_iniPath.toStdString());
    if (!ini.load())
        return;
    m_monitor->writeGeometry(ini);
    (void)ini.save(); // the window keys are a convenience: a failed save loses only the placement
}

void MonitorToggle::requestUpdate()
{
    if (m_monitor)
        m_monitor->requestUpdate();
}

void MonitorToggle::updateNow()
{
    if (m_monitor)
        m_monitor->updateMonitor();
}

void MonitorToggle::chartSwitched()
{
    if (!m_monitor)
        return;
    m_monitor->resetScrollPositions();
    m_monitor->requestUpdate();
}

void MonitorToggle::statisticsCleared()
{
    if (!m_monitor)
        return;
    m_monitor->resetScrollPositions();
    m_monitor->requestUpdate();
}

void MonitorToggle::loadState(const core::IniFile& ini)
{
    // setChecked signals a change only, so a monitor that already exists is kept and just takes
    // the geometry read below.
    m_toggle.setChecked(ini.readBool(DebugMonitor::kSection, "Visible", true));
    if (m_monitor)
        m_monitor->readGeometry(ini);
}

void MonitorToggle::saveState(core::IniFile& ini) const
{
    ini.writeBool(DebugMonitor::kSection, "Visible", m_monitor != nullptr);
    if (m_monitor)
        m_monitor->writeGeometry(ini);
}

} // namespace kestrelon::gui
