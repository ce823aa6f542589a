#pragma once
// The results side of the main window: the statistics journal (one window for the whole run, the
// workbench's drop sink), the debug monitor behind acDebugMonitor, and the actions that belong to
// them: acStatisticLog, acProfitGraphCopyToClipboard, acCSVXpressAnal (the deal export) and
// acCalcExcelStatistic (the broker-report replay).
//
// It listens to the main window: the current chart's document tells the monitor when account,
// position, statistics or orders changed (already coalesced to one signal per frame during a loop),
// and a switch of the current chart resets the monitor's scroll positions. The window keys of
// sections DebugMonitor and StatisticLog are read when the main window applies its layout at start
// and written when it stores the desktop (its layoutLoading and layoutSaving signals).

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kestrelon::core {
class IniFile;
class ShellOpener;
}

namespace kestrelon::gui {

class ChartDocument;
class DebugMonitor;
class JournalWindow;
class MainWindow;
class MonitorToggle;

class ResultsWindows final : public QObject {
    Q_OBJECT
public:
    explicit ResultsWindows(MainWindow& window);
    ~ResultsWindows() override;

    JournalWindow& journal() { return *m_journal; }
    DebugMonitor* monitor() const;
    MonitorToggle& monitorToggle() { return *m_monitorToggle; }
    // The monitor (when open) and the journal: the windows a fresh chart leaves in sight.
    std::vector<const QWidget*> companionWindows() const;

    // Section DebugMonitor ("Visible" and the geometry) and section StatisticLog; loading runs once.
    void loadLayout(const core::IniFile& ini);
    void saveLayout(core::IniFile& ini) const;

    // Where the deal export asks to save (empty = cancelled) and where the replay asks which report
    // to read; the desktop's file dialogs unless a test sets them.
    using FileQuestion = std::function<QString(const QString& proposed)>;
    void setXpressAnalQuestion(FileQuestion question) { m_askXpressAnalPath = std::move(question); }
    void setReportQuestion(FileQuestion question) { m_askReportPath = std::move(question); }
    void setOpener(core::ShellOpener* opener);

    // The actions' effects.
    void exportDeals();
    void replayReport();
    void copyGraph() const;

private:
    void keepCompanionsApart(const core::IniFile& ini);
    void documentChanged(ChartDocument* document);
    void followDocument(ChartDocument* document);

    MainWindow& m_window;
    std::unique_ptr<JournalWindow> m_journal;
    std::unique_ptr<MonitorToggle> m_monitorToggle;
    QPointer<ChartDocument> m_document;
    FileQuestion m_askXpressAnalPath;
    FileQuestion m_askReportPath;
    std::unique_ptr<core::ShellOpener> m_desktopOpener;
    core::ShellOpener* m_opener = nullptr;
    bool m_layoutLoaded = false;
};

} // namespace kestrelon::gui
