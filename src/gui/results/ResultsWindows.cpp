/*
 * Ties the statistics journal and the debug monitor to the main window. The journal lives as long
 * as this object, while the monitor belongs to the toggle and may not exist, so code that needs it
 * asks monitor() and copes with null. Signals of the current document become monitor refreshes,
 * and followDocument moves those connections when the document changes. Menu actions copy the
 * graph, export the chart's deals or replay a report file through a Dealer; the last two work on
 * the workbench's current chart and do nothing without one.
 */
#include "gui/results/ResultsWindows.h"

#include "core/common/IniFile.h"
#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Periods.h"
#include "core/history/Workbench.h"
#include "core/layout/WindowPlaces.h"
#include "core/results/ReportReplay.h"
#include "core/results/ShellOpen.h"
#include "core/results/StatisticsJournal.h"
#include "core/results/XpressAnalExport.h"
#include "core/script/TradingSystemHooks.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/chart/ChartDocument.h"
#include "gui/journal/JournalWindow.h"
#include "gui/monitor/DebugMonitor.h"
#include "gui/monitor/MonitorToggle.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScreen>

#include <algorithm>

namespace kestrelon::gui {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The local time as an OLE date: days since 30 December 1899 and the time as a fraction of a day.
double oleNow()
{
    // The clock is read once, so date and time belong together even around midnight. 18:00 on 31
    // December 1899 gives 1 day plus 64800000 / 86400000, which is 1.75.
    const QDateTime now = QDateTime::currentDateTime();
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date()));
    return days + now.time().msecsSinceStartOfDay() / 86400000.0;
}

std::vector<core::GraphParameter> captionRows(const core::ExternalParameterTable& table)
{
    std::vector<core::GraphParameter> rows;
    // Row 0 is left out, so a table with a single row gives no captions.
    for (int row = 1; row < table.rowCount(); ++row) {
        using Column = core::ParameterColumn;
        rows.push_back({ table.cell(row, Column::Name), table.cell(row, Column::Description),
                         table.cell(row, Column::Working), table.cell(row, Column::Test) });
    }
    return rows;
}

} // namespace

ResultsWindows::ResultsWindows(MainWindow& window)
    : m_window(window), m_journal(std::make_unique<JournalWindow>(window.workbench(), &window)),
      m_desktopOpener(std::make_unique<core::DesktopOpener>())
{
    // m_opener does not own what it points to; the default opener is kept alive by
    // m_desktopOpener.
    m_opener = m_desktopOpener.get();
    Actions& actions = window.actions();
    m_journal->attach();
    m_journal->setToggleAction(actions.action("acStatisticLog"));
    m_journal->setDropAction(actions.action("acDropStatistic"));
    m_journal->hide();

    m_monitorToggle = std::make_unique<MonitorToggle>(window.workbench(), *actions.action("acDebugMonitor"),
                                                      window.programIni(), &window);
    m_monitorToggle->setMonitorActions(actions.action("acDropStatistic"),
                                       actions.action("acProfitGraphCopyToClipboard"));
    // The monitor is created by the toggle, possibly long after this constructor, so its wiring is
    // done when it appears. The closing updateMonitor comes after the parameter source is set, so
    // that first refresh can already use it.
    connect(m_monitorToggle.get(), &MonitorToggle::monitorCreated, this, [this](DebugMonitor* monitor) {
        m_window.addCompanion(monitor);
        monitor->setParameterSource([this](const core::Chart& chart) {
            return captionRows(m_window.tradingSystemHooks().documentOf(chart).settings.parameters);
        });
        // The document is looked up when the signal arrives, not when it is connected, so the
        // redraw goes to the one current at that moment.
        connect(monitor, &DebugMonitor::chartChanged, this, [this] {
            if (ChartDocument* document = m_window.currentDocument()) {
                document->markChanged(ChartDocument::All);
                document->flush();
            }
            m_window.updateActions();
        });
        monitor->updateMonitor();
    });

    actions.onTriggered("acProfitGraphCopyToClipboard", this, [this] { copyGraph(); });
    actions.onTriggered("acCSVXpressAnal", this, [this] { exportDeals(); });
    actions.onTriggered("acCalcExcelStatistic", this, [this] { replayReport(); });

    connect(&window, &MainWindow::documentChanged, this, &ResultsWindows::documentChanged);
    // The settings dialog may have changed InfoBkColor; the monitor checks it at every refresh.
    connect(&window, &MainWindow::actionsUpdated, m_journal.get(), &JournalWindow::applyInfoColour);
    connect(&window, &MainWindow::monitorShowsStartDeposit, this, [this] {
        if (DebugMonitor* shown = monitor())
            shown->showStartDeposit();
    });
    connect(&window, &MainWindow::layoutLoading, this, &ResultsWindows::loadLayout);
    connect(&window, &MainWindow::layoutSaving, this, &ResultsWindows::saveLayout);
    window.setJournalDataRows([this] { return m_journal->journal().rowCount(); });
    window.addCompanion(m_journal.get());
    // documentChanged reports later switches; a document that is already open has to be followed
    // here.
    followDocument(window.currentDocument());
}

// The window outlives this call and holds a row counter that captures this object, so it is
// replaced by an empty function before the journal goes away.
ResultsWindows::~ResultsWindows()
{
    m_window.setJournalDataRows({});
    m_journal->detach();
}

DebugMonitor* ResultsWindows::monitor() const
{
    return m_monitorToggle->monitor();
}

// The journal comes first and is present in each result; the monitor is added if it exists.
std::vector<const QWidget*> ResultsWindows::companionWindows() const
{
    std::vector<const QWidget*> windows { m_journal.get() };
    if (const DebugMonitor* shown = monitor())
        windows.push_back(shown);
    return windows;
}

// Null brings back the desktop opener. The caller keeps ownership of an opener it passes, which
// must live as long as it is set here. The journal is given the same one, so both open files the
// same way.
void ResultsWindows::setOpener(core::ShellOpener* opener)
{
    m_opener = opener ? opener : m_desktopOpener.get();
    m_journal->setOpener(m_opener);
}

void ResultsWindows::loadLayout(const core::IniFile& ini)
{
    // The layout is applied once; a later layoutLoading signal leaves the windows where they are.
    if (m_layoutLoaded)
        return;
    m_layoutLoaded = true;
    m_journal->loadState(ini);
    m_monitorToggle->loadState(ini);
    // Runs after both windows have loaded their state, since it compares the resulting geometries.
    keepCompanionsApart(ini);
}

void ResultsWindows::keepCompanionsApart(const core::IniFile& ini)
{
    // Both default to the same place: without stored places (a first start) the journal would
    // open behind the monitor.
    DebugMonitor* shown = monitor();
    if (shown == nullptr)
        return;
    // One stored coordinate, Left or Top, is enough for a window to count as placed.
    const auto stored
        = [&](const char* section) { return ini.valueExists(section, "Left") || ini.valueExists(section, "Top"); };
    const auto rect = [](const QRect& r) { return core::WindowRect { r.x(), r.y(), r.width(), r.height() }; };
    // The screen under the monitor's centre sets the bounds. If the centre lies on no screen the
    // primary one is used, and with no screen at all the windows stay as they are.
    const QScreen* screen = QGuiApplication::screenAt(shown->geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Room between two client areas for the window frames: the borders, and a title bar.
    constexpr int kFrameGapX = 8;
    constexpr int kFrameGapY = 30;
    const core::CompanionRects apart = core::separateCompanions(
        { rect(shown->geometry()), rect(m_journal->geometry()) }, stored(DebugMonitor::kSection),
        stored(JournalWindow::kSection), rect(screen->availableGeometry()), kFrameGapX, kFrameGapY);
    const auto qrect = [](const core::WindowRect& r) { return QRect(r.left, r.top, r.width, r.height); };
    shown->setGeometry(qrect(apart.monitor));
    m_journal->setGeometry(qrect(apart.journal));
}

void ResultsWindows::saveLayout(core::IniFile& ini) const
{
    m_journal->saveState(ini);
    m_monitorToggle->saveState(ini);
}

void ResultsWindows::documentChanged(ChartDocument* document)
{
    // The new document is followed before the toggle hears of the switch, so signals sent during
    // that refresh already come from the right one.
    followDocument(document);
    m_monitorToggle->chartSwitched();
}

void ResultsWindows::followDocument(ChartDocument* document)
{
    // Cuts the old document's connections to this object; otherwise changes in a document no
    // longer shown would keep refreshing the monitor, and following it again would connect it
    // twice.
    if (m_document)
        m_document->disconnect(this);
    m_document = document;
    if (!document)
        return;
    // Both signals of one emission become one refresh.
    connect(document, &ChartDocument::monitorChanged, this, [this] { m_monitorToggle->requestUpdate(); });
    connect(document, &ChartDocument::ordersChanged, this, [this] { m_monitorToggle->requestUpdate(); });
}

void ResultsWindows::copyGraph() const
{
    if (DebugMonitor* shown = monitor())
        shown->copyGraphToClipboard();
}

// Asks for a file, proposing a name made from the currency and the period code, then writes the
// deals of the current chart. A path function, if set, takes the place of the dialog, so the
// export can run without user input. An empty path from either means cancelled, and nothing is
// written.
void ResultsWindows::exportDeals()
{
    core::Workbench& workbench = m_window.workbench();
    core::Chart* chart = workbench.currentChart();
    if (!chart)
        return;
    const std::string code = core::periodCode(chart->period);
    // The proposed folder is resolved against the working directory at the time of the export.
    const QString folder = QDir::current().filePath(fromUtf8(core::kXpressAnalFolder));
    const QString proposed
        = QDir(folder).filePath(QString::fromStdString(core::xpressAnalFileName(chart->currency, code)));
    QString path;
    if (m_askXpressAnalPath) {
        path = m_askXpressAnalPath(proposed);
    } else {
        QFileDialog dialog(&m_window, fromUtf8(core::kXpressAnalDialogTitle), folder,
                           tr("Файлы XpressAnal (*.csv);;Все файлы (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "deals" becomes "deals.csv". A path from the
        // path function is taken as it is.
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty())
        return;
    core::XpressAnalRequest request;
    request.systemName = m_window.tradingSystemHooks().documentOf(*chart).name();
    request.programName = JournalWindow::programName().toStdString();
    // Taken after the dialog has closed, so the time is that of the export and not of the menu
    // click.
    request.createdAt = oleNow();
    request.dates = workbench.desk.dates;
    const auto exported
        = core::exportXpressAnal(*chart, request, path.toStdString(), QDir::currentPath().toStdString(), *m_opener);
    if (!exported)
        m_window.showError(QString::fromStdString(exported.error().message));
}

// Replays a report into the current chart through a Dealer made for this run. The replay reaches
// the window through the callbacks in actions, which return to the first candle, clear, refresh
// the monitor and report progress. They capture the local dialog by reference, so they must not be
// kept beyond this call.
void ResultsWindows::replayReport()
{
    core::Workbench& workbench = m_window.workbench();
    core::Chart* chart = workbench.currentChart();
    if (!chart)
        return;
    const QString path = m_askReportPath
                             ? m_askReportPath(QString())
                             : QFileDialog::getOpenFileName(&m_window, tr("Выбор файла краткого отчета Rumus2"),
                                                            QString(), tr("Файлы MS Excel (*.xls)"));
    if (path.isEmpty())
        return;
    // The rows of the report as they are replayed; the dialog is modal for the whole program, so
    // nothing else runs while it turns the event loop.
    QProgressDialog progress(tr("Обработка отчета %1...").arg(QFileInfo(path).fileName()), QString(), 0, 0, &m_window);
    // The empty cancel label leaves the dialog without a cancel button, and the range 0 to 0 shows
    // a busy bar until the first progress call brings the number of rows.
    progress.setWindowTitle(tr("Статистика реальных сделок"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // Override cursors stack, so this one needs the matching restore after the replay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_window.runAction([&] {
        core::Dealer dealer(*chart, workbench.desk, workbench.logPrefix, workbench.loopRunning);
        core::ReportReplayActions actions;
        actions.goToFirst = [this] { m_window.driver().first(); };
        actions.clearAll = [this] { m_window.driver().clearAll(); };
        actions.refreshMonitor = [this] { m_monitorToggle->updateNow(); };
        actions.progress = [&progress](int row, int rows) {
            progress.setMaximum(rows);
            // A row number past the end is held at the maximum: row 12 of 10 shows as 10.
            progress.setValue(std::min(row, rows));
        };
        core::replayReportFile(path.toStdString(), dealer, actions);
    });
    QApplication::restoreOverrideCursor();
    progress.close();
    // The report's deposit is the new start deposit.
    if (QLineEdit* field = m_window.startAccountField())
        field->setText(QString::fromStdString(workbench.desk.startAccount));
    // Refreshes at once instead of through requestUpdate, so the monitor shows the final state
    // when the action returns.
    m_monitorToggle->updateNow();
}

} // namespace kestrelon::gui
