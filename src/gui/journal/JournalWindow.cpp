/*
 * Shows a journal of statistics rows in an editable grid with a toolbar, a pop-up menu and a
 * status line, and keeps its placement and switches in an INI section. Commands that change rows
 * act on the journal alone; its change listener reaches the model, which updates the grid's rows
 * and then emits journalChanged, where the window renews its status text and selection. Selection
 * runs both ways between grid and journal, with m_syncingSelection breaking the circle. Visibility
 * is likewise mirrored between the window and an optional toggle action. The workbench holds a
 * plain pointer to the journal between attach and detach.
 */
#include "gui/journal/JournalWindow.h"

#include "core/common/IniFile.h"
#include "core/history/Workbench.h"
#include "core/results/JournalWorkbook.h"
#include "core/results/ShellOpen.h"
#include "core/results/StatisticsJournal.h"
#include "gui/journal/JournalModel.h"
#include "gui/render/GraphRenderer.h"
#include "gui/results/ScreenPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrelon::gui {

namespace {

constexpr int kRowHeight = 17;
// The average character width of the small bitmap font the default column widths were made for.
constexpr double kDefaultWidthsCharWidth = 5.5;

} // namespace

JournalWindow::JournalWindow(core::Workbench& workbench, QWidget* parent)
    : QWidget(parent, Qt::Window), m_workbench(workbench), m_model(std::make_unique<JournalModel>())
{
    setObjectName(QStringLiteral("StatisticLog"));
    setWindowTitle(tr("Журнал статистики торговых систем"));
    setAccessibleName(windowTitle());
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    createToolBar();
    createGrid();
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(true);
    m_status = new QLabel(statusBar);
    m_status->setAccessibleName(tr("Лучшая запись"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar->addWidget(m_status, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(statusBar);

    // Connected only after m_status exists, because journalChanged writes to it. createGrid has
    // already selected the first cell in the journal, and a change reported at that moment must
    // not reach a half-built window.
    connect(m_model.get(), &JournalModel::journalChanged, this, &JournalWindow::journalChanged);
    m_desktopOpener = std::make_unique<core::DesktopOpener>();
    // m_opener is a borrowed pointer that setOpener can redirect; m_desktopOpener keeps the
    // default one alive for the window's lifetime.
    m_opener = m_desktopOpener.get();
    applyInfoColour();
    setGeometry(680, 778, 603, 245);
}

JournalWindow::~JournalWindow()
{
    // Runs while m_model still exists: detach compares addresses through journal(), and the
    // workbench must not keep a pointer to a journal that dies with the model.
    detach();
}

core::StatisticsJournal& JournalWindow::journal()
{
    return m_model->journal();
}

QString JournalWindow::statusText() const
{
    return m_status->text();
}

void JournalWindow::createToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setAccessibleName(tr("Панель журнала"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char* name, const QString& text, const QString& hint, auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_deleteRecord = add("DeleteRecord", tr("Удалить"), tr("Удалить запись"), [this] { deleteRecord(); });
    m_copy = add("CopyToClipBoard", tr("Копировать"), tr("Скопировать в буфер обмена"), [this] { copyToClipboard(); });
    m_pasteToExcel = add("PasteToExcel", tr("В Excel"), tr("Отправить в MS Excel"), [this] { exportToSpreadsheet(); });
    m_clearLog = add("ClearLog", tr("Очистить"), tr("Очистить журнал"), [this] { clearLog(); });
    // The triggered handler is empty because the work hangs on toggled, which also fires when
    // loadState calls setChecked; setChecked does not emit triggered.
    m_profitOnly = add("ProfitOnly", tr("ФВ > 0"), tr("Сохранять только прибыльную статистику (ФВ > 0)"), [] {});
    m_profitOnly->setCheckable(true);
    // Checked before toggled is connected, so this starting state is not passed to the journal;
    // later changes are.
    m_profitOnly->setChecked(true);
    connect(m_profitOnly, &QAction::toggled, this, [this](bool down) { journal().setProfitOnly(down); });
    m_autoClearLog = add("AutoClearLog", tr("Автоочистка"), tr("Автоматически очищать журнал перед оптимизацией"), [] {});
    m_autoClearLog->setCheckable(true);
    connect(m_autoClearLog, &QAction::toggled, this, [this](bool down) { journal().setAutoClearLog(down); });

    for (QAction* action : { m_deleteRecord, m_copy, m_pasteToExcel, m_clearLog }) {
        m_toolBar->addAction(action);
        // The toolbar creates the button in addAction, so widgetForAction can find it only after
        // that call.
        m_toolBar->widgetForAction(action)->setAccessibleName(action->toolTip());
    }
    m_toolBar->addSeparator();
    for (QAction* action : { m_profitOnly, m_autoClearLog }) {
        m_toolBar->addAction(action);
        m_toolBar->widgetForAction(action)->setAccessibleName(action->toolTip());
    }
}

void JournalWindow::createGrid()
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Log"));
    m_grid->setAccessibleName(tr("Журнал статистики"));
    m_grid->setModel(m_model.get());
    // A narrow face: the default column widths were made for a small bitmap font.
    QFont narrow = m_grid->font();
    narrow.setStretch(QFont::SemiCondensed);
    m_grid->setFont(narrow);
    m_grid->horizontalHeader()->setFont(narrow);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(false);
    m_grid->verticalHeader()->hide();
    // The minimum is set along with the default size, since Qt's own minimum comes from the style
    // and font and may be larger than this row height.
    m_grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(8);
    for (int column = 0; column < core::kJournalColumns; ++column)
        header->resizeSection(column, defaultWidth(column));

    m_gridMenu = new QMenu(this);
    m_gridMenu->addAction(tr("Отсортировать по возрастанию"), this, [this] { sortByCurrentColumn(true); });
    m_gridMenu->addAction(tr("Отсортировать по убыванию"), this, [this] { sortByCurrentColumn(false); });
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(tr("Удалить запись"), this, [this] { deleteRecord(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped through
    // the viewport; mapping through the grid would shift the menu by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_gridMenu->exec(m_grid->viewport()->mapToGlobal(at)); });
    // A click on the cell that is already current does not emit currentChanged, so clicked
    // refreshes the hint in that case.
    connect(m_grid, &QTableView::clicked, this, &JournalWindow::showCellHint);
    // The selection model is created by setModel, so this connection has to come after it and
    // would be lost if another model were set.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        currentRowChanged(current);
        showCellHint(current);
    });
    // With currentChanged connected, this also selects row 1 in the journal.
    m_grid->setCurrentIndex(m_model->index(0, 0));
}

int JournalWindow::defaultWidth(int column) const
{
    // The default widths grow with the header's font, and never leave a caption or a usual cell cut.
    QFont bold = m_grid->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    // The scale never falls below 1, so a narrower font does not shrink the defaults: an average
    // width of 6.6 gives 1.2, one of 4.4 still gives 1.
    const double scale = std::max(1.0, metrics.averageCharWidth() / kDefaultWidthsCharWidth);
    const std::string_view caption = core::kJournalHeaders[static_cast<std::size_t>(column)];
    const double captionWidth
        = metrics.horizontalAdvance(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))) + 10;
    // Cells as they are usually written, in bold as the best row shows them.
    static const std::array<const char*, core::kJournalColumns> samples {
        "",
        "EUR/USD",
        "",
        "00.00.0000 00:00:00",
        "00.00.0000 00:00:00",
        "10000",
        "100000",
        "0000",
        "-000",
        "-0000.0",
        "-000.00",
        "-00.00",
        "000.00",
        "0.00",
        "-0.00",
    };
    // The samples are indexed by column, so they must stay in the order of the journal's columns.
    // An empty sample adds only the 8 pixels of margin and leaves the choice to the other two
    // widths.
    QFont cellFont = m_grid->font();
    cellFont.setBold(true);
    const double sampleWidth
        = QFontMetricsF(cellFont).horizontalAdvance(QString::fromLatin1(samples[static_cast<std::size_t>(column)])) + 8;
    // The largest of the three widths wins. A default of 52 at scale 1.2 gives 62.4; with a
    // caption of 50 and a sample of 58 the column becomes 62 pixels.
    return static_cast<int>(std::lround(
        std::max({ core::kDefaultJournalWidths[static_cast<std::size_t>(column)] * scale, captionWidth, sampleWidth })));
}

void JournalWindow::applyInfoColour()
{
    if (m_infoColour == m_workbench.settings.infoBkColor)
        return;
    m_infoColour = m_workbench.settings.infoBkColor;
    const QColor colour = colourOfPlatformValue(m_infoColour);
    m_grid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: black; font-weight: bold; padding: 1px 3px;"
                       " border: none; border-right: 1px solid #a0a0a0; border-bottom: 1px solid #a0a0a0; }")
            .arg(colour.name()));
}

void JournalWindow::attach()
{
    // The desk gets the address of the model's own journal, which stays the same for as long as
    // the window lives.
    m_workbench.desk.journal = &journal();
}

void JournalWindow::detach()
{
    // Clears the pointer only if it is still ours, so a journal attached by someone else in the
    // meantime keeps its place.
    if (m_workbench.desk.journal == &journal())
        m_workbench.desk.journal = nullptr;
}

void JournalWindow::setToggleAction(QAction* toggle)
{
    m_toggle = toggle;
    if (!toggle)
        return;
    toggle->setCheckable(true);
    // The comparison with isVisible ends the circle: showing the window checks the action, which
    // comes back here and finds nothing left to do.
    connect(toggle, &QAction::toggled, this, [this](bool checked) {
        if (checked != isVisible())
            setVisible(checked);
    });
}

void JournalWindow::setDropAction(QAction* drop)
{
    // Takes the previous drop button off first, so a repeated call replaces it instead of adding a
    // second one.
    if (m_drop)
        m_toolBar->removeAction(m_drop);
    m_drop = drop;
    if (!drop)
        return;
    // In an empty toolbar value(0) yields null, and insertAction with a null position appends.
    QAction* first = m_toolBar->actions().value(0);
    m_toolBar->insertAction(first, drop);
    if (QWidget* button = m_toolBar->widgetForAction(drop))
        button->setAccessibleName(drop->toolTip());
}

void JournalWindow::showEvent(QShowEvent* event)
{
    // Qt already counts the widget as visible here, so checking the action does not start a second
    // show.
    QWidget::showEvent(event);
    if (m_toggle)
        m_toggle->setChecked(true);
}

void JournalWindow::closeEvent(QCloseEvent* event)
{
    event->accept(); // hidden, not destroyed
    // The window is still visible at this point, so unchecking the action already hides it through
    // the toggled handler.
    if (m_toggle)
        m_toggle->setChecked(false);
}

void JournalWindow::showCellHint(const QModelIndex& index)
{
    m_grid->setToolTip(index.isValid() ? index.data().toString() : QString());
}

void JournalWindow::currentRowChanged(const QModelIndex& current)
{
    // Model rows count from 0 and journal rows from 1. While journalChanged moves the selection
    // itself, the row must not be sent back to the journal that supplied it.
    if (!m_syncingSelection && current.isValid())
        journal().selectRow(current.row() + 1);
}

void JournalWindow::journalChanged()
{
    m_status->setText(QString::fromStdString(journal().statusText()));
    // The selection follows the journal's (a new row after the selected last row, a sort, a delete).
    const int row = journal().selectedRow() - 1;
    // The model has already reported its new rows when this runs, so the index of an added row
    // exists. Only the row is taken from the journal: with column 4 current and journal row 3
    // selected, the grid moves to model row 2, column 4.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() != row) {
        m_syncingSelection = true;
        m_grid->setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : 0));
        m_syncingSelection = false;
    }
    showCellHint(m_grid->currentIndex());
    m_grid->viewport()->update();
}

void JournalWindow::deleteRecord()
{
    journal().deleteSelectedRow();
}

void JournalWindow::clearLog()
{
    journal().clear();
}

void JournalWindow::sortByCurrentColumn(bool ascending)
{
    const QModelIndex current = m_grid->currentIndex();
    // Without a current cell the first column is sorted. The desk's date settings go along as an
    // argument of the sort.
    journal().sort(current.isValid() ? current.column() : 0,
                   ascending ? core::SortOrder::Ascending : core::SortOrder::Descending, m_workbench.desk.dates);
}

QString JournalWindow::programName()
{
    // Only the last suffix is cut: "tool.v2.exe" gives "tool.v2".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void JournalWindow::copyToClipboard()
{
    QApplication::clipboard()->setText(QString::fromStdString(journal().clipboardText(programName().toStdString())));
}

QString JournalWindow::proposedExportPath() const
{
    // The time is written with dashes because Windows does not allow colons in file names. It
    // reaches down to seconds, so two exports propose the same name only within one second.
    return QDir(QDir::tempPath())
        .filePath(tr("Журнал статистики %1.xlsx")
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
}

bool JournalWindow::exportToSpreadsheet()
{
    // Comes before the question for a path, so the text is on the clipboard even when the user
    // cancels or the export fails.
    copyToClipboard();
    const QString proposed = proposedExportPath();
    QString path = m_askSavePath ? m_askSavePath(proposed)
                                 : QFileDialog::getSaveFileName(this, tr("Сохранение журнала статистики"), proposed,
                                                                tr("Книга Excel (*.xlsx);;Все файлы (*)"));
    if (path.isEmpty())
        return false;
    // Adds the extension only where there is none: "report" becomes "report.xlsx", while
    // "report.csv" stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // Stands in when setOpener was given null; otherwise the export uses m_opener.
    core::DesktopOpener fallback;
    const auto written = core::exportJournalToSpreadsheet(journal(), programName().toStdString(), path.toStdString(),
                                                          m_opener ? *m_opener : fallback);
    if (!written) {
        showError(QString::fromStdString(written.error().message));
        return false;
    }
    return true;
}

void JournalWindow::showError(const QString& message)
{
    // A sink replaces the modal box altogether, so with one set the caller is not held up waiting
    // for the user.
    if (m_errorSink)
        m_errorSink(message);
    else
        QMessageBox::critical(this, windowTitle(), message);
}

void JournalWindow::loadState(const core::IniFile& ini)
{
    const auto value
        = [&](const char* key, int fallback) { return static_cast<int>(ini.readInteger(kSection, key, fallback)); };
    placeOnScreen(*this, QRect(value("Left", 680), value("Top", 778), value("Width", 603), value("Height", 245)));
    // Where the stored value differs from the button's state, setChecked emits toggled, and that
    // carries the setting into the journal.
    m_profitOnly->setChecked(ini.readBool(kSection, "ProfitOnly", true));
    m_autoClearLog->setChecked(ini.readBool(kSection, "AutoClearLog", false));
    std::array<int, core::kJournalColumns> defaults {};
    for (int column = 0; column < core::kJournalColumns; ++column)
        defaults[static_cast<std::size_t>(column)] = defaultWidth(column);
    // When the key is absent the defaults themselves are read back as text, so both cases go
    // through the same parser.
    const std::string stored = ini.readString(kSection, "ColWidths", core::columnWidthsText(defaults));
    const auto widths = core::parseColumnWidths(stored);
    // Columns the stored text does not reach keep their (grown) default.
    const auto given = stored.empty() ? 0 : std::count(stored.begin(), stored.end(), ';') + 1;
    // The number of separators tells how far the text reaches: "100; 60" has one, so given is 2,
    // columns 0 and 1 take 100 and 60, and column 2 onwards use defaults.
    for (int column = 0; column < core::kJournalColumns; ++column) {
        const auto index = static_cast<std::size_t>(column);
        m_grid->horizontalHeader()->resizeSection(column, column < given ? widths[index] : defaults[index]);
    }
    const bool visible = ini.readBool(kSection, "Visible", true);
    // The action emits toggled only when its state changes, so the setVisible below is still
    // needed when it already had this state or no action is set.
    if (m_toggle)
        m_toggle->setChecked(visible);
    setVisible(visible);
}

void JournalWindow::saveState(core::IniFile& ini) const
{
    const QRect frame = geometry();
    ini.writeInteger(kSection, "Left", frame.x());
    ini.writeInteger(kSection, "Top", frame.y());
    ini.writeInteger(kSection, "Height", frame.height());
    ini.writeInteger(kSection, "Width", frame.width());
    ini.writeBool(kSection, "Visible", isVisible());
    ini.writeBool(kSection, "ProfitOnly", m_profitOnly->isChecked());
    ini.writeBool(kSection, "AutoClearLog", m_autoClearLog->isChecked());
    std::array<int, core::kJournalColumns> widths {};
    // sectionSize takes the logical column, so widths stay with their columns after the user has
    // dragged them into another order; the order itself is not stored.
    for (int column = 0; column < core::kJournalColumns; ++column)
        widths[static_cast<std::size_t>(column)] = m_grid->horizontalHeader()->sectionSize(column);
    ini.writeString(kSection, "ColWidths", core::columnWidthsText(widths));
}

} // namespace kestrelon::gui
