/*
 * Builds the two-page settings window and moves one ProgramSettings value between its widgets, the
 * program's ini file and the workbench. showSettings() puts a value into the widgets, settings()
 * reads it back, and applyToWorkbench() makes it current and signals the change. OK saves before
 * it applies; cancel reads the file again and applies that, which also undoes the background
 * colour, the one setting that reaches the workbench while it is still being edited. m_filling
 * marks the time when the widgets are filled by code, so that handlers can tell this from an edit
 * by the user.
 */
#include "gui/dialogs/SettingsDialog.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/history/Workbench.h"
#include "core/script/ChartTradingSystem.h"
#include "core/script/TradingSystemHooks.h"
#include "core/settings/HistoryProfile.h"
#include "core/settings/SettingsKeys.h"
#include "core/trading/TradingConditions.h"
#include "gui/app/Application.h"
#include "gui/dialogs/ColorBox.h"
#include "gui/dialogs/NumberField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelon::gui {

namespace {

// Columns of the swap table; column 0 holds the pair name. The order must match the header labels
// set in createTradingPage(), and the loops rely on the three being consecutive, running from
// kLongColumn to kSpreadColumn.
constexpr int kLongColumn = 1;
constexpr int kShortColumn = 2;
constexpr int kSpreadColumn = 3;

// Decodes as UTF-8, the counterpart of the toStdString() calls in settings(), so Cyrillic text
// such as a folder name survives the way to the widgets and back.
QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// The key becomes the object name, which is what check() searches for; changing it here breaks
// those lookups without a compile error.
QCheckBox* checkBox(const QString& caption, const char* key)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(key));
    box->setAccessibleName(caption);
    return box;
}

// A digits-only field whose object name is the key used by field(). The leave rule gives an
// emptied field emptyDefault, so each caller passes the text that suits its setting.
NumberField* numberField(const char* key, int maxLength, const QString& caption, const QString& emptyDefault)
{
    auto* field = new NumberField(NumberChars::Digits, maxLength);
    field->setObjectName(QString::fromLatin1(key));
    field->setAccessibleName(caption);
    field->setLeaveRule(NumberField::emptyBecomes(emptyDefault));
    // Room for two digits more than the limit plus 16 pixels for the frame: with maxLength 4 and a
    // digit 7 pixels wide this is 7 * 6 + 16 = 58.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (maxLength + 2) + 16);
    return field;
}

QComboBox* lotList(const char* key, const QString& caption)
{
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(key));
    list->setAccessibleName(caption);
    // The items are string views, which need not end in a zero byte, so the length is passed
    // along.
    for (std::string_view item : core::kLotItems)
        list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    return list;
}

// Selects the entry that equals the value exactly. A stored lot that is missing from kLotItems
// leaves the list without a selection, and settings() then keeps the stored text instead of
// replacing it with some list entry.
void selectLot(QComboBox* list, const std::string& value)
{
    list->setCurrentIndex(list->findText(text(value), Qt::MatchExactly)); // -1: no selection
}

} // namespace

// The order matters: the program folder goes into m_environment before the defaults are taken from
// it, and both pages exist before showSettings() touches their widgets. The workbench's settings
// stay as they are here; loadSettings() is what reads the file and applies it.
SettingsDialog::SettingsDialog(core::Workbench& workbench, QString programIni, QWidget* parent)
    : QDialog(parent), m_workbench(workbench), m_programIni(std::move(programIni))
{
    setWindowTitle(tr("Параметры"));
    setAccessibleName(tr("Параметры"));
    m_environment.programFolder = workbench.programFolder;

    m_pages = new QTabWidget;
    m_pages->addTab(createGeneralPage(), tr("Общие"));
    m_pages->addTab(createTradingPage(), tr("Условия торговли"));

    auto* okButton = new QPushButton(tr("ОК"));
    auto* cancelButton = new QPushButton(tr("Отмена"));
    auto* defaultsButton = new QPushButton(tr("По умолчанию"));
    auto* profileButton = new QPushButton(tr("Профиль истории по умолчанию"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::ok);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancel);
    connect(defaultsButton, &QPushButton::clicked, this, &SettingsDialog::restoreDefaults);
    connect(profileButton, &QPushButton::clicked, this, &SettingsDialog::editDefaultProfile);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(profileButton);
    buttons->addStretch(1);
    buttons->addWidget(defaultsButton);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The dialog starts with the defaults (and the hint for the default 1000).
    showSettings(core::ProgramSettings::defaults(m_environment));
}

QWidget* SettingsDialog::createGeneralPage()
{
    auto* page = new QWidget;
    m_autoRunIdLoader = checkBox(tr("Запускать IDLoader после загрузки программы"), "AutoRunIDLoader");
    m_swapToLog = checkBox(tr("Отражать SWAP сделки в журнале"), "SwapToLog");

    auto* script = new QGroupBox(tr("Скрипт ТС"));
    m_createBackup = checkBox(tr("Создавать резервный файл (.bak) скрипта ТС"), "CreateBackup");
    m_scriptsPath = new QLineEdit;
    m_scriptsPath->setObjectName(QStringLiteral("ScriptsPath"));
    m_scriptsPath->setAccessibleName(tr("Каталог автозагрузки скрипта:"));
    m_scriptsPath->setMinimumWidth(320);
    auto* browse = new QToolButton;
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tr("Выбрать каталог"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder
            = QFileDialog::getExistingDirectory(this, tr("Каталог автозагрузки скрипта"), m_scriptsPath->text());
        // A cancelled folder dialog returns an empty string; the path entered before then stays.
        if (!folder.isEmpty())
            m_scriptsPath->setText(folder);
    });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_scriptsPath, 1);
    pathRow->addWidget(browse);
    auto* scriptLayout = new QFormLayout(script);
    scriptLayout->addRow(m_createBackup);
    scriptLayout->addRow(tr("Каталог автозагрузки скрипта:"), pathRow);

    m_infoColour = new ColorBox;
    m_infoColour->setObjectName(QStringLiteral("InfoBkColor"));
    m_infoColour->setAccessibleName(tr("Фон информационных окон:"));
    // A colour picked by the user goes to the workbench at once, so open windows can follow it
    // before OK. While showSettings() fills the box nothing is passed on; the callers that need
    // the signal emit it themselves afterwards.
    connect(m_infoColour, &ColorBox::valueChanged, this, [this](std::int64_t value) {
        if (m_filling)
            return;
        m_workbench.settings.infoBkColor = value;
        Q_EMIT infoColourChanged();
    });
    m_stuckSize = numberField("StuckSize", 4, tr("Диапазон залипания:"), QStringLiteral("0"));
    m_visualLoop = numberField("VisualLoop", 5, tr("Визуализация цикла:"), QStringLiteral("0"));
    // What a trading system's strings and arrays may take together; a compilation gives it.
    m_scriptMemory
        = numberField("ScriptMemoryMB", 7, tr("Память скрипта ТС, МБ:"), QString::number(core::kDefaultScriptMemoryMB));
    m_scriptMemory->setToolTip(tr("Сколько памяти могут занять строки и массивы одной ТС; действует со "
                                  "следующей компиляции скрипта"));

    auto* form = new QFormLayout;
    form->addRow(tr("Фон информационных окон:"), m_infoColour);
    form->addRow(tr("Диапазон залипания:"), m_stuckSize);
    form->addRow(tr("Визуализация цикла:"), m_visualLoop);
    form->addRow(tr("Память скрипта ТС, МБ:"), m_scriptMemory);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_autoRunIdLoader);
    layout->addWidget(m_swapToLog);
    layout->addWidget(script);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsDialog::createTradingPage()
{
    auto* page = new QWidget;
    m_minLot = lotList("MinLot", tr("Минимальный лот:"));
    m_maxLot = lotList("MaxLot", tr("Максимальный лот:"));
    // Connected after lotList() has filled the list, so adding the items does not trigger the
    // hint.
    connect(m_minLot, &QComboBox::currentIndexChanged, this, [this] { updateMinLotHint(); });
    m_marga = numberField("Marga", 3, tr("Кредитное плечо 1:"), QStringLiteral("100"));
    m_marga2Depo = numberField("Marga2Depo", 7, tr("свыше"), QStringLiteral("200000"));
    m_marga2 = numberField("Marga2", 3, QStringLiteral("$ 1:"), QStringLiteral("20"));

    auto* lots = new QFormLayout;
    lots->addRow(tr("Минимальный лот:"), m_minLot);
    lots->addRow(tr("Максимальный лот:"), m_maxLot);
    auto* leverage = new QHBoxLayout;
    leverage->addWidget(new QLabel(tr("Кредитное плечо 1:")));
    leverage->addWidget(m_marga);
    leverage->addWidget(new QLabel(tr(", свыше")));
    leverage->addWidget(m_marga2Depo);
    leverage->addWidget(new QLabel(QStringLiteral("$ 1:")));
    leverage->addWidget(m_marga2);
    leverage->addStretch(1);

    // Which way the price went inside a candle when it reached a linked order and its parent.
    m_oppositePath
        = checkBox(tr("Обратный путь цены внутри свечи (белая O-H-L-C, черная O-L-H-C)"), "OppositeCandlePath");
    m_oppositePath->setToolTip(tr("Для связанного ордера и его родителя, достигнутых одной свечой. Без отметки "
                                  "белая свеча идет O-L-H-C, черная O-H-L-C."));

    m_swaps = new QTableWidget(static_cast<int>(core::kSwapPairs.size()), 4);
    m_swaps->setObjectName(QStringLiteral("SwapTable"));
    m_swaps->setAccessibleName(tr("SWAP и спред"));
    m_swaps->setHorizontalHeaderLabels(
        { tr("ПАРА"), QStringLiteral("SWAP Long"), QStringLiteral("SWAP Short"), tr("Спред") });
    m_swaps->verticalHeader()->hide();
    // The table does not take ownership of a delegate, hence the table as its parent, which
    // deletes it.
    m_swaps->setItemDelegate(new CellFilter(NumberChars::Signed, m_swaps));
    for (int row = 0; row < m_swaps->rowCount(); ++row) {
        const std::string_view pair = core::kSwapPairs[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(QString::fromUtf8(pair.data(), static_cast<qsizetype>(pair.size())));
        // Enabled without the editable and selectable flags: the pair name can be read but not
        // changed, and the button colour shows it as a fixed heading.
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(palette().button());
        m_swaps->setItem(row, 0, name);
        // Every cell gets an item, even an empty one, because the code that reads, fills and
        // completes the table uses item() without a null check.
        for (int column = kLongColumn; column <= kSpreadColumn; ++column)
            m_swaps->setItem(row, column, new QTableWidgetItem);
    }
    m_swaps->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_swaps->resizeRowsToContents();
    // Makes the table tall enough to show all rows without scrolling. The row heights must be
    // final, so this follows resizeRowsToContents(). With a header of 24 and five rows of 30 the
    // result would be 24 + 4 + 150 = 178.
    int height = m_swaps->horizontalHeader()->sizeHint().height() + 4;
    for (int row = 0; row < m_swaps->rowCount(); ++row)
        height += m_swaps->rowHeight(row);
    m_swaps->setMinimumHeight(height);
    // Connected last, when all cells exist; an earlier connection would let completeSwapCells()
    // run into cells without an item.
    connect(m_swaps, &QTableWidget::itemChanged, this, [this] { completeSwapCells(); });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lots);
    layout->addLayout(leverage);
    layout->addWidget(m_oppositePath);
    layout->addWidget(m_swaps);
    layout->addStretch(1);
    return page;
}

// Searches the whole widget tree below the dialog by object name and type. The result is null for
// an unknown key and also for a key that belongs to another kind of widget, such as "MinLot",
// which is a list.
NumberField* SettingsDialog::field(const char* key) const
{
    return findChild<NumberField*>(QString::fromLatin1(key));
}
QCheckBox* SettingsDialog::check(const char* key) const
{
    return findChild<QCheckBox*>(QString::fromLatin1(key));
}

// Gives empty cells their default: "4" for the spread, "0" for both swaps. A cell holding just
// spaces counts as empty. It runs after each edit and once at the end of showSettings(); during
// the filling it does nothing, since later rows are not filled yet.
void SettingsDialog::completeSwapCells()
{
    if (m_filling)
        return;
    // setText() below would emit itemChanged and enter this method again. The blocker silences the
    // table widget's own signals, not those of its model, so the view still repaints.
    const QSignalBlocker blocker(m_swaps);
    for (int row = 0; row < m_swaps->rowCount(); ++row) {
        for (int column = kLongColumn; column <= kSpreadColumn; ++column) {
            QTableWidgetItem* cell = m_swaps->item(row, column);
            if (cell->text().trimmed().isEmpty())
                cell->setText(column == kSpreadColumn ? QStringLiteral("4") : QStringLiteral("0"));
        }
    }
}

// The hint is computed by a ProgramSettings that holds defaults except for the selected lot, so
// other unsaved edits in the dialog do not influence it. Without a selection the lot text is
// empty.
void SettingsDialog::updateMinLotHint()
{
    core::ProgramSettings probe;
    probe.minLot = m_minLot->currentText().toStdString();
    m_minLot->setToolTip(text(probe.minLotHint()));
}

// Collects the widgets into a new value without changing the workbench. It starts from the
// workbench's settings, so whatever has no widget here, or a lot list without a selection, keeps
// its current value.
core::ProgramSettings SettingsDialog::settings() const
{
    core::ProgramSettings s = m_workbench.settings;
    s.autoRunIdLoader = m_autoRunIdLoader->isChecked();
    s.swapToLog = m_swapToLog->isChecked();
    s.createBackup = m_createBackup->isChecked();
    s.scriptsPath = m_scriptsPath->text().toStdString();
    s.infoBkColor = m_infoColour->value();
    s.stuckSize = m_stuckSize->text().toStdString();
    s.visualLoop = m_visualLoop->text().toStdString();
    // Text that does not parse as an integer gives the default amount of memory.
    s.scriptMemoryMB = core::parseInteger(m_scriptMemory->text().toStdString()).value_or(core::kDefaultScriptMemoryMB);
    // A list without a selection keeps the stored text.
    if (m_minLot->currentIndex() >= 0)
        s.minLot = m_minLot->currentText().toStdString();
    if (m_maxLot->currentIndex() >= 0)
        s.maxLot = m_maxLot->currentText().toStdString();
    s.marga = m_marga->text().toStdString();
    s.marga2Depo = m_marga2Depo->text().toStdString();
    s.marga2 = m_marga2->text().toStdString();
    s.oppositeCandlePath = m_oppositePath->isChecked();
    for (int row = 0; row < m_swaps->rowCount(); ++row) {
        // Table row and index in s.swaps are the same, in the order of kSwapPairs; showSettings()
        // relies on the same match.
        core::SwapSpreadRow& cells = s.swaps[static_cast<std::size_t>(row)];
        cells.swapLong = m_swaps->item(row, kLongColumn)->text().toStdString();
        cells.swapShort = m_swaps->item(row, kShortColumn)->text().toStdString();
        cells.spread = m_swaps->item(row, kSpreadColumn)->text().toStdString();
    }
    return s;
}

// Fills the widgets only; the workbench is left to applyToWorkbench(). The swap cells are
// completed after m_filling is cleared, because completeSwapCells() returns at once while it is
// set.
void SettingsDialog::showSettings(const core::ProgramSettings& s)
{
    m_filling = true;
    m_autoRunIdLoader->setChecked(s.autoRunIdLoader);
    m_swapToLog->setChecked(s.swapToLog);
    m_createBackup->setChecked(s.createBackup);
    m_scriptsPath->setText(text(s.scriptsPath));
    m_infoColour->setValue(s.infoBkColor);
    m_stuckSize->setText(text(s.stuckSize));
    m_visualLoop->setText(text(s.visualLoop));
    m_scriptMemory->setText(QString::number(s.scriptMemoryMB));
    selectLot(m_minLot, s.minLot);
    selectLot(m_maxLot, s.maxLot);
    m_marga->setText(text(s.marga));
    m_marga2Depo->setText(text(s.marga2Depo));
    m_marga2->setText(text(s.marga2));
    m_oppositePath->setChecked(s.oppositeCandlePath);
    for (int row = 0; row < m_swaps->rowCount(); ++row) {
        const core::SwapSpreadRow& cells = s.swaps[static_cast<std::size_t>(row)];
        m_swaps->item(row, kLongColumn)->setText(text(cells.swapLong));
        m_swaps->item(row, kShortColumn)->setText(text(cells.swapShort));
        m_swaps->item(row, kSpreadColumn)->setText(text(cells.spread));
    }
    m_filling = false;
    completeSwapCells();
    // Called explicitly because a list whose index did not change emits no signal, which would
    // leave the hint unset.
    updateMinLotHint();
}

// The common last step of loading, saving and restoring. The settings, the minimum deposit and the
// trading conditions derived from them are replaced together, and the signal comes last so that
// listeners see all three in their new state.
void SettingsDialog::applyToWorkbench(const core::ProgramSettings& s, std::int64_t minDeposit)
{
    m_workbench.settings = s;
    m_workbench.desk.minDeposit = minDeposit;
    m_workbench.desk.conditions = core::tradingConditionsFrom(s);
    Q_EMIT settingsApplied();
}

// Reads the ini file into the dialog and the workbench. A problem does not stop it: the settings
// that core::loadSettings() returns are shown and applied anyway, and the parameter decides merely
// whether messages appear.
void SettingsDialog::loadSettings(Problems problems)
{
    const bool report = problems == Problems::Report;
    core::IniFile ini(m_programIni.toStdString());
    if (auto loaded = ini.load(); !loaded && report)
        showError(text(loaded.error().message));
    const core::LoadedSettings loaded = core::loadSettings(ini, m_environment);
    for (const core::Error& problem : loaded.problems)
        if (report)
            showError(text(problem.message));
    showSettings(loaded.settings);
    applyToWorkbench(loaded.settings, loaded.minDeposit);
    // The colour box handler was silent during the filling, so windows showing the colour are told
    // here. On cancel this takes back a colour that was tried out.
    Q_EMIT infoColourChanged();
}

// Returns true only when the file has been written and the workbench updated. Each failure is
// shown and returns before applyToWorkbench(), so the workbench keeps its previous trading
// conditions and ok() leaves the dialog open for a correction.
bool SettingsDialog::saveSettings()
{
    const core::ProgramSettings s = settings();
    core::IniFile ini(m_programIni.toStdString());
    // The existing content is read before the settings are put into it; if that fails, nothing is
    // written over the file.
    if (auto loaded = ini.load(); !loaded) {
        showError(text(loaded.error().message));
        return false;
    }
    const core::Result<std::int64_t> deposit = core::saveSettings(ini, s);
    if (!deposit) {
        showError(text(deposit.error().message));
        // Page 1 is the trading conditions page. The user is taken to the leverage field there,
        // and as ini.save() has not run yet, the file on disk is unchanged.
        m_pages->setCurrentIndex(1);
        m_marga->setFocus();
        return false;
    }
    if (auto saved = ini.save(); !saved) {
        showError(text(saved.error().message));
        return false;
    }
    applyToWorkbench(s, deposit.value());
    return true;
}

void SettingsDialog::ok()
{
    if (saveSettings())
        finish(QDialog::Accepted);
}

// Reloading from the file discards the edits, so the next time the dialog is shown it does not
// offer abandoned values.
void SettingsDialog::cancel()
{
    loadSettings();
    finish(QDialog::Rejected);
}

// Qt calls this for Esc and for the window's close button; sending it through cancel() makes them
// discard edits just as the button does.
void SettingsDialog::reject()
{
    cancel();
}

// Writes the defaults to the ini file, shows and applies them, then closes the dialog as accepted.
// With a current chart, its profile is handed over too and becomes the default profile. A file
// that cannot be read ends the operation before anything changes; a failed write is reported, but
// the defaults still apply to the running program.
void SettingsDialog::restoreDefaults()
{
    core::IniFile ini(m_programIni.toStdString());
    if (auto loaded = ini.load(); !loaded) {
        showError(text(loaded.error().message));
        return;
    }
    core::Chart* chart = m_workbench.currentChart();
    core::TradingSystemHooks* hooks = m_tradingSystemHooks;
    std::function<void(core::IniFile&)> writeTradingSystem;
    // Stays an empty function without a chart or without hooks. Otherwise the chart's present
    // state is first collected into its document, so that what gets written is current and not
    // what the document last held.
    if (chart != nullptr && hooks != nullptr) {
        writeTradingSystem = [chart, hooks](core::IniFile& file) {
            core::TradingSystemDocument& document = hooks->documentOf(*chart);
            core::collectTradingSystem(*chart, document);
            core::writeTSSettings(file, document.settings, core::SettingsOwner::NoChart);
        };
    }
    const core::LoadedSettings loaded
        = core::restoreDefaults(ini, m_environment, chart != nullptr ? &chart->profile : nullptr, writeTradingSystem);
    if (auto saved = ini.save(); !saved)
        showError(text(saved.error().message));
    showSettings(loaded.settings);
    applyToWorkbench(loaded.settings, loaded.minDeposit);
    // Keeps the default profile in memory in step: without a chart it is read back from the
    // program section of the same ini object, so this must follow core::restoreDefaults(); with
    // one, it is a copy of the chart's profile.
    if (chart == nullptr)
        core::readProfile(ini, core::kProgramConfigSection, m_workbench.defaultProfile);
    else
        m_workbench.defaultProfile = chart->profile;
    Q_EMIT infoColourChanged();
    finish(QDialog::Accepted);
}

void SettingsDialog::editDefaultProfile()
{
    // Without an editor set, the button does nothing.
    if (m_defaultProfileEditor)
        m_defaultProfileEditor();
}

// A sink, when set, receives the message in place of the modal box, which would otherwise block
// until somebody closes it.
void SettingsDialog::showError(const QString& message)
{
    if (m_errorSink) {
        m_errorSink(message);
        return;
    }
    QMessageBox::critical(this, Application::title(), message);
}

// Uses done() and not reject(), which is overridden here to call cancel() and would lead back to
// this method without end. closedAnyway follows for both results, after the dialog is hidden.
void SettingsDialog::finish(int result)
{
    done(result);
    Q_EMIT closedAnyway();
}

} // namespace kestrelon::gui
