/*
 * Builds a four-page window whose controls edit a ProfileTarget in place, with no OK or Cancel
 * step. A bound control gets a change handler that writes into the target and a filler that loads
 * it back; fill() runs the fillers with m_filling set, so loading is not taken for an edit. After
 * a write, react() turns the edit into the owner's callbacks, provided the dialog is live(). The
 * signal and parameter tables are loaded separately from their core models. Hiding the window
 * completes the parameters, asks for a chart repaint and emits closed().
 */
#include "gui/dialogs/ProfileDialog.h"

#include "core/history/Chart.h"
#include "core/history/Periods.h"
#include "gui/dialogs/ColorBox.h"
#include "gui/dialogs/NumberField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrelon::gui {

namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Column 0 of the signal map: a small picture of the row's candle shape.
class ShapeDelegate final : public QStyledItemDelegate {
public:
    // Takes the addresses of the owner's map pointer and colour, not their values. detach() and
    // setInfoColour() can therefore change them later and the next paint sees it; both variables
    // must outlive the delegate.
    ShapeDelegate(const core::SignalMap* const* signals, const std::int64_t* colour, QObject* parent)
        : QStyledItemDelegate(parent), m_signals(signals), m_colour(colour)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor info = ColorBox::toColor(*m_colour);
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, info);
        if (*m_signals != nullptr && index.row() < core::kSignalRows) {
            const core::CandleShape shape = (*m_signals)->rows()[static_cast<std::size_t>(index.row())].shape;
            // Offsets in pixels from the cell's mid line, indexed by the shape's sizes 0 to 3. In
            // a cell 52 high the mid line is at 26: body 3 reaches from 17 to 33, and shadows of
            // size 3 extend it to 0 and 50, so the largest shape still fits.
            static constexpr int kBodyTop[] = { -2, -3, -6, -9 };
            static constexpr int kBodyBottom[] = { -1, 1, 4, 7 };
            static constexpr int kShadow[] = { 0, 5, 11, 17 };
            const int m = cell.top() + cell.height() / 2;
            const int x = cell.left();
            const bool white = shape.type == core::kCandleWhite;
            // A white shape gets a blue outline filled with the background colour and so looks
            // hollow; any other type is drawn solid black.
            const QColor pen = white ? QColor(0, 0, 255) : QColor(0, 0, 0);
            const int top = m + kBodyTop[shape.body & 3];
            const int bottom = m + kBodyBottom[shape.body & 3];
            painter->setPen(pen);
            painter->drawLine(x + 9, top, x + 9, top - kShadow[shape.shadowUp & 3]);
            painter->drawLine(x + 9, bottom, x + 9, bottom + kShadow[shape.shadowDown & 3]);
            painter->setBrush(white ? info : QColor(0, 0, 0));
            painter->drawRect(QRect(QPoint(x + 5, top), QPoint(x + 14, bottom)));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(20, 52); }

private:
    const core::SignalMap* const* m_signals;
    const std::int64_t* m_colour;
};

// The position in this array is the number stored in CandleCoding::mode, so reordering the entries
// would change the meaning of modes already stored.
constexpr std::array<const char*, 3> kCodeModes { "среднее элементов N свечей", "максимум элементов N свечей",
                                                  "среднее N свечей" };

} // namespace

// Creates the pages first, since they register the fillers, and calls fill() last. The chart-bound
// buttons are created in either case and merely hidden, so button() still finds "O", "S" and
// "Generate".
ProfileDialog::ProfileDialog(ProfileTarget target, QWidget* parent) : QDialog(parent), m_target(target)
{
    setWindowTitle(tr("Профиль истории"));
    setAccessibleName(tr("Профиль истории"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_pages = new QTabWidget;
    m_pages->addTab(createConfigPage(), tr("Конфигурация ТС"));
    m_pages->addTab(createHistoryPage(), tr("История"));
    m_pages->addTab(createDealsPage(), tr("Сделки"));
    m_pages->addTab(createMonitorPage(), tr("Отладочный монитор"));

    m_makeDefault = new QPushButton(tr("Сделать профилем по умолчанию"));
    connect(m_makeDefault, &QPushButton::clicked, this, [this] {
        if (onMakeDefault)
            onMakeDefault();
    });
    m_makeDefault->setVisible(belongsToChart());
    auto* close = new QPushButton(tr("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_makeDefault);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The dialog's own initial values until a profile is read (they differ from the key defaults).
    if (m_target.profile == nullptr)
        return;
    fill();
}

// Cuts the dialog off from its owner. The callbacks, the pointers and the receivers of closed()
// are cleared before hide(), because hiding a visible dialog runs hideEvent(), which would
// otherwise complete the parameters, call onRepaintChart and emit closed() to the owner.
void ProfileDialog::detach()
{
    onRepaintChart = onRefreshMonitor = onTradingSystemModified = onFirstCandle = onActivated = nullptr;
    onOptimise = onStopOptimisation = onGenerate = onMakeDefault = onParametersChanged = nullptr;
    onPanelVisible = nullptr;
    m_filling = true; // no control writes into the target any more
    m_target.parameters = nullptr;
    m_target.coding = nullptr;
    m_target.signals = nullptr;
    disconnect(this, &ProfileDialog::closed, nullptr, nullptr);
    hide();
}

// ---- binding

bool ProfileDialog::live() const
{
    // Gates the callbacks made through react(), not the writes: an edit in a dialog without a
    // chart, or one made while it is hidden, still lands in the target.
    return !m_filling && belongsToChart() && isVisible();
}

// Called after the new value has been stored, so a callback that reads the target finds it there.
// Callbacks that are not set are skipped.
void ProfileDialog::react(Reaction reaction)
{
    if (!live())
        return;
    switch (reaction) {
    case Reaction::None: break;
    case Reaction::Repaint:
        if (onRepaintChart)
            onRepaintChart();
        break;
    case Reaction::Monitor:
        if (onRefreshMonitor)
            onRefreshMonitor();
        break;
    case Reaction::TradingSystem:
        if (onTradingSystemModified)
            onTradingSystemModified();
        if (onRefreshMonitor)
            onRefreshMonitor();
        break;
    }
}

// Ties one bool of the profile to a check box. The member pointer is kept rather than the address
// of the field, so both lambdas look up m_target.profile each time they run. The key becomes the
// object name by which check() finds the box.
QCheckBox* ProfileDialog::boolControl(const char* key, const QString& caption, bool core::HistoryProfile::*member,
                                      Reaction reaction)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(key));
    box->setAccessibleName(caption);
    connect(box, &QCheckBox::toggled, this, [this, member, reaction](bool on) {
        if (m_filling)
            return;
        m_target.profile->*member = on;
        react(reaction);
    });
    // setChecked() emits toggled when the state differs; m_filling keeps that from being written
    // back and reported.
    m_fillers.push_back([this, box, member] { box->setChecked(m_target.profile->*member); });
    return box;
}

ColorBox* ProfileDialog::colourControl(const char* key, std::int64_t core::HistoryProfile::*member, Reaction reaction)
{
    auto* box = new ColorBox;
    box->setObjectName(QString::fromLatin1(key));
    box->setAccessibleName(QString::fromLatin1(key));
    connect(box, &ColorBox::valueChanged, this, [this, member, reaction](std::int64_t value) {
        if (m_filling)
            return;
        m_target.profile->*member = value;
        react(reaction);
    });
    m_fillers.push_back([this, box, member] { box->setValue(m_target.profile->*member); });
    return box;
}

// Keeps the number as text, so leading zeros and an empty text are stored as typed until a leave
// rule replaces them. The caller adds that rule.
NumberField* ProfileDialog::textControl(const char* key, int maxLength, std::string core::HistoryProfile::*member,
                                        Reaction reaction)
{
    auto* field = new NumberField(NumberChars::Digits, maxLength);
    field->setObjectName(QString::fromLatin1(key));
    field->setAccessibleName(QString::fromLatin1(key));
    // Room for the longest text plus two digits, but at least five digits: a limit of 2 gives
    // max(2, 3) + 2 = 5 digit widths plus 16 pixels, a limit of 5 gives 7.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (std::max(maxLength, 3) + 2) + 16);
    // textChanged, unlike textEdited, also fires for setText(), so a text put in by a leave rule
    // is stored by the same path. Erasing "12" in a width field stores an empty text without a
    // repaint; on leaving, "1" arrives here and repaints.
    connect(field, &QLineEdit::textChanged, this, [this, member, reaction](const QString& text) {
        if (m_filling)
            return;
        m_target.profile->*member = text.toStdString();
        // A width field repaints only when it holds a text.
        if (reaction != Reaction::Repaint || !text.isEmpty())
            react(reaction);
    });
    m_fillers.push_back([this, field, member] { field->setText(fromStd(m_target.profile->*member)); });
    return field;
}

// Like textControl(), but for the candle coding, which the target may lack: with a null coding the
// field stays as built and edits are not stored. A stored edit counts as a change of the trading
// system.
NumberField* ProfileDialog::codingControl(const char* key, std::string core::CandleCoding::*member)
{
    auto* field = new NumberField(NumberChars::Digits, 3);
    field->setObjectName(QString::fromLatin1(key));
    field->setAccessibleName(QString::fromLatin1(key));
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    connect(field, &QLineEdit::textChanged, this, [this, member](const QString& text) {
        if (m_filling || m_target.coding == nullptr)
            return;
        m_target.coding->*member = text.toStdString();
        react(Reaction::TradingSystem);
    });
    m_fillers.push_back([this, field, member] {
        if (m_target.coding != nullptr)
            field->setText(fromStd(m_target.coding->*member));
    });
    return field;
}

// Loads the whole target into the controls. fillSignals() and showParameters() raise and clear
// m_filling themselves, so they run after the loop; called inside it, they would clear the flag
// while fillers are still running and let loads pass as edits. Needs a profile, since the fillers
// read it unchecked.
void ProfileDialog::fill()
{
    m_filling = true;
    for (const auto& filler : m_fillers)
        filler();
    m_filling = false;
    fillSignals();
    showParameters();
}

// Finds a control by the key given as its object name, at any depth below the dialog; null when no
// child of this type has that name.
NumberField* ProfileDialog::field(const char* key) const
{
    return findChild<NumberField*>(QString::fromLatin1(key));
}
QCheckBox* ProfileDialog::check(const char* key) const
{
    return findChild<QCheckBox*>(QString::fromLatin1(key));
}
ColorBox* ProfileDialog::colourBox(const char* key) const
{
    return findChild<ColorBox*>(QString::fromLatin1(key));
}
QComboBox* ProfileDialog::list(const char* key) const
{
    return findChild<QComboBox*>(QString::fromLatin1(key));
}

// Looks up by find(), so an unknown name gives null and adds no entry. The names are the keys set
// in m_buttons: the caption for the parameter buttons, "Generate" for the generator.
QPushButton* ProfileDialog::button(const QString& name) const
{
    auto it = m_buttons.find(name);
    return it != m_buttons.end() ? it->second : nullptr;
}

// ---- page "Конфигурация ТС"

QWidget* ProfileDialog::createConfigPage()
{
    auto* page = new QWidget;
    m_historyFile = new QLineEdit;
    m_historyFile->setReadOnly(true);
    m_historyFile->setAccessibleName(tr("Файл истории:"));
    m_tsFile = new QLineEdit;
    m_tsFile->setReadOnly(true);
    m_tsFile->setAccessibleName(tr("Файл торговой системы:"));
    auto* files = new QFormLayout;
    files->addRow(tr("Файл истории:"), m_historyFile);
    files->addRow(tr("Файл торговой системы:"), m_tsFile);

    auto* coding = new QGroupBox(tr("Параметры кодировки свечи по умолчанию"));
    m_codeMode = new QComboBox;
    m_codeMode->setObjectName(QStringLiteral("Code_Mode"));
    m_codeMode->setAccessibleName(tr("Режим кодировки:"));
    for (const char* mode : kCodeModes)
        m_codeMode->addItem(QString::fromUtf8(mode));
    // Connected after the items are added, because adding the first one selects it and emits
    // currentIndexChanged, which could overwrite the stored mode with 0.
    connect(m_codeMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || m_target.coding == nullptr || index < 0)
            return;
        m_target.coding->mode = index;
        react(Reaction::TradingSystem);
    });
    m_fillers.push_back([this] {
        if (m_target.coding != nullptr)
            m_codeMode->setCurrentIndex(m_target.coding->mode);
    });
    NumberField* candles = codingControl("Code_Candles", &core::CandleCoding::candles);
    candles->setLeaveRule(NumberField::belowOneBecomesOne());
    NumberField* absent = codingControl("Code_Absent", &core::CandleCoding::absent);
    absent->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("0")));
    NumberField* small = codingControl("Code_Small", &core::CandleCoding::small);
    small->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("0")));
    NumberField* average = codingControl("Code_Average", &core::CandleCoding::average);
    average->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("0")));
    auto* codingForm = new QFormLayout(coding);
    codingForm->addRow(tr("Режим кодировки:"), m_codeMode);
    codingForm->addRow(tr("Число свечей N:"), candles);
    codingForm->addRow(tr("Отсутствует до:"), absent);
    codingForm->addRow(tr("Малый размер до:"), small);
    codingForm->addRow(tr("Средний размер до:"), average);

    m_loadCandles = new NumberField(NumberChars::Digits, 7);
    m_loadCandles->setObjectName(QStringLiteral("LoadCandles"));
    m_loadCandles->setAccessibleName(tr("Загружать не более:"));
    // Bound to textEdited instead of textChanged: rangeFieldEdited() corrects the text with
    // setText(), which does not emit textEdited, so the correction does not call back in. Loading
    // by the filler stays silent for the same reason, with no need for m_filling.
    connect(m_loadCandles, &QLineEdit::textEdited, this,
            [this] { rangeFieldEdited(m_loadCandles, &m_target.profile->loadCandles, true); });
    m_fillers.push_back([this] { m_loadCandles->setText(fromStd(m_target.profile->loadCandles)); });
    codingForm->addRow(tr("Загружать не более:"), m_loadCandles);

    // The signal map: picture, type, body, upper and lower shadow, the two signal values.
    auto* signalBox = new QGroupBox(tr("Карта свечных сигналов:"));
    m_signals = new QTableWidget(core::kSignalRows, 7);
    m_signals->setObjectName(QStringLiteral("Signals"));
    m_signals->setAccessibleName(tr("Карта свечных сигналов:"));
    m_signals->setHorizontalHeaderLabels(
        { QString(), tr("Тип"), tr("Тело"), tr("Верх"), tr("Низ"), QStringLiteral("1"), QStringLiteral("2") });
    m_signals->verticalHeader()->hide();
    m_signals->setItemDelegate(new CellFilter(NumberChars::Signed, m_signals));
    m_signals->setItemDelegateForColumn(0, new ShapeDelegate(&m_target.signals, &m_target.infoColour, m_signals));
    m_signals->verticalHeader()->setDefaultSectionSize(52);
    m_signals->setColumnWidth(0, 22);
    for (int column = 1; column < 7; ++column)
        m_signals->setColumnWidth(column, 40);
    m_signals->setMinimumWidth(22 + 6 * 40 + 30);
    connect(m_signals, &QTableWidget::cellChanged, this, [this](int row, int column) { signalEdited(row, column); });
    auto* signalLayout = new QVBoxLayout(signalBox);
    signalLayout->addWidget(m_signals);

    // External parameters.
    auto* parameterBox = new QGroupBox(tr("Внешние параметры ТС"));
    m_parameters = new QTableWidget(1, core::kParameterColumns);
    m_parameters->setObjectName(QStringLiteral("ForeignParams"));
    m_parameters->setAccessibleName(tr("Внешние параметры ТС"));
    m_parameters->verticalHeader()->hide();
    m_parameters->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_parameters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_parameters->setItemDelegate(new CellFilter(NumberChars::Signed, m_parameters));
    m_parameters->setColumnWidth(0, core::kParameterNameWidth);
    m_parameters->setColumnWidth(1, core::kParameterDescriptionWidth);
    for (int column = 2; column < core::kParameterColumns; ++column)
        m_parameters->setColumnWidth(column, column == 7 ? 68 : 56);
    // Wide enough for all eight columns without scrolling.
    m_parameters->setMinimumWidth(core::kParameterNameWidth + core::kParameterDescriptionWidth + 5 * 56 + 68 + 24);
    m_parameters->setMinimumHeight(150);
    m_parameters->installEventFilter(this);
    // The model numbers its parameters from 1, so view row 0 is model row 1. showParameters() sets
    // items under m_filling, which keeps the resulting cellChanged signals from being written
    // back.
    connect(m_parameters, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling || m_target.parameters == nullptr)
            return;
        m_target.parameters->setCell(row + 1, static_cast<core::ParameterColumn>(column),
                                     m_parameters->item(row, column)->text().toStdString());
        if (onParametersChanged)
            onParametersChanged();
        react(Reaction::TradingSystem);
    });
    // The row check matters while the model has no such parameter: with rowCount() at 1, a click
    // in view row 0 tests 1 < 1 and the tooltip stays as it was.
    connect(m_parameters, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (m_target.parameters != nullptr && row + 1 < m_target.parameters->rowCount())
            m_parameters->setToolTip(fromStd(m_target.parameters->cell(row + 1, core::ParameterColumn::Description)));
    });
    connect(m_parameters, &QTableWidget::itemSelectionChanged, this, [this] { updateParameterButtons(); });

    // A null slot marks a button whose handler is connected after the loop.
    struct ButtonEntry {
        const char* name;
        const char* hint;
        void (ProfileDialog::*slot)();
    };
    const ButtonEntry entries[] = {
        { "+", "Добавить", &ProfileDialog::addParameter },
        { "-", "Удалить", &ProfileDialog::deleteParameter },
        { "R", "Переименовать", &ProfileDialog::renameParameter },
        { "↑", "Переместить вверх", &ProfileDialog::moveParameterUp },
        { "↓", "Переместить вниз", &ProfileDialog::moveParameterDown },
        { "O", "Оптимизировать", nullptr },
        { "S", "Остановить оптимизацию", nullptr },
        { "C", "Сбросить в изначальные значения", &ProfileDialog::resetParameters },
    };
    auto* buttonColumn = new QVBoxLayout;
    for (const ButtonEntry& entry : entries) {
        auto* b = new QPushButton(QString::fromUtf8(entry.name));
        b->setToolTip(QString::fromUtf8(entry.hint));
        b->setAccessibleName(QString::fromUtf8(entry.hint));
        b->setFixedWidth(32);
        // The caption is the key, so updateParameterButtons() must use the same strings, arrows
        // included.
        m_buttons[QString::fromUtf8(entry.name)] = b;
        buttonColumn->addWidget(b);
        // The slot pointer is copied into the lambda because the entries array is gone once this
        // method returns.
        if (entry.slot != nullptr)
            connect(b, &QPushButton::clicked, this, [this, slot = entry.slot] { (this->*slot)(); });
    }
    // Completes the table before calling onOptimise, so the callback finds it completed. button()
    // is used unchecked here and below, which relies on the loop having added "O" and "S".
    connect(button(QStringLiteral("O")), &QPushButton::clicked, this, [this] {
        completeParameters();
        if (onOptimise)
            onOptimise();
    });
    connect(button(QStringLiteral("S")), &QPushButton::clicked, this, [this] {
        if (onStopOptimisation)
            onStopOptimisation();
    });
    button(QStringLiteral("O"))->setVisible(belongsToChart());
    button(QStringLiteral("S"))->setVisible(belongsToChart());
    buttonColumn->addStretch(1);
    auto* parameterLayout = new QHBoxLayout(parameterBox);
    parameterLayout->addWidget(m_parameters, 1);
    parameterLayout->addLayout(buttonColumn);

    auto* left = new QVBoxLayout;
    left->addLayout(files);
    left->addWidget(coding);
    left->addWidget(parameterBox, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addWidget(signalBox);
    updateParameterButtons();
    return page;
}

// Copies the map into the grid. The items are created on the first call and reused afterwards, so
// repeated fills change texts but not flags or alignment. setText() emits cellChanged, which
// signalEdited() ignores while m_filling is set.
void ProfileDialog::fillSignals()
{
    if (m_target.signals == nullptr)
        return;
    m_filling = true;
    for (int row = 0; row < core::kSignalRows; ++row) {
        const core::SignalMap::Row& entry = m_target.signals->rows()[static_cast<std::size_t>(row)];
        const int cells[] = { entry.shape.type, entry.shape.body, entry.shape.shadowUp, entry.shape.shadowDown };
        // All seven items of a row are made together, so a missing item in column 0 means the row
        // is still empty.
        if (m_signals->item(row, 0) == nullptr) {
            auto* picture = new QTableWidgetItem;
            // Enabled without the editable flag: the picture and the four shape columns can be
            // seen but not changed, while columns 5 and 6 get default items, which can be edited.
            picture->setFlags(Qt::ItemIsEnabled);
            m_signals->setItem(row, 0, picture);
            for (int column = 1; column <= 4; ++column) {
                auto* fixed = new QTableWidgetItem;
                fixed->setFlags(Qt::ItemIsEnabled);
                fixed->setTextAlignment(Qt::AlignCenter);
                m_signals->setItem(row, column, fixed);
            }
            m_signals->setItem(row, 5, new QTableWidgetItem);
            m_signals->setItem(row, 6, new QTableWidgetItem);
        }
        for (int column = 1; column <= 4; ++column)
            m_signals->item(row, column)->setText(QString::number(cells[column - 1]));
        m_signals->item(row, 5)->setText(fromStd(entry.first));
        m_signals->item(row, 6)->setText(fromStd(entry.second));
    }
    m_filling = false;
}

// Stores an edited signal value. Columns 5 and 6 map to first and second; the columns before them
// describe the fixed shape and are ignored. The row is not range-checked, which relies on the grid
// having been created with kSignalRows rows.
void ProfileDialog::signalEdited(int row, int column)
{
    if (m_filling || m_target.signals == nullptr || (column != 5 && column != 6))
        return;
    core::SignalMap::Row& entry = m_target.signals->row(row);
    (column == 5 ? entry.first : entry.second) = m_signals->item(row, column)->text().toStdString();
    react(Reaction::TradingSystem);
}

// ShapeDelegate reads the colour through its pointer, so no item changes and nothing would redraw
// by itself; the viewport is updated by hand.
void ProfileDialog::setInfoColour(std::int64_t colour)
{
    m_target.infoColour = colour;
    m_signals->viewport()->update();
}

void ProfileDialog::setFiles(const QString& historyFile, const QString& tradingSystemFile)
{
    m_historyFile->setText(historyFile);
    m_tsFile->setText(tradingSystemFile);
}

// ---- the run range and the loading limit

void ProfileDialog::rangeFieldEdited(NumberField* field, std::string* value, bool modifiesTradingSystem)
{
    // Runs on each user edit. An emptied or unreadable text becomes "0" and is selected, so the
    // next digit replaces it: erasing "500" shows "0", and typing 7 then gives "7", not "07".
    bool isNumber = false;
    const qlonglong number = field->text().toLongLong(&isNumber);
    if (!isNumber || number < 0) {
        field->setText(QStringLiteral("0"));
        field->selectAll();
    }
    *value = field->text().toStdString();
    if (modifiesTradingSystem)
        react(Reaction::TradingSystem);
}

// Keeps the first candle between 1 and the chart's cnt(), and stores the corrected text. With
// cnt() at 500, typing 900 turns into 500 and clearing the field into 1. Without a chart, or with
// cnt() at 0, there is no upper limit.
void ProfileDialog::minCandleEdited(bool byUser)
{
    bool isNumber = false;
    qlonglong number = m_minCandle->text().toLongLong(&isNumber);
    if (!isNumber || number <= 0) {
        m_minCandle->setText(QStringLiteral("1"));
        m_minCandle->selectAll();
        number = 1;
    } else if (m_target.chart != nullptr && m_target.chart->cnt() > 0 && number > m_target.chart->cnt()) {
        number = m_target.chart->cnt();
        m_minCandle->setText(QString::number(number));
    }
    m_target.profile->minCandle = m_minCandle->text().toStdString();
    // number was corrected along with the text, so this compares the value really stored. The
    // callback is made for a start that lies beyond the chart's num; a smaller or equal one calls
    // nothing.
    if (byUser && live() && m_target.chart != nullptr && m_target.chart->num < number && onFirstCandle)
        onFirstCandle();
}

// ---- page "История"

QWidget* ProfileDialog::createHistoryPage()
{
    using P = core::HistoryProfile;
    auto* page = new QWidget;

    auto* candles = new QGroupBox;
    auto* candleForm = new QFormLayout(candles);
    candleForm->addRow(boolControl("ShowCandles", tr("Основной график"), &P::showCandles, Reaction::Repaint));
    NumberField* width = textControl("CandleWidth", 2, &P::candleWidth, Reaction::Repaint);
    width->setLeaveRule(NumberField::belowOneBecomesOne());
    candleForm->addRow(tr("Толщина линий:"), width);
    candleForm->addRow(tr("Цвет \"белой\" свечи:"), colourControl("WhiteColor", &P::whiteColor, Reaction::Repaint));
    candleForm->addRow(tr("Цвет \"черной\" свечи:"), colourControl("BlackColor", &P::blackColor, Reaction::Repaint));

    auto* background = new QGroupBox(tr("Фоновый график"));
    auto* backgroundForm = new QFormLayout(background);
    m_bgPeriod = new QComboBox;
    m_bgPeriod->setObjectName(QStringLiteral("BGPeriod"));
    m_bgPeriod->setAccessibleName(tr("Период фонового графика"));
    for (const core::PeriodInfo& period : core::periodTable())
        m_bgPeriod->addItem(fromView(period.name));
    // Undoes the selection made by adding the first name. It comes before the connect, so the
    // chart's bgPeriod stays untouched.
    m_bgPeriod->setCurrentIndex(-1);
    m_bgPeriod->installEventFilter(this);
    // The background period lives in the chart, not in the profile. With index -1 currentText() is
    // empty, so clearing the selection stores an empty period.
    connect(m_bgPeriod, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling || m_target.chart == nullptr)
            return;
        m_target.chart->bgPeriod = m_bgPeriod->currentText().toStdString();
        react(Reaction::Repaint);
    });
    // findText() gives -1 for a name that is not in the list, so an unknown period shows as an
    // empty box.
    m_fillers.push_back([this] {
        m_bgPeriod->setCurrentIndex(m_target.chart ? m_bgPeriod->findText(fromStd(m_target.chart->bgPeriod)) : -1);
    });
    m_bgPeriod->setEnabled(belongsToChart());
    backgroundForm->addRow(tr("Период:"), m_bgPeriod);
    NumberField* bgWidth = textControl("BGCandleWidth", 2, &P::bgCandleWidth, Reaction::Repaint);
    bgWidth->setLeaveRule(NumberField::belowOneBecomesOne());
    backgroundForm->addRow(tr("Толщина линий:"), bgWidth);
    backgroundForm->addRow(tr("Цвет \"белой\" свечи:"), colourControl("BGWhiteColor", &P::bgWhiteColor, Reaction::Repaint));
    backgroundForm->addRow(tr("Цвет \"черной\" свечи:"),
                           colourControl("BGBlackColor", &P::bgBlackColor, Reaction::Repaint));

    m_randomGroup = new QGroupBox(tr("Генератор случайной истории"));
    auto* random = new QGridLayout(m_randomGroup);
    NumberField* volatility = textControl("RndVolatile", 4, &P::rndVolatile, Reaction::None);
    NumberField* gap = textControl("RndGap", 2, &P::rndGap, Reaction::None);
    NumberField* delim = textControl("RndShadowDelim", 3, &P::rndShadowDelim, Reaction::None);
    // Replaces the digits-only validator set by textControl(), since this ratio may have a
    // fraction, such as the default "1.3".
    delim->setValidator(new QRegularExpressionValidator(QRegularExpression(numberPattern(NumberChars::Decimal)), delim));
    NumberField* balWhite = textControl("RndBalWhite", 1, &P::rndBalWhite, Reaction::None);
    NumberField* balBlack = textControl("RndBalBlack", 1, &P::rndBalBlack, Reaction::None);
    // Looks up the chart's period when the rule runs, not when the page is built, so a later
    // period change picks the matching default. Without a chart it gives an empty text and the
    // field stays empty.
    auto periodDefault = [this](bool volatilityField) {
        if (m_target.chart == nullptr)
            return QString();
        return fromStd(volatilityField ? core::periodVolatilityDefault(m_target.chart->period)
                                       : core::periodGapDefault(m_target.chart->period));
    };
    volatility->setLeaveRule([periodDefault](const QString& text) { return text.isEmpty() ? periodDefault(true) : text; });
    gap->setLeaveRule([periodDefault](const QString& text) { return text.isEmpty() ? periodDefault(false) : text; });
    // Entering an empty field fills it with the period's default as well.
    volatility->installEventFilter(this);
    gap->installEventFilter(this);
    delim->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("1.3")));
    balWhite->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("3")));
    balBlack->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("2")));
    random->addWidget(new QLabel(tr("Волатильность тела свечи:")), 0, 0);
    random->addWidget(volatility, 0, 1);
    random->addWidget(new QLabel(tr(", гэп:")), 0, 2);
    random->addWidget(gap, 0, 3);
    random->addWidget(new QLabel(tr("Соотношение тела к тени свечи:")), 1, 0);
    random->addWidget(delim, 1, 1);
    random->addWidget(new QLabel(tr(", баланс:")), 1, 2);
    auto* balances = new QHBoxLayout;
    balances->addWidget(balWhite);
    balances->addWidget(balBlack);
    random->addLayout(balances, 1, 3);
    random->addWidget(boolControl("LoopAfterHistoryGenerated", tr("Запускать цикл после генерации истории"),
                                  &P::loopAfterHistoryGenerated, Reaction::None),
                      2, 0, 1, 4);
    auto* generate = new QPushButton(tr("Сгенерировать случайную историю"));
    m_buttons[QStringLiteral("Generate")] = generate;
    connect(generate, &QPushButton::clicked, this, [this] {
        if (onGenerate)
            onGenerate();
    });
    random->addWidget(generate, 3, 0, 1, 4);
    m_randomGroup->setVisible(belongsToChart());

    auto* loop = new QGroupBox;
    auto* loopForm = new QFormLayout(loop);
    QCheckBox* panel = boolControl("PanelVisible", tr("Панель инструментов"), &P::panelVisible, Reaction::None);
    // A second handler on the same signal. Qt runs them in the order of connection, so the profile
    // already holds the new value when onPanelVisible is called; live() keeps fills from calling
    // it.
    connect(panel, &QCheckBox::toggled, this, [this](bool on) {
        if (live() && onPanelVisible)
            onPanelVisible(on);
    });
    loopForm->addRow(panel);
    loopForm->addRow(boolControl("LoopFromFirst", tr("Цикл от начала истории"), &P::loopFromFirst, Reaction::None));
    loopForm->addRow(boolControl("LoopAfterHistoryLoaded", tr("Запускать цикл после загрузки истории"),
                                 &P::loopAfterHistoryLoaded, Reaction::None));
    loopForm->addRow(tr("Автообновление истории, сек:"),
                     textControl("AutoUpdateSeconds", 5, &P::autoUpdateSeconds, Reaction::None));

    auto* grid = new QGridLayout(page);
    grid->addWidget(candles, 0, 0);
    grid->addWidget(background, 0, 1);
    grid->addWidget(m_randomGroup, 1, 0, 1, 2);
    grid->addWidget(loop, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

// ---- page "Сделки"

QWidget* ProfileDialog::createDealsPage()
{
    using P = core::HistoryProfile;
    auto* page = new QWidget;

    auto* orders = new QGroupBox;
    auto* orderForm = new QFormLayout(orders);
    orderForm->addRow(boolControl("ShowOrders", tr("Ордера"), &P::showOrders, Reaction::Repaint));
    NumberField* orderWidth = textControl("OrderWidth", 2, &P::orderWidth, Reaction::Repaint);
    orderWidth->setLeaveRule(NumberField::belowOneBecomesOne());
    orderForm->addRow(tr("Толщина линий:"), orderWidth);
    orderForm->addRow(tr("По исполнении:"), colourControl("ExOrderColor", &P::exOrderColor, Reaction::Repaint));
    orderForm->addRow(tr("Прочие:"), colourControl("OrderColor", &P::orderColor, Reaction::Repaint));
    orderForm->addRow(
        boolControl("ShowOrdersSign", tr("Отображать подписи ордеров"), &P::showOrdersSign, Reaction::Repaint));

    auto* positions = new QGroupBox;
    auto* positionGrid = new QGridLayout(positions);
    positionGrid->addWidget(boolControl("ShowPositions", tr("Позиции"), &P::showPositions, Reaction::Repaint), 0, 0, 1, 4);
    // Describes one kind of position: its caption and, for colour and width, the settings key and
    // the member to bind.
    struct PositionRow {
        const char* caption;
        const char* colourKey;
        std::int64_t P::*colour;
        const char* widthKey;
        std::string P::*width;
    };
    const PositionRow rows[] = {
        { "Цвет прибыльных позиций:", "ProfitColor", &P::profitColor, "ProfitWidth", &P::profitWidth },
        { "Цвет убыточных позиций:", "LossColor", &P::lossColor, "LossWidth", &P::lossWidth },
        { "Цвет паритетных позиций:", "ParitetColor", &P::paritetColor, "ParitetWidth", &P::paritetWidth },
    };
    // Row 0 holds the check box, the three kinds take rows 1 to 3, and line is left at 4 for the
    // check box after the loop.
    int line = 1;
    for (const PositionRow& row : rows) {
        positionGrid->addWidget(new QLabel(QString::fromUtf8(row.caption)), line, 0);
        positionGrid->addWidget(colourControl(row.colourKey, row.colour, Reaction::Repaint), line, 1);
        positionGrid->addWidget(new QLabel(tr(", толщина:")), line, 2);
        NumberField* width = textControl(row.widthKey, 2, row.width, Reaction::Repaint);
        width->setLeaveRule(NumberField::belowOneBecomesOne());
        positionGrid->addWidget(width, line, 3);
        ++line;
    }
    m_showPosResult = new QCheckBox(tr("Отображать результаты сделок в $ / пунктах"));
    m_showPosResult->setObjectName(QStringLiteral("ShowPosResult"));
    m_showPosResult->setAccessibleName(tr("Отображать результаты сделок"));
    m_showPosResult->setTristate(true);
    m_showPosResult->setToolTip(tr("Отмечено: в $; серое: в пунктах"));
    connect(m_showPosResult, &QCheckBox::stateChanged, this, [this](int state) {
        if (m_filling)
            return;
        // Qt numbers the states 0, 1 for partial and 2 for checked, while the profile uses 1 for
        // checked and 2 for partial, so the state is translated and not cast. Successive clicks
        // from empty go to grey, then to a tick, then back, storing 2, 1 and 0 in turn.
        m_target.profile->showPosResult = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
        react(Reaction::Repaint);
    });
    m_fillers.push_back([this] {
        const std::int64_t v = m_target.profile->showPosResult;
        // A number other than 1 or 2 shows as unchecked and remains in the profile until the user
        // clicks.
        m_showPosResult->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    });
    positionGrid->addWidget(m_showPosResult, line, 0, 1, 4);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(orders);
    layout->addWidget(positions);
    layout->addStretch(1);
    return page;
}

// ---- page "Отладочный монитор"

QWidget* ProfileDialog::createMonitorPage()
{
    using P = core::HistoryProfile;
    auto* page = new QWidget;

    auto* graph = new QGroupBox;
    auto* graphGrid = new QGridLayout(graph);
    NumberField* width = textControl("DebugWidth", 2, &P::debugWidth, Reaction::Monitor);
    width->setLeaveRule(NumberField::belowOneBecomesOne());
    NumberField* scale = textControl("DebugScale", 3, &P::debugScale, Reaction::Monitor);
    scale->setLeaveRule(NumberField::belowOneBecomesOne());
    graphGrid->addWidget(new QLabel(tr("Толщина линий:")), 0, 0);
    graphGrid->addWidget(width, 0, 1);
    graphGrid->addWidget(new QLabel(tr("Масштаб:")), 0, 2);
    graphGrid->addWidget(scale, 0, 3);
    graphGrid->addWidget(
        boolControl("ShowGistBargains", tr("Гистограмма сделок:"), &P::showGistBargains, Reaction::Monitor), 1, 0, 1, 2);
    graphGrid->addWidget(colourControl("GistBargains_color", &P::gistBargainsColor, Reaction::Monitor), 1, 2, 1, 2);
    graphGrid->addWidget(
        boolControl("ShowMaxAccountValue", tr("Максимумы депозита:"), &P::showMaxAccountValue, Reaction::Monitor), 2, 0,
        1, 2);
    graphGrid->addWidget(colourControl("MaxAccountValue_color", &P::maxAccountValueColor, Reaction::Monitor), 2, 2, 1, 2);
    graphGrid->addWidget(boolControl("ShowAccount", tr("Значения депозита:"), &P::showAccount, Reaction::Monitor), 3, 0,
                         1, 2);
    graphGrid->addWidget(colourControl("Account_color", &P::accountColor, Reaction::Monitor), 3, 2, 1, 2);
    graphGrid->addWidget(
        boolControl("ShowGistAccount", tr("Гистограмма депозита"), &P::showGistAccount, Reaction::Monitor), 4, 0, 1, 4);
    graphGrid->addWidget(new QLabel(tr("Позитивная:")), 5, 0);
    graphGrid->addWidget(colourControl("GistAccount_positive_color", &P::gistAccountPositiveColor, Reaction::Monitor),
                         5, 1);
    graphGrid->addWidget(new QLabel(tr("Негативная:")), 5, 2);
    graphGrid->addWidget(colourControl("GistAccount_negative_color", &P::gistAccountNegativeColor, Reaction::Monitor),
                         5, 3);

    auto* parameters = new QGroupBox(tr("Внешние параметры ТС"));
    auto* parameterRow = new QHBoxLayout(parameters);
    m_showFpType = new QComboBox;
    m_showFpType->setObjectName(QStringLiteral("ShowFPType"));
    m_showFpType->setAccessibleName(QStringLiteral("ShowFPType"));
    m_showFpType->addItems({ tr("Имена параметров"), tr("Описания параметров") });
    // As with the coding mode, connected after the items exist, so that the automatic selection of
    // the first is not stored.
    connect(m_showFpType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        m_target.profile->showFpType = index;
        react(Reaction::Monitor);
    });
    m_fillers.push_back([this] { m_showFpType->setCurrentIndex(static_cast<int>(m_target.profile->showFpType)); });
    NumberField* count = textControl("ShowFPCount", 2, &P::showFpCount, Reaction::Monitor);
    count->setLeaveRule(NumberField::emptyBecomes(QStringLiteral("0")));
    parameterRow->addWidget(m_showFpType);
    parameterRow->addWidget(new QLabel(tr("Кол-во:")));
    parameterRow->addWidget(count);
    parameterRow->addWidget(new QLabel(tr("Цвет:")));
    parameterRow->addWidget(colourControl("ShowFPColor", &P::showFpColor, Reaction::Monitor));
    parameterRow->addStretch(1);

    auto* range = new QGroupBox;
    auto* rangeRow = new QHBoxLayout(range);
    m_minCandle = new NumberField(NumberChars::Digits, 7);
    m_minCandle->setObjectName(QStringLiteral("MinCandle"));
    m_minCandle->setAccessibleName(tr("Обрабатывать свечи с"));
    // textEdited again, so the text that minCandleEdited() puts in does not call it a second time,
    // and loading a profile skips the clamping to the chart.
    connect(m_minCandle, &QLineEdit::textEdited, this, [this] { minCandleEdited(true); });
    m_fillers.push_back([this] { m_minCandle->setText(fromStd(m_target.profile->minCandle)); });
    m_lastCandle = new NumberField(NumberChars::Digits, 7);
    m_lastCandle->setObjectName(QStringLiteral("LastCandle"));
    m_lastCandle->setAccessibleName(tr("по"));
    connect(m_lastCandle, &QLineEdit::textEdited, this,
            [this] { rangeFieldEdited(m_lastCandle, &m_target.profile->lastCandle, false); });
    m_fillers.push_back([this] { m_lastCandle->setText(fromStd(m_target.profile->lastCandle)); });
    rangeRow->addWidget(new QLabel(tr("Обрабатывать свечи с")));
    rangeRow->addWidget(m_minCandle);
    rangeRow->addWidget(new QLabel(tr("по")));
    rangeRow->addWidget(m_lastCandle);
    rangeRow->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(graph);
    layout->addWidget(parameters);
    layout->addWidget(range);
    layout->addStretch(1);
    return page;
}

// ---- the parameter table

void ProfileDialog::showParameters()
{
    // Rebuilds the grid from the model; the methods that add, delete, rename, move or reset
    // parameters call it afterwards. Without a model the grid is left alone.
    if (m_target.parameters == nullptr)
        return;
    const core::ExternalParameterTable& table = *m_target.parameters;
    m_filling = true;
    QStringList header;
    for (const std::string& caption : table.header())
        header << fromStd(caption);
    m_parameters->setHorizontalHeaderLabels(header);
    m_parameters->setRowCount(table.parameterCount());
    // Starts at 1 to skip model row 0, as the view has no row for it; model row r goes to view row
    // r - 1.
    for (int row = 1; row < table.rowCount(); ++row) {
        for (int column = 0; column < core::kParameterColumns; ++column) {
            auto* item = new QTableWidgetItem(fromStd(table.cell(row, static_cast<core::ParameterColumn>(column))));
            // Without the editable flag the first two columns, name and description, cannot be
            // typed over in the grid.
            if (column < 2)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_parameters->setItem(row - 1, column, item);
        }
    }
    m_filling = false;
    updateParameterButtons();
}

// Turns the current view row into a model row: view row 2 gives 3. With no current row it answers
// 1, so the buttons then act on the first parameter.
int ProfileDialog::selectedParameter() const
{
    const int row = m_parameters->currentRow();
    return row < 0 ? 1 : row + 1;
}

// The counterpart of selectedParameter(): takes a model row. The current cell is what that method
// reads, so it is set as well as the highlighted row.
void ProfileDialog::selectParameter(int row)
{
    m_parameters->setCurrentCell(row - 1, 0);
    m_parameters->selectRow(row - 1);
}

// Lets the model complete its rows; it runs when the grid loses focus, before optimising and when
// the dialog hides. Grid and callbacks are touched just when complete() returns true, and the
// selected row is read before the rebuild so that it can be restored.
void ProfileDialog::completeParameters()
{
    if (m_target.parameters == nullptr)
        return;
    if (m_target.parameters->complete()) {
        const int selected = selectedParameter();
        showParameters();
        selectParameter(selected);
        if (onParametersChanged)
            onParametersChanged();
        react(Reaction::TradingSystem);
    }
}

// The new row has to be shown and selected before renameParameter(), which works on the selected
// row. The change is reported before the questions, so it counts even when the user cancels them.
void ProfileDialog::addParameter()
{
    if (m_target.parameters == nullptr)
        return;
    const int row = m_target.parameters->addRow();
    showParameters();
    selectParameter(row);
    react(Reaction::TradingSystem);
    renameParameter();
}

void ProfileDialog::deleteParameter()
{
    if (m_target.parameters == nullptr)
        return;
    // deleteRow() gives back the row to select next, or an empty result, in which case neither the
    // grid nor the callbacks are touched.
    if (auto select = m_target.parameters->deleteRow(selectedParameter())) {
        showParameters();
        selectParameter(*select);
        if (onParametersChanged)
            onParametersChanged();
        react(Reaction::TradingSystem);
    }
}

// Asks the model's questions about the selected row and hands the answers back to it; the model
// decides what they change, and a false result leaves the grid as it is.
void ProfileDialog::renameParameter()
{
    if (m_target.parameters == nullptr)
        return;
    const int row = selectedParameter();
    const auto questions = m_target.parameters->renameQuestions(row);
    // Holds two answers, so the model may ask at most two questions. A cancelled one stays empty,
    // which rename() can tell from a text that was entered as blank.
    std::optional<std::string> answers[2];
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const QString title = fromStd(questions[i].title);
        const QString prompt = fromStd(questions[i].prompt);
        const QString initial = fromStd(questions[i].initialText);
        std::optional<QString> answer;
        if (inputSink) {
            answer = inputSink(title, prompt, initial);
        } else {
            bool ok = false;
            const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, initial, &ok);
            if (ok)
                answer = text;
        }
        if (answer)
            answers[i] = answer->toStdString();
    }
    if (m_target.parameters->rename(row, answers[0], answers[1])) {
        showParameters();
        selectParameter(row);
        if (onParametersChanged)
            onParametersChanged();
        react(Reaction::TradingSystem);
    }
}

void ProfileDialog::moveParameterUp()
{
    if (m_target.parameters == nullptr)
        return;
    // As with deleting, the result is the row to select, so the highlight follows the moved
    // parameter; an empty result leaves the grid alone.
    if (auto select = m_target.parameters->moveUp(selectedParameter())) {
        showParameters();
        selectParameter(*select);
        react(Reaction::TradingSystem);
    }
}

void ProfileDialog::moveParameterDown()
{
    if (m_target.parameters == nullptr)
        return;
    if (auto select = m_target.parameters->moveDown(selectedParameter())) {
        showParameters();
        selectParameter(*select);
        react(Reaction::TradingSystem);
    }
}

void ProfileDialog::resetParameters()
{
    if (m_target.parameters != nullptr && m_target.parameters->resetTestValues()) {
        showParameters();
        react(Reaction::TradingSystem);
    }
}

// The flag is set before the buttons are updated, because they are derived from it. When the run
// ends the grid is reloaded, so values changed in the model meanwhile appear.
void ProfileDialog::setOptimising(bool optimising)
{
    m_optimising = optimising;
    updateParameterButtons();
    if (!optimising)
        showParameters();
}

// While optimising, "S" is the one button of this group left enabled; otherwise it is the one
// disabled. button() is checked for null, so this may run before the buttons are created.
void ProfileDialog::updateParameterButtons()
{
    for (const char* name : { "O", "+", "-", "R", "↑", "↓", "C" })
        if (QPushButton* b = button(QString::fromUtf8(name)))
            b->setEnabled(!m_optimising);
    if (QPushButton* stop = button(QStringLiteral("S")))
        stop->setEnabled(m_optimising);
}

// ---- window events

bool ProfileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parameters && event->type() == QEvent::FocusOut)
        completeParameters();
    // The filter sits on several widgets, so the cast and the object names pick out the two
    // generator fields. Running the leave rule on entry puts the period's default in before the
    // user types.
    if (event->type() == QEvent::FocusIn) {
        auto* field = qobject_cast<NumberField*>(watched);
        if (field != nullptr && field->text().isEmpty()
            && (field->objectName() == QLatin1String("RndVolatile") || field->objectName() == QLatin1String("RndGap")))
            field->applyLeaveRule();
    }
    if (watched == m_bgPeriod && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            m_bgPeriod->setCurrentIndex(-1); // no background chart
            // setCurrentIndex(-1) emits nothing when the index is -1 already, as it is for a
            // period missing from the list, so the stored name is cleared here too.
            if (m_target.chart != nullptr)
                m_target.chart->bgPeriod.clear();
            react(Reaction::Repaint);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ProfileDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pages->setTabEnabled(0, true);
    m_pages->setTabEnabled(3, true);
    keepOnScreen();
}

void ProfileDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange comes for both gaining and losing activation; isActiveWindow() picks the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (belongsToChart() && onActivated)
            onActivated();
        keepOnScreen();
    }
}

// Moves the frame inside the screen's free area. Right and bottom go first, left and top last, so
// a window too large for the screen keeps its top left corner visible: with an area of 0 to 1919,
// a frame 2100 wide at 100 is moved to -180 and then to 0.
void ProfileDialog::keepOnScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    // move() positions the frame, not the client area, so the frame's corner is the right
    // argument; an unchanged position causes no move.
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft());
}

// Closing (the button, Escape, the window's close box, or "O"): the chart is repainted and its
// auto-update timer set from the profile.
void ProfileDialog::hideEvent(QHideEvent* event)
{
    // Completed first, so that the repaint and the receivers of closed() see the completed table.
    completeParameters();
    QDialog::hideEvent(event);
    if (belongsToChart() && onRepaintChart)
        onRepaintChart();
    Q_EMIT closed();
}

} // namespace kestrelon::gui
