/*
 * Displays the state of the workbench's current chart: position, orders, deal statistics and a
 * scrollable graph. Two paths bring data in: showTexts fills the read-only fields from prepared
 * texts, and repaintGraph builds a picture from the chart, the scroll positions and the window
 * size, then hands the image to the graph view. requestUpdate gathers frequent requests into one
 * updateMonitor by a single-shot timer, while updateMonitor does both at once. The buttons act on
 * the chart through a temporary dealer, refresh what they affected and emit chartChanged. The
 * chart is looked up anew on each use, since there may be none.
 */
#include "gui/monitor/DebugMonitor.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/Workbench.h"
#include "gui/monitor/GraphView.h"
#include "gui/render/GraphRenderer.h"
#include "gui/results/ScreenPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelon::gui {

namespace {

constexpr int kFieldHeight = 18;
constexpr int kFrameInterval = 16; // ms: at most one refresh per frame while a loop runs

QString text(std::string_view utf8)
{
    // A string_view need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QLabel* caption(const QString& label, QWidget* parent)
{
    auto* widget = new QLabel(label, parent);
    widget->setAccessibleName(label);
    return widget;
}

} // namespace

DebugMonitor::DebugMonitor(core::Workbench& workbench, QWidget* parent)
    : QWidget(parent, Qt::Window), m_workbench(workbench)
{
    setObjectName(QStringLiteral("DebugMonitor"));
    setWindowTitle(tr("Монитор отладки ТС"));
    setAccessibleName(windowTitle());
    // Closing must only hide the window, so that its fields, its graph and the pending timer stay
    // valid for the next show.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    // Single shot, so each requestUpdate leads to at most one refresh and the timer never runs on
    // by itself.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DebugMonitor::updateMonitor);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(createPositionGroup());
    left->addWidget(createOrdersGroup(), 1);
    top->addLayout(left, 1);
    top->addWidget(createStatisticsGroup());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(createGraphArea(), 1);

    setMinimumSize(489, 363);
    resize(780, 620);
    // Needs all fields, the orders box and the graph to exist, as it colours the first two and
    // redraws the last.
    applyInfoColour();
    updateMonitor();
}

DebugMonitor::~DebugMonitor() = default;

QLineEdit* DebugMonitor::addField(const QString& accessibleName)
{
    auto* field = new QLineEdit(this);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedHeight(kFieldHeight);
    field->setMinimumWidth(48);
    field->setAccessibleName(accessibleName);
    field->setText(QStringLiteral("0"));
    // Being in this list is what gives a field its InfoBkColor background, so read-only fields
    // should be made through addField.
    m_fields.push_back(field);
    return field;
}

QWidget* DebugMonitor::createPositionGroup()
{
    auto* group = new QGroupBox(tr("Позиция"), this);
    group->setAccessibleName(group->title());
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    m_posInfo = addField(tr("Позиция"));
    m_posInfo->setObjectName(QStringLiteral("PosInfo"));
    m_posInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The position starts blank rather than with addField's "0", as it holds a line of text and
    // not a number.
    m_posInfo->setText({});
    // Room for a whole position line: date, time, lot, pair and rate.
    m_posInfo->setMinimumWidth(
        m_posInfo->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00 -1000000 EUR/USD 1.234567")) + 12);
    grid->addWidget(m_posInfo, 0, 0, 1, 4);
    m_todayProfit = addField(tr("Прибыль"));
    m_todayProfit->setObjectName(QStringLiteral("TodayProfit"));
    m_posProfit = addField(tr("Общая"));
    m_posProfit->setObjectName(QStringLiteral("PosProfit"));
    grid->addWidget(caption(tr("Прибыль"), group), 1, 0);
    grid->addWidget(m_todayProfit, 1, 1);
    grid->addWidget(caption(tr("Общая"), group), 1, 2);
    grid->addWidget(m_posProfit, 1, 3);
    m_closePosition = new QPushButton(tr("Закрыть позицию"), group);
    m_closePosition->setObjectName(QStringLiteral("ClosePos"));
    m_closePosition->setAccessibleName(m_closePosition->text());
    m_deleteOrders = new QPushButton(tr("Снять все ордера"), group);
    m_deleteOrders->setObjectName(QStringLiteral("Button2"));
    m_deleteOrders->setAccessibleName(m_deleteOrders->text());
    grid->addWidget(m_closePosition, 2, 0, 1, 2);
    grid->addWidget(m_deleteOrders, 2, 2, 1, 2);
    connect(m_closePosition, &QPushButton::clicked, this, &DebugMonitor::closePosition);
    connect(m_deleteOrders, &QPushButton::clicked, this, &DebugMonitor::deleteOrders);
    return group;
}

QWidget* DebugMonitor::createOrdersGroup()
{
    auto* group = new QGroupBox(tr("Ордера"), this);
    group->setAccessibleName(group->title());
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 4, 6, 4);
    m_orders = new QPlainTextEdit(group);
    m_orders->setObjectName(QStringLiteral("OrdersValue"));
    m_orders->setAccessibleName(tr("Ордера"));
    m_orders->setReadOnly(true);
    m_orders->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_orders->setMinimumHeight(48);
    layout->addWidget(m_orders);
    return group;
}

QWidget* DebugMonitor::createStatisticsGroup()
{
    auto* group = new QGroupBox(tr("Статистика сделок"), this);
    group->setAccessibleName(group->title());
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    // Left: the deal counts, then the deposit group and the drop button.
    const core::MonitorTexts captions = core::startDepositTexts("0");
    for (int i = 0; i < core::kMonitorCountRows; ++i) {
        const QString label = text(captions.counts[static_cast<std::size_t>(i)].caption);
        m_counts[static_cast<std::size_t>(i)] = addField(label);
        grid->addWidget(caption(label, group), i + 1, 0);
        grid->addWidget(m_counts[static_cast<std::size_t>(i)], i + 1, 1);
    }
    m_account = addField(tr("Итоговый депозит"));
    m_account->setObjectName(QStringLiteral("Account"));
    m_removal = addField(tr("Снято"));
    m_removal->setObjectName(QStringLiteral("Removal"));
    m_payment = addField(tr("Внесено"));
    m_payment->setObjectName(QStringLiteral("Payment"));
    // Row 0 holds the table's headers and the counts fill rows 1 to N, with N for
    // kMonitorCountRows. Row N+1 stays free as a gap, the deposit group takes N+2 to N+4, and
    // after another gap the drop button sits in N+6.
    const int depositRow = core::kMonitorCountRows + 2;
    auto* depositCaption = caption(tr("Итоговый депозит"), group);
    QFont bold = depositCaption->font();
    bold.setBold(true);
    depositCaption->setFont(bold);
    grid->addWidget(depositCaption, depositRow, 0);
    grid->addWidget(m_account, depositRow, 1);
    grid->addWidget(caption(tr("Снято"), group), depositRow + 1, 0);
    grid->addWidget(m_removal, depositRow + 1, 1);
    grid->addWidget(caption(tr("Внесено"), group), depositRow + 2, 0);
    grid->addWidget(m_payment, depositRow + 2, 1);
    m_drop = new QToolButton(group);
    m_drop->setObjectName(QStringLiteral("DropStatistic"));
    m_drop->setText(tr("Статистику в журнал"));
    m_drop->setToolTip(tr("Сбросить статистику в журнал"));
    m_drop->setAccessibleName(tr("Сбросить статистику в журнал"));
    m_drop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Disabled until setDropAction supplies an action; from then on the button takes its text,
    // tool tip and enabled state from that action.
    m_drop->setEnabled(false);
    grid->addWidget(m_drop, depositRow + 4, 0, 1, 2);

    // Right: the table with its three columns.
    grid->setColumnMinimumWidth(2, 10);
    // Grid columns 0 and 1 belong to the counts, 2 is the gap, 3 holds the row captions and 4 to 6
    // the values, which is why the table's columns are offset by 4.
    for (int column = 0; column < 3; ++column) {
        auto* header = caption(text(core::kMonitorStatisticsColumns[static_cast<std::size_t>(column)]), group);
        header->setAlignment(Qt::AlignCenter);
        grid->addWidget(header, 0, 4 + column);
    }
    for (int row = 0; row < core::kMonitorStatisticsRows; ++row) {
        const QString label = text(captions.statistics[static_cast<std::size_t>(row)].caption);
        grid->addWidget(caption(label, group), row + 1, 3);
        const auto& cells = captions.statistics[static_cast<std::size_t>(row)];
        const std::array<const std::string*, 3> values { &cells.pips, &cells.dollars, &cells.percent };
        for (int column = 0; column < 3; ++column) {
            if (values[static_cast<std::size_t>(column)]->empty())
                continue; // a cell the table leaves empty has no field
            const QString name
                = label + QStringLiteral(", ") + text(core::kMonitorStatisticsColumns[static_cast<std::size_t>(column)]);
            QLineEdit* field = addField(name);
            m_statistics[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = field;
            grid->addWidget(field, row + 1, 4 + column);
        }
    }
    // Spare height goes to the row below the table, so the table's own rows stay close together
    // when the window grows.
    grid->setRowStretch(core::kMonitorStatisticsRows + 1, 1);
    return group;
}

QWidget* DebugMonitor::createGraphArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_graph = new GraphView(area);
    m_horzScroll = new QScrollBar(Qt::Horizontal, area);
    m_horzScroll->setObjectName(QStringLiteral("HorzScroll"));
    m_horzScroll->setToolTip(tr("Полоса горизонтальной прокрутки"));
    m_horzScroll->setAccessibleName(m_horzScroll->toolTip());
    // Horizontal positions count from 1 and vertical ones from 0. Both ranges start with a single
    // position and are widened by repaintGraph once a picture is known.
    m_horzScroll->setRange(1, 1);
    m_horzScroll->setPageStep(10);
    m_vertScroll = new QScrollBar(Qt::Vertical, area);
    m_vertScroll->setObjectName(QStringLiteral("VertScroll"));
    m_vertScroll->setToolTip(tr("Полоса вертикальной прокрутки"));
    m_vertScroll->setAccessibleName(m_vertScroll->toolTip());
    m_vertScroll->setRange(0, 0);
    m_vertScroll->setPageStep(5);
    grid->addWidget(m_graph, 0, 0);
    grid->addWidget(m_vertScroll, 0, 1);
    grid->addWidget(m_horzScroll, 1, 0);
    // Scrolling and resizing redraw the graph alone; the texts do not depend on either.
    connect(m_horzScroll, &QScrollBar::valueChanged, this, &DebugMonitor::repaintGraph);
    connect(m_vertScroll, &QScrollBar::valueChanged, this, &DebugMonitor::repaintGraph);
    connect(m_graph, &GraphView::resized, this, &DebugMonitor::repaintGraph);
    return area;
}

void DebugMonitor::setDropAction(QAction* action)
{
    m_drop->setDefaultAction(action);
    m_drop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_drop->setAccessibleName(action ? action->toolTip() : QString());
}

void DebugMonitor::setCopyAction(QAction* action)
{
    m_graph->setCopyAction(action);
}

void DebugMonitor::applyInfoColour()
{
    // Remembered so that updateMonitor can tell when the setting has changed and does not colour
    // the fields again on every refresh.
    m_infoColour = m_workbench.settings.infoBkColor;
    const QColor colour = colourOfPlatformValue(m_infoColour);
    for (QLineEdit* field : m_fields) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colour);
        field->setPalette(palette);
    }
    // The orders box is not a line edit and so not in m_fields; it is coloured separately.
    QPalette palette = m_orders->palette();
    palette.setColor(QPalette::Base, colour);
    m_orders->setPalette(palette);
    repaintGraph();
}

void DebugMonitor::requestUpdate()
{
    // A pending refresh is left as it is. Restarting the timer would push the refresh back with
    // every request, and a loop asking more often than every 16 ms would never see one.
    if (m_refreshTimer.isActive())
        return;
    // Outside a loop the delay is 0, which still waits for the event loop, so several requests
    // made in a row end in one refresh.
    m_refreshTimer.start(m_workbench.loopRunning ? kFrameInterval : 0);
}

void DebugMonitor::updateMonitor()
{
    // This call does the work a pending request was waiting for, so the request is dropped.
    m_refreshTimer.stop();
    const core::Chart* chart = m_workbench.currentChart();
    if (!chart) {
        // Forgetting the chart makes the next one count as new, even if it is the same, so its
        // graph starts at the first position. The fields keep their last texts, and refreshed is
        // not emitted.
        m_shownChart = nullptr;
        repaintGraph();
        return;
    }
    // Fewer marks than last time mean the chart's marks were rebuilt: after 120 marks a count of 3
    // returns to the start, while growth from 120 to 121 keeps the user's scroll position. This
    // has to come before m_shownChart and m_shownMarks are overwritten.
    if (chart != m_shownChart || chart->positionMarks().size() < m_shownMarks)
        resetScrollPositions();
    if (m_infoColour != m_workbench.settings.infoBkColor)
        applyInfoColour(); // the settings dialog changed InfoBkColor
    m_shownChart = chart;
    m_shownMarks = chart->positionMarks().size();
    showTexts(core::monitorTexts(*chart, m_workbench.desk.dates));
    repaintGraph();
    Q_EMIT refreshed();
}

void DebugMonitor::updatePosition()
{
    // Renews the texts only: the graph is not redrawn, refreshed is not emitted, and a pending
    // refresh stays pending.
    if (const core::Chart* chart = m_workbench.currentChart())
        showTexts(core::monitorTexts(*chart, m_workbench.desk.dates));
}

void DebugMonitor::showStartDeposit()
{
    // Works without a chart, because the texts come from the desk's start account alone.
    showTexts(core::startDepositTexts(m_workbench.desk.startAccount));
    repaintGraph();
}

void DebugMonitor::showTexts(const core::MonitorTexts& texts)
{
    // Writes a field only when its text differs, which spares repaints and keeps the user's
    // selection in fields that did not change. The null check covers table cells for which
    // createStatisticsGroup made no field.
    auto set = [](QLineEdit* field, const std::string& value) {
        const QString shown = QString::fromStdString(value);
        if (field && field->text() != shown)
            field->setText(shown);
    };
    set(m_posInfo, texts.posInfo);
    // Brings the start of the line into view when the field is too narrow, since setText leaves
    // the cursor at the end.
    m_posInfo->setCursorPosition(0);
    set(m_todayProfit, texts.todayProfit);
    set(m_posProfit, texts.posProfit);
    QStringList orders;
    for (const std::string& line : texts.orders)
        orders << QString::fromStdString(line);
    const QString orderText = orders.join(QLatin1Char('\n'));
    // setPlainText would throw away the scroll position and the selection, so an unchanged list is
    // left alone.
    if (m_orders->toPlainText() != orderText)
        m_orders->setPlainText(orderText);
    set(m_account, texts.account);
    set(m_removal, texts.removal);
    set(m_payment, texts.payment);
    // The loops run over the widgets, so the texts must have at least as many entries, in the same
    // order in which createStatisticsGroup placed the captions.
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        set(m_counts[i], texts.counts[i].value);
    for (std::size_t row = 0; row < m_statistics.size(); ++row) {
        const auto& cells = texts.statistics[row];
        set(m_statistics[row][0], cells.pips);
        set(m_statistics[row][1], cells.dollars);
        set(m_statistics[row][2], cells.percent);
    }
}

core::GraphSource DebugMonitor::graphSource(const core::Chart& chart) const
{
    core::GraphSource source;
    source.marks = chart.positionMarks();
    source.candles = chart.candles();
    source.optimising = chart.optimising;
    source.background = m_workbench.settings.infoBkColor;
    // A parameter source that has been set replaces the chart's own lists entirely; the two are
    // not merged.
    if (m_parameterSource) {
        source.parameters = m_parameterSource(chart);
    } else {
        const auto& names = chart.trading.parameterNames;
        const auto& values = chart.trading.parameterValues;
        // Stops at the shorter list: 3 names with 2 values give 2 parameters, and the unmatched
        // name is left out.
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            source.parameters.push_back({ names[i], {}, core::floatToStr(values[i]), "1" });
    }
    return source;
}

void DebugMonitor::repaintGraph()
{
    const QSize size = m_graph->size();
    // A QImage without width or height cannot be painted on, so the image is at least 1 by 1. The
    // graph's calculation below still gets the widget's real size, which may be 0.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const std::int64_t background = m_workbench.settings.infoBkColor;
    const core::Chart* chart = m_workbench.currentChart();
    if (!chart) {
        GraphRenderer::paintEmpty(image, background);
        m_graph->setImage(std::move(image));
        return;
    }
    const core::TradeStatistics& statistics = chart->trading.statistics;
    core::GraphInputs inputs;
    inputs.imageWidth = size.width();
    inputs.imageHeight = size.height();
    inputs.horzPosition = m_horzScroll->value();
    inputs.vertPosition = m_vertScroll->value();
    // The deal count goes round: the value from the previous picture is an input, and the result
    // is kept below for the next call.
    inputs.dealCount = m_dealCount;
    inputs.startDeposit = core::startDepositValue(m_workbench.desk);
    // Before the statistics hold positive values the start deposit takes their place: with a
    // deposit of 10000 and no deals yet, maxAccount is 10000 and onePercent 100.
    inputs.maxAccount = statistics.maxAccount > 0 ? statistics.maxAccount : inputs.startDeposit;
    inputs.onePercent = statistics.onePercent > 0 ? statistics.onePercent : inputs.startDeposit / 100;
    const core::GraphSource source = graphSource(*chart);
    const core::GraphPicture picture = core::buildGraph(inputs, chart->profile, source);
    m_dealCount = picture.dealCount;
    GraphRenderer::paint(image, picture, background);
    m_graph->setImage(std::move(image));

    // The scroll bars' ranges follow the picture; a position that no longer fits is clamped and
    // the graph drawn again once, from the event loop.
    const QSignalBlocker horz(m_horzScroll);
    const QSignalBlocker vert(m_vertScroll);
    const int horzBefore = m_horzScroll->value();
    const int vertBefore = m_vertScroll->value();
    // When the picture gives no horizontal maximum, the old range stays. The lower bound of 1
    // matches the bar's minimum.
    if (picture.layout.horzMaximum)
        m_horzScroll->setMaximum(std::max(1, *picture.layout.horzMaximum));
    m_vertScroll->setMaximum(std::max(0, picture.layout.vertMaximum));
    // With the bar at 40 and a new maximum of 25 the value drops to 25, but the image just drawn
    // still shows position 40. The repaint starts from the clamped value.
    if (m_horzScroll->value() != horzBefore || m_vertScroll->value() != vertBefore)
        QTimer::singleShot(0, this, &DebugMonitor::repaintGraph);
}

void DebugMonitor::resetScrollPositions()
{
    // Signals are blocked because each changed value would otherwise redraw the graph;
    // updateMonitor, which calls this, redraws it once at the end.
    const QSignalBlocker horz(m_horzScroll);
    const QSignalBlocker vert(m_vertScroll);
    m_vertScroll->setValue(0);
    m_horzScroll->setValue(m_horzScroll->minimum());
}

QImage DebugMonitor::graphImage() const
{
    return m_graph->image();
}

void DebugMonitor::copyGraphToClipboard() const
{
    QApplication::clipboard()->setImage(m_graph->image());
}

void DebugMonitor::closePosition()
{
    core::Chart* chart = m_workbench.currentChart();
    if (!chart)
        return;
    // The dealer is made for this one action and works directly on the chart and the desk, so the
    // change is already in place when the monitor is refreshed.
    core::Dealer dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning);
    dealer.positions().close();
    // The refresh comes before chartChanged, so receivers of the signal find the monitor already
    // up to date.
    updateMonitor();
    Q_EMIT chartChanged();
}

void DebugMonitor::deleteOrders()
{
    core::Chart* chart = m_workbench.currentChart();
    if (!chart)
        return;
    core::Dealer dealer(*chart, m_workbench.desk, m_workbench.logPrefix, m_workbench.loopRunning);
    dealer.orders().deleteOrders(0);
    // Only the texts are refreshed after removing orders; closing a position, by contrast, also
    // redraws the graph.
    updatePosition();
    Q_EMIT chartChanged();
}

void DebugMonitor::readGeometry(const core::IniFile& ini)
{
    const auto value
        = [&](const char* key, int fallback) { return static_cast<int>(ini.readInteger(kSection, key, fallback)); };
    // Without stored keys (a first start) the window takes at least the room its texts need: the
    // default 603 x 245 was measured for narrower platform fonts and would cut the captions.
    const QSize needed = sizeHint();
    // A stored size is used as it is, even if smaller than the hint. Without one, a hint of 700
    // gives 700 and a hint of 500 gives 603. Each key is checked separately, so a stored width can
    // be combined with a computed height.
    const int width = ini.valueExists(kSection, "Width") ? value("Width", 603) : std::max(603, needed.width());
    const int height = ini.valueExists(kSection, "Height") ? value("Height", 245) : std::max(245, needed.height());
    placeOnScreen(*this, QRect(value("Left", 680), value("Top", 778), width, height));
}

void DebugMonitor::writeGeometry(core::IniFile& ini) const
{
    // geometry() leaves out the title bar and borders the window system adds, so the stored
    // numbers describe the inner area only.
    const QRect frame = geometry();
    ini.writeInteger(kSection, "Left", frame.x());
    ini.writeInteger(kSection, "Top", frame.y());
    ini.writeInteger(kSection, "Height", frame.height());
    ini.writeInteger(kSection, "Width", frame.width());
}

void DebugMonitor::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Emitted before Qt hides the window, so a directly connected receiver still finds isVisible()
    // true.
    Q_EMIT closed();
}

} // namespace kestrelon::gui
