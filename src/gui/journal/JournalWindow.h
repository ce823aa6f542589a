#pragma once
// The statistics journal window ("Журнал статистики торговых систем"): the grid of the journal's
// rows with its headers on InfoBkColor, the best row in bold red and its summary in the status bar,
// the toolbar (drop, delete, copy, spreadsheet, clear, ProfitOnly, AutoClearLog) and the grid's
// pop-up menu (sort ascending and descending by the current cell's column, delete).
//
// There is one journal for the whole run; the window is hidden, never destroyed, and its
// visibility follows acStatisticLog. The journal itself lives in the window's model, which is the
// workbench's drop sink (attach), so F2 and every combination of an optimisation add rows here.
//
// The spreadsheet export writes the journal as an .xlsx workbook where the user says (by default a
// new file in the temporary folder) and asks the desktop to open it; the text is put on the
// clipboard first, as the copy button does. Errors are shown in a message box; the clipboard keeps
// the text.
//
// Window keys: section "StatisticLog": "Left", "Top", "Height", "Width" (680, 778, 245, 603),
// "Visible" (1), "ProfitOnly" (1), "AutoClearLog" (0), "ColWidths" (the 15 widths joined by "; ").
// The default widths (152, 52, ... 25) were made for a small bitmap font; with a wider font they
// grow in proportion and at least to their captions and usual cells. A width that is read but does not convert keeps
// the width of the old ColWidths rule (its default in pixels).

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class QToolBar;

namespace kestrelon::core {
class IniFile;
class ShellOpener;
class StatisticsJournal;
class Workbench;
}

namespace kestrelon::gui {

class JournalModel;

class JournalWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSection = "StatisticLog";

    explicit JournalWindow(core::Workbench& workbench, QWidget* parent = nullptr);
    ~JournalWindow() override;

    JournalModel& model() { return *m_model; }
    core::StatisticsJournal& journal();
    QTableView& grid() { return *m_grid; }
    QString statusText() const;

    // Makes the journal the workbench's drop sink (desk.journal); detach undoes it.
    void attach();
    void detach();
    // acStatisticLog: visibility follows the check mark, showing checks it, closing unchecks it.
    void setToggleAction(QAction* toggle);
    // acDropStatistic for the first toolbar button.
    void setDropAction(QAction* drop);

    // What the spreadsheet export asks: where to save (empty = cancelled), and who opens the file.
    using SavePathQuestion = std::function<QString(const QString& proposed)>;
    void setSavePathQuestion(SavePathQuestion question) { m_askSavePath = std::move(question); }
    void setOpener(core::ShellOpener* opener) { m_opener = opener; }
    using ErrorSink = std::function<void(const QString&)>;
    void setErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

    // The toolbar's commands.
    void deleteRecord();
    void copyToClipboard();
    bool exportToSpreadsheet();
    void clearLog();
    void sortByCurrentColumn(bool ascending);

    // INI keys of section StatisticLog (Visible is applied through the toggle action when set).
    void loadState(const core::IniFile& ini);
    void saveState(core::IniFile& ini) const;
    // The header on the current InfoBkColor (nothing when it has not changed).
    void applyInfoColour();

    // The program's name in the clipboard title line: the executable's name without folder and extension.
    static QString programName();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createToolBar();
    void createGrid();
    void journalChanged();
    void showCellHint(const QModelIndex& index);
    void currentRowChanged(const QModelIndex& current);
    void showError(const QString& message);
    QString proposedExportPath() const;
    int defaultWidth(int column) const;

    core::Workbench& m_workbench;
    std::unique_ptr<JournalModel> m_model;
    QToolBar* m_toolBar = nullptr;
    QTableView* m_grid = nullptr;
    QMenu* m_gridMenu = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_toggle = nullptr;
    QAction* m_drop = nullptr;
    QAction* m_deleteRecord = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_pasteToExcel = nullptr;
    QAction* m_clearLog = nullptr;
    QAction* m_profitOnly = nullptr;
    QAction* m_autoClearLog = nullptr;
    SavePathQuestion m_askSavePath;
    core::ShellOpener* m_opener = nullptr;
    std::unique_ptr<core::ShellOpener> m_desktopOpener;
    ErrorSink m_errorSink;
    bool m_syncingSelection = false;
    std::int64_t m_infoColour = -1; // the InfoBkColor the header was drawn with
};

} // namespace kestrelon::gui
