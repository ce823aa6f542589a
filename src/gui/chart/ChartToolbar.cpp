/*
 * Builds a chart's toolbar and keeps its controls and the canvas's view in step in both
 * directions. A user's edit or click goes to the view; the canvas's controlsChanged signal then
 * runs refresh(), which writes the view's values back into the controls. m_refreshing marks text
 * changes made by the code itself, so that they are not sent to the view as if typed. The action
 * buttons mirror the shared actions and trigger them.
 */
#include "gui/chart/ChartToolbar.h"

#include "gui/app/Actions.h"
#include "gui/chart/ChartCanvas.h"
#include "gui/chart/UpDown.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace kestrelon::gui {

ChartToolbar::ChartToolbar(ChartCanvas& canvas, Actions* actions, QWidget* focusAfterClick, QWidget* parent)
    : QWidget(parent), m_canvas(canvas), m_focusAfterClick(focusAfterClick)
{
    setObjectName(QStringLiteral("Panel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    // Runs before the other controls are added, because the layout places widgets from left to
    // right in the order they are added.
    if (actions != nullptr)
        addActionButtons(*actions);

    const auto label = [&](const QString& text, const QString& hint) {
        auto* caption = new QLabel(text, this);
        caption->setToolTip(hint);
        layout->addSpacing(6);
        layout->addWidget(caption);
    };
    label(tr("М"), tr("Масштаб графика"));
    m_scale = new QComboBox(this);
    m_scale->setObjectName(QStringLiteral("ScaleValue"));
    m_scale->setEditable(true);
    // A typed scale such as 155 is used without becoming a list item, so the list keeps its steps
    // of ten.
    m_scale->setInsertPolicy(QComboBox::NoInsert);
    m_scale->setToolTip(tr("Масштаб графика"));
    m_scale->setAccessibleName(tr("Масштаб графика"));
    // Runs from 300 down to 10, so 300 has index 0 and 100 has index 20.
    for (int value = 300; value >= 10; value -= 10)
        m_scale->addItem(QString::number(value));
    m_scale->lineEdit()->setMaxLength(4);
    // The pattern also accepts an empty text, so the box can be cleared while a new number is
    // typed.
    m_scale->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_scale));
    m_scale->setMinimumContentsLength(4);
    m_scale->installEventFilter(this);
    // The line edit inside an editable combo box is a separate widget with its own events, so both
    // are watched. eventFilter() reads m_scale, which therefore has to be set before the filters
    // are installed.
    m_scale->lineEdit()->installEventFilter(this);
    layout->addWidget(m_scale);
    m_scaleUpDown = new UpDown(1, 10000, 100, this);
    m_scaleUpDown->setToolTip(tr("Масштаб графика"));
    layout->addWidget(m_scaleUpDown);

    label(tr("Ш"), tr("Шаг по шкале котировок"));
    m_step = readOnlyBox(tr("Шаг по шкале котировок"), QStringLiteral("StepRatesValue"));
    layout->addWidget(m_step);
    m_stepUpDown = new UpDown(1, 1000, 1, this);
    layout->addWidget(m_stepUpDown);

    label(tr("С"), tr("Сжатие по шкале котировок"));
    m_compression = readOnlyBox(tr("Сжатие по шкале котировок"), QStringLiteral("RatesDelimValue"));
    layout->addWidget(m_compression);
    m_compressionUpDown = new UpDown(0, 99, 5, this);
    layout->addWidget(m_compressionUpDown);

    m_autoCorrect = new QToolButton(this);
    m_autoCorrect->setObjectName(QStringLiteral("VertAutoCorrect"));
    m_autoCorrect->setCheckable(true);
    m_autoCorrect->setText(QStringLiteral("↕"));
    m_autoCorrect->setToolTip(tr("Автокорректировка по вертикали"));
    m_autoCorrect->setAccessibleName(tr("Автокорректировка по вертикали"));
    layout->addSpacing(6);
    layout->addWidget(m_autoCorrect);
    layout->addStretch(1);

    // The handlers below keep this reference to an object inside the canvas, so the canvas must
    // exist for as long as they can run.
    core::ChartView& view = m_canvas.view();
    connect(m_scale, &QComboBox::editTextChanged, this, [this, &view](const QString& text) {
        if (!m_refreshing)
            view.scaleTextChanged(text.toStdString());
    });
    // Wires an up-down so that the focus moves first and the view's handler runs after it. A null
    // m_focusAfterClick leaves the focus where it is.
    const auto clicked = [this](UpDown* upDown, auto handler) {
        connect(upDown, &UpDown::clicked, this, [this, handler](int position) {
            if (m_focusAfterClick != nullptr)
                m_focusAfterClick->setFocus();
            handler(position);
        });
    };
    clicked(m_scaleUpDown, [&view](int position) { view.scaleClicked(position); });
    clicked(m_stepUpDown, [&view](int position) { view.stepRatesClicked(position); });
    clicked(m_compressionUpDown, [&view](int position) { view.ratesDelimClicked(position); });
    // Uses clicked, which setChecked() does not emit, so refresh() can set the button without
    // calling the view again.
    connect(m_autoCorrect, &QToolButton::clicked, this, [&view](bool down) { view.vertAutoCorrectClicked(down); });
    connect(&m_canvas, &ChartCanvas::controlsChanged, this, &ChartToolbar::refresh);
    refresh();
}

QLineEdit* ChartToolbar::readOnlyBox(const QString& hint, const QString& name)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setToolTip(hint);
    box->setAccessibleName(hint);
    // Wide enough for six characters such as 0.0000 in the box's own font, plus 10 pixels of room.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0.0000")) + 10);
    return box;
}

// Adds a button for each table entry whose action exists; an entry that find() does not know is
// skipped. The names are object names, and the texts are marked for translation here but
// translated only when the button is made.
void ChartToolbar::addActionButtons(Actions& actions)
{
    struct Button {
        const char* name;
        const char* action;
        const char* text;
    };
    static const Button buttons[] = {
        { "Properties", "acCandlesProfile", QT_TR_NOOP("Профиль") },
        { "LoadTS", "acLoadTS", QT_TR_NOOP("Загрузить ТС") },
        { "TS", "acTS", QT_TR_NOOP("ТС") },
        { "HistoryUpdate", "acHistoryUpdate", QT_TR_NOOP("Обновить") },
        { "DropStatistic", "acDropStatistic", QT_TR_NOOP("В журнал") },
    };
    for (const Button& entry : buttons) {
        QAction* action = actions.find(entry.action);
        if (action == nullptr)
            continue;
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setText(tr(entry.text));
        // text() returns a copy, so the mnemonic mark is removed from the tooltip only and the
        // action keeps its own.
        button->setToolTip(action->text().remove(QLatin1Char('&')));
        button->setAccessibleName(button->toolTip());
        button->setAutoRaise(true);
        button->setEnabled(action->isEnabled());
        // The button is the context object, so this connection ends with the button even if the
        // action lives on.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        connect(button, &QToolButton::clicked, action, [action] {
            if (action->isEnabled())
                action->trigger();
        });
        layout()->addWidget(button);
    }
}

void ChartToolbar::refresh()
{
    // Covers the scale text, the one control here whose change signal also fires when code sets
    // it.
    m_refreshing = true;
    const core::ChartView& view = m_canvas.view();
    const QString scale = QString::fromStdString(view.scaleText());
    // While the user types, the view can answer with the same text. Setting it again would move
    // the cursor to the end, so an equal text is left alone.
    if (m_scale->currentText() != scale)
        m_scale->setEditText(scale);
    m_scaleUpDown->setPosition(view.upDownScale());
    m_step->setText(QString::fromStdString(view.stepRatesText()));
    m_stepUpDown->setPosition(view.stepRates());
    m_compression->setText(QString::fromStdString(view.ratesDelimText()));
    m_compressionUpDown->setPosition(view.ratesDelim());
    m_autoCorrect->setChecked(view.vertAutoCorrect());
    m_refreshing = false;
}

bool ChartToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the scale box selects the list item equal to its text.
    if (event->type() == QEvent::FocusIn && (watched == m_scale || watched == m_scale->lineEdit())) {
        const int index = m_scale->findText(m_scale->currentText());
        // A text of 150 finds index 15 and selects it; 155 is not in the list, gives -1, and stays
        // as typed. Selecting an item also sets the edit text, hence the flag around it.
        if (index >= 0 && index != m_scale->currentIndex()) {
            m_refreshing = true;
            m_scale->setCurrentIndex(index);
            m_refreshing = false;
        }
    }
    // The event is passed on after the selection, so the box still receives its focus in the
    // normal way.
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrelon::gui
