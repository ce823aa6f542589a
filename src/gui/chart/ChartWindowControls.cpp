/*
 * Connects each chart window to its document and to the main window's actions. attach() adds the
 * toolbar and status panels and turns the document's signals into canvas calls; connectActions()
 * sends each action to whichever chart is current when it is triggered. Both paths go through
 * m_main, so the current chart and the settings are looked up at each use and not cached here. A
 * detached document has no chart to read, so the code checks detached() before it reads one.
 */
#include "gui/chart/ChartWindowControls.h"

#include "core/history/Workbench.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/chart/ChartCanvas.h"
#include "gui/chart/ChartDocument.h"
#include "gui/chart/ChartToolbar.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/LogView.h"
#include "gui/chart/StatusPanels.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace kestrelon::gui {

// The signals are connected first; the loop at the end then attaches windows that were already
// open, while later ones arrive through documentOpened. attach() must run once per window, since
// each call adds another toolbar and status bar.
ChartWindowControls::ChartWindowControls(MainWindow& mainWindow) : QObject(&mainWindow), m_main(mainWindow)
{
    connect(&m_main, &MainWindow::documentOpened, this,
            [this](ChartDocument* document, ChartWindow* window) { attach(*document, *window); });
    connect(&m_main, &MainWindow::documentChanged, this, &ChartWindowControls::currentChanged);
    // Settings are applied to every window again here, so a changed background, date format or
    // toolbar switch reaches charts that are already open.
    connect(&m_main, &MainWindow::actionsUpdated, this, [this] {
        for (ChartWindow* window : m_main.chartWindows())
            applySettings(*window);
    });
    connectActions();
    for (ChartDocument* document : m_main.documents())
        if (ChartWindow* window = m_main.windowOf(document))
            attach(*document, *window);
}

// Any one of three states counts as running: the main window's run, a loop, or the current chart
// being optimised. The chart may be null, so it is tested before its flag is read.
bool ChartWindowControls::running() const
{
    const core::Chart* chart = m_main.workbench().currentChart();
    return m_main.running() || m_main.workbench().loopRunning || (chart != nullptr && chart->optimising);
}

void ChartWindowControls::attach(ChartDocument& document, ChartWindow& window)
{
    ChartCanvas* canvas = window.canvas();
    auto* toolbar = new ChartToolbar(*canvas, &m_main.actions(), window.logView(), window.toolbarArea());
    window.toolbarArea()->layout()->addWidget(toolbar);
    auto* status = new StatusPanels(window.statusArea());
    window.statusArea()->layout()->addWidget(status);
    // Turns null when the window is destroyed; the lambdas below that need the window test it
    // before use.
    QPointer<ChartWindow> guard(&window);
    // Holds the document by reference. That works because the document is the sender and the
    // panels are the receiver, so Qt drops the connection when either is destroyed.
    const auto refreshStatus = [status, &document] {
        if (!document.detached())
            status->refresh(document.chart());
    };
    connect(&document, &ChartDocument::statusChanged, status, refreshStatus);
    refreshStatus();

    // The run asks the current chart to follow it; the canvas redraws at most once per frame.
    connect(&document, &ChartDocument::positionRequested, canvas,
            [canvas](bool stepOne, bool toCurrent) { canvas->positionChart(stepOne, toCurrent); });
    connect(&document, &ChartDocument::repaintRequested, canvas, &ChartCanvas::requestRepaint);
    connect(&document, &ChartDocument::candlesChanged, canvas, [this, canvas, guard] {
        canvas->requestRepaint();
        if (guard)
            applySettings(*guard);
    });
    // The canvas takes in the new history before it is positioned; the flags (false, true) are the
    // same ones acHistoryToCurrent uses.
    connect(&document, &ChartDocument::historyLoaded, canvas, [canvas] {
        canvas->historyLoaded();
        canvas->positionChart(false, true);
    });
    connect(&document, &ChartDocument::detaching, canvas, &ChartCanvas::detach);
    // The check mark is shared by all chart windows, so only the current canvas may change it.
    // setChecked() emits toggled, not triggered.
    connect(canvas, &ChartCanvas::controlsChanged, this, [this, canvas] {
        if (canvas == currentCanvas())
            m_main.actions().action("acVertAutoCorrect")->setChecked(canvas->view().vertAutoCorrect());
    });
    connect(canvas, &ChartCanvas::errorRaised, this, [this](const QString& message) { m_main.showError(message); });

    QWidget* picture = canvas->pictureWidget();
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture, &QWidget::customContextMenuRequested, picture, [this, guard, picture](const QPoint& point) {
        if (guard)
            pictureMenu(*guard)->popup(picture->mapToGlobal(point));
    });
    LogView* log = window.logView();
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in viewport coordinates, so it is mapped through the
    // viewport and not through the log widget itself.
    connect(log, &QWidget::customContextMenuRequested, log, [this, guard, log](const QPoint& point) {
        if (guard)
            logMenu(*guard)->popup(log->viewport()->mapToGlobal(point));
    });
    applySettings(window);
    // Gives the new canvas its current flag at once, without waiting for the next documentChanged.
    currentChanged(m_main.currentDocument());
}

void ChartWindowControls::applySettings(ChartWindow& window)
{
    if (window.document().detached())
        return;
    const core::Workbench& workbench = m_main.workbench();
    ChartCanvas* canvas = window.canvas();
    canvas->setBackground(workbench.settings.infoBkColor);
    canvas->setDateFormat(workbench.desk.dates);
    window.toolbarArea()->setVisible(window.document().chart().profile.panelVisible);
}

// popup() returns at once, so the menu has to outlive this call: it deletes itself on closing, or
// goes with the window, its parent. The action is only borrowed and survives the menu.
QMenu* ChartWindowControls::pictureMenu(ChartWindow& window)
{
    auto* menu = new QMenu(&window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(m_main.actions().action("acHistoryGraphCopyToClipboard"));
    return menu;
}

QMenu* ChartWindowControls::logMenu(ChartWindow& window)
{
    auto* menu = new QMenu(&window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    menu->addAction(m_main.actions().action("acLogCopyToClipboard"));
    menu->addSeparator();
    QAction* selectAll = menu->addAction(tr("Выделить все"));
    selectAll->setEnabled(!running());
    LogView* log = window.logView();
    connect(selectAll, &QAction::triggered, log, [log] { log->selectAll(); });
    return menu;
}

// Visits every window, so the former current canvas is switched off in the same pass. A null
// document matches none and leaves no canvas current.
void ChartWindowControls::currentChanged(ChartDocument* document)
{
    for (ChartWindow* window : m_main.chartWindows())
        window->canvas()->setCurrent(&window->document() == document);
}

// Null when no chart window is current or its document is detached; the action handlers then do
// nothing.
ChartCanvas* ChartWindowControls::currentCanvas() const
{
    ChartWindow* window = m_main.currentChartWindow();
    return window != nullptr && !window->document().detached() ? window->canvas() : nullptr;
}

void ChartWindowControls::connectActions()
{
    Actions& actions = m_main.actions();
    actions.onTriggered("acCandlesUpdate", this, [this] {
        if (ChartCanvas* canvas = currentCanvas())
            canvas->view().repaint();
    });
    actions.onTriggered("acVertCorrect", this, [this] {
        if (ChartCanvas* canvas = currentCanvas())
            canvas->positionChart(false, false);
    });
    actions.onTriggered("acVertAutoCorrect", this, [this](bool checked) {
        if (ChartCanvas* canvas = currentCanvas())
            canvas->view().vertAutoCorrectAction(checked);
    });
    actions.onTriggered("acHistoryToCurrent", this, [this] {
        if (ChartCanvas* canvas = currentCanvas())
            canvas->positionChart(false, true);
    });
    actions.onTriggered("acHistoryGraphCopyToClipboard", this, [this] {
        if (ChartCanvas* canvas = currentCanvas())
            QGuiApplication::clipboard()->setImage(canvas->picture());
    });
    // Without a selection the clipboard keeps its former contents.
    actions.onTriggered("acLogCopyToClipboard", this, [this] {
        ChartWindow* window = m_main.currentChartWindow();
        if (window == nullptr || window->document().detached())
            return;
        // The selected text, as the log's own copy gives it (lines joined by line breaks).
        if (window->logView()->hasSelection())
            window->logView()->copy();
    });
}

} // namespace kestrelon::gui
