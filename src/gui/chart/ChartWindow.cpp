#include "gui/chart/ChartWindow.h"

#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/LogView.h"
#include "gui/views/ChartCanvas.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace kestrelon::gui {

namespace {

QVBoxLayout* tightColumn(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

ChartWindow::ChartWindow(ChartDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_document(document)
{
    core::Chart& chart = document.chart();
    setObjectName(QStringLiteral("Candles"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_toolbarArea = new QWidget(this);
    m_toolbarArea->setObjectName(QStringLiteral("ToolbarArea"));
    auto* toolbarLayout = new QHBoxLayout(m_toolbarArea);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);

    m_canvasArea = new QWidget(this);
    QVBoxLayout* canvasLayout = tightColumn(m_canvasArea);
    m_readout = new QLabel(m_canvasArea);
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_readout->setAccessibleName(tr("Свеча под указателем"));
    m_canvas = new ChartCanvas(chart, m_canvasArea);
    m_canvas->setAccessibleName(tr("График истории"));
    m_scroll = new QScrollBar(Qt::Horizontal, m_canvasArea);
    m_scroll->setAccessibleName(tr("Прокрутка истории"));
    canvasLayout->addWidget(m_readout);
    canvasLayout->addWidget(m_canvas, 1);
    canvasLayout->addWidget(m_scroll);

    m_log = new LogView(this);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_canvasArea);
    m_splitter->addWidget(m_log);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    m_statusArea = new QWidget(this);
    m_statusArea->setObjectName(QStringLiteral("StatusArea"));
    QVBoxLayout* statusLayout = tightColumn(m_statusArea);
    m_figures = new QLabel(m_statusArea);
    m_figures->setWordWrap(true); // the figures never get cut off at a narrow width
    m_figures->setAccessibleName(tr("Строка состояния"));
    statusLayout->addWidget(m_figures);

    QVBoxLayout* layout = tightColumn(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolbarArea);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_statusArea);

    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scroll->isSliderDown())
            m_canvas->showCandle(value);
    });
    connect(m_scroll, &QScrollBar::sliderReleased, this, [this] { m_canvas->showCandle(m_scroll->value()); });
    connect(m_canvas, &ChartCanvas::hoveredCandle, this, &ChartWindow::describeCandle);
    connect(&document, &ChartDocument::candlesChanged, this, &ChartWindow::refreshCandles);
    connect(&document, &ChartDocument::logAppended, this, &ChartWindow::refreshLog);
    connect(&document, &ChartDocument::statusChanged, this, &ChartWindow::refreshStatus);

    applyWindowState();
    refreshCandles();
    refreshLog();
    refreshStatus();
}

void ChartWindow::applyWindowState()
{
    const core::ChartWindowState& state = m_document.chart().window;
    setGeometry(state.left, state.top, std::max(state.width, 100), std::max(state.height, 80));
    const int logHeight = std::max(state.logHeight, 20);
    m_splitter->setSizes({ std::max(geometry().height() - logHeight, 20), logHeight });
}

void ChartWindow::storeWindowState() const
{
    if (m_document.detached())
        return;
    core::ChartWindowState& state = m_document.chart().window;
    const QRect frame = geometry();
    state.left = frame.x();
    state.top = frame.y();
    state.width = frame.width();
    state.height = frame.height();
    state.logHeight = m_log->height();
}

bool ChartWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT activated();
    return QWidget::event(event);
}

void ChartWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeFilter && !m_closeFilter()) {
        event->ignore();
        return;
    }
    storeWindowState();
    Q_EMIT closing();
    event->accept();
}

void ChartWindow::refreshCandles()
{
    if (m_document.detached())
        return;
    const core::Chart& chart = m_document.chart();
    setWindowTitle(QString::fromStdString(chart.caption));
    m_scroll->setRange(1, std::max(1, chart.cnt()));
    if (!m_scroll->isSliderDown())
        m_scroll->setValue(std::max(1, chart.num));
    m_canvas->update();
}

void ChartWindow::refreshLog()
{
    if (!m_document.detached())
        m_log->sync(m_document.chart().log);
}

void ChartWindow::refreshStatus()
{
    if (m_document.detached())
        return;
    const core::Chart& chart = m_document.chart();
    const auto& bar = chart.trading.statusBar;
    static const char* const names[] = {
        QT_TR_NOOP("Сделки"), QT_TR_NOOP("Преимущество"), QT_TR_NOOP("Пункты"), QT_TR_NOOP("Доллары"),
        QT_TR_NOOP("Процент"), QT_TR_NOOP("МИДД"), QT_TR_NOOP("ДПФ"), QT_TR_NOOP("ФВ"),
    };
    QStringList panels;
    for (std::size_t i = 0; i < bar.size() && i < std::size(names); ++i)
        panels << QStringLiteral("%1: %2").arg(tr(names[i]), QString::fromStdString(bar[i]));
    m_figures->setText(tr("Свеча %1 из %2").arg(chart.num).arg(chart.cnt()) + QStringLiteral("    ")
                       + panels.join(QStringLiteral("   ")));
}

void ChartWindow::describeCandle(int candle)
{
    if (m_document.detached())
        return;
    const core::Chart& chart = m_document.chart();
    if (candle < 1 || candle > chart.cnt()) {
        m_readout->clear();
        return;
    }
    const auto& c = chart.candle(candle);
    const char* pattern = c.close > 20 ? "0.00" : "0.0000";
    const core::DateTimeFormat dates;
    m_readout->setText(QStringLiteral("%1  %2 %3   O %4  H %5  L %6  C %7  V %8")
                           .arg(candle)
                           .arg(QString::fromStdString(dates.formatDate(c.date)),
                                QString::fromStdString(dates.formatTime(c.time)),
                                QString::fromStdString(core::formatFloat(pattern, c.open)),
                                QString::fromStdString(core::formatFloat(pattern, c.high)),
                                QString::fromStdString(core::formatFloat(pattern, c.low)),
                                QString::fromStdString(core::formatFloat(pattern, c.close)),
                                QString::fromStdString(core::formatFloat("0", c.volume))));
}

} // namespace kestrelon::gui
