/*
 * Assembles one chart window and ties it to its document. The document's signals lead to
 * refreshCandles() for the title and refreshLog() for the log, and both read the chart anew each
 * time. The window's position, size and log height are taken from the chart on construction and
 * written back when a close is accepted. The constructor reads the chart at once, so the document
 * must still be attached when the window is made.
 */
#include "gui/chart/ChartWindow.h"

#include "core/history/Chart.h"
#include "gui/chart/ChartCanvas.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/LogView.h"
#include "gui/results/ScreenPlacement.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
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

ChartWindow::ChartWindow(ChartDocument& document, QWidget* parent) : QWidget(parent, Qt::Window), m_document(document)
{
    core::Chart& chart = document.chart();
    setObjectName(QStringLiteral("Candles"));
    // An accepted close also deletes the window, so pointers to it or its children must not be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_toolbarArea = new QWidget(this);
    m_toolbarArea->setObjectName(QStringLiteral("ToolbarArea"));
    auto* toolbarLayout = new QHBoxLayout(m_toolbarArea);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);

    m_canvasArea = new QWidget(this);
    QVBoxLayout* canvasLayout = tightColumn(m_canvasArea);
    m_canvas = new ChartCanvas(chart, m_canvasArea);
    m_canvas->setAccessibleName(tr("График истории"));
    canvasLayout->addWidget(m_canvas, 1);

    m_log = new LogView(this);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_canvasArea);
    m_splitter->addWidget(m_log);
    // Extra height goes to the canvas when the window grows, and the log keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    m_statusArea = new QWidget(this);
    m_statusArea->setObjectName(QStringLiteral("StatusArea"));
    tightColumn(m_statusArea);

    QVBoxLayout* layout = tightColumn(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolbarArea);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_statusArea);

    connect(&document, &ChartDocument::candlesChanged, this, &ChartWindow::refreshCandles);
    connect(&document, &ChartDocument::logAppended, this, &ChartWindow::refreshLog);
    connect(&document, &ChartDocument::detaching, m_log, &LogView::detach); // it paints from the chart's log

    // Comes after the layout is filled, because the minimum size and the splitter sizes depend on
    // the child widgets.
    applyWindowState();
    refreshCandles();
    refreshLog();
}

void ChartWindow::applyWindowState()
{
    const core::ChartWindowState& state = m_document.chart().window;
    // Kept on the screen (a desktop saved on a larger screen) at the size the window will have
    // once its layout's minimum applies.
    const QSize size = QSize(std::max(state.width, 100), std::max(state.height, 80)).expandedTo(minimumSizeHint());
    placeOnScreen(*this, QRect(QPoint(state.left, state.top), size));
    const int logHeight = std::max(state.logHeight, 20);
    // Uses the height actually given by the placement, not the stored one. A window 600 high with
    // a log of 150 asks for 450 and 150; a stored log height of 0 becomes 20.
    m_splitter->setSizes({ std::max(geometry().height() - logHeight, 20), logHeight });
}

// Const for the window, yet it writes into the chart. After a detach there is no chart to write
// to, so the call does nothing.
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
    // A refusal leaves everything as it was: nothing is stored and closing() is not emitted.
    if (m_closeFilter && !m_closeFilter()) {
        event->ignore();
        return;
    }
    // Stored before closing() is emitted, since a listener may detach the document, after which
    // the state could no longer be written.
    storeWindowState();
    Q_EMIT closing();
    event->accept();
}

// Updates only the title, in case the caption has changed.
void ChartWindow::refreshCandles()
{
    if (m_document.detached())
        return;
    const core::Chart& chart = m_document.chart();
    setWindowTitle(QString::fromStdString(chart.caption));
}

void ChartWindow::refreshLog()
{
    if (!m_document.detached())
        m_log->sync(m_document.chart().log);
}

} // namespace kestrelon::gui
