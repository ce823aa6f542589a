/*
 * Drives the chart canvas, its toolbar, the status panels and the main window around them through
 * real Qt widgets and checks what the user would see. The canvas tests build a bare core::Chart
 * with setSeries, hand it to a ChartCanvas and turn the event loop with settle, because a redraw
 * comes on a frame timer and not inside the request. Canvas, scroll bars and toolbar work on one
 * shared view, so a value set at one end is read back at the other. The fixture tests open a
 * sample history in a MainWindow and trigger its actions by name.
 */
#include "gui/chart/ChartCanvas.h"
#include "gui/chart/ChartDocument.h"

#include "core/history/Chart.h"
#include "core/history/Workbench.h"
#include "core/layout/LayoutTestCharts.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/chart/ChartToolbar.h"
#include "gui/chart/ChartWindow.h"
#include "gui/chart/ChartWindowControls.h"
#include "gui/chart/LogView.h"
#include "gui/chart/StatusPanels.h"
#include "gui/chart/UpDown.h"

#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>

using namespace kestrelon;

namespace {

// Opens climb by 0.0001 per index and each close lies 0.0002 above its open, so i = 100 opens at
// 1.31 and closes at 1.3102.
void setSeries(core::Chart& chart, int n)
{
    core::testing::setDailySeries(chart, n, [](int i) {
        const double open = 1.3 + i / 10000.0;
        return core::testing::OpenClose { open, open + 0.0002, 0.0002 };
    });
    // Switched off to give a known start: the toolbar test clicks the button once and expects it
    // to be on.
    chart.window.vertAutoCorrect = false;
}

// Turns the event loop for a few frames and then until the canvas has no redraw waiting for its
// frame: on a busy machine a fixed time may pass before the frame timer is due.
void settle(const gui::ChartCanvas& canvas)
{
    QElapsedTimer timer;
    timer.start();
    // Runs for at least 60 ms even with nothing pending, so a redraw too many has time to show up
    // in the count. The 30-second limit turns a redraw that never comes into a failed expectation
    // and not a hung test.
    while (timer.elapsed() < 60 || (canvas.redrawPending() && timer.elapsed() < 30000)) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

// Counts against a baseline taken after the first settle, so redraws caused by showing the widget
// do not matter. The 100 requests must add one redraw and the 50 position changes one more, hence
// before + 2.
TEST(ChartCanvasTest, RedrawRequestsAreCoalescedToOnePerFrame)
{
    gui::test::application();
    core::Chart chart;
    setSeries(chart, 300);
    gui::ChartCanvas canvas(chart);
    canvas.resize(600, 300);
    canvas.show();
    settle(canvas);
    const int before = canvas.redrawCount();
    for (int i = 0; i < 100; ++i)
        canvas.requestRepaint();
    settle(canvas);
    EXPECT_EQ(canvas.redrawCount(), before + 1);
    // Positioning a stepping run candle by candle still redraws once.
    for (int num = 100; num < 150; ++num) {
        // The current candle goes from 100 to 149 without a turn of the event loop, so all 50
        // calls wait for the same frame.
        chart.num = num;
        canvas.positionChart(true, true);
    }
    settle(canvas);
    EXPECT_EQ(canvas.redrawCount(), before + 2);
    EXPECT_FALSE(canvas.picture().isNull());
}

// Needs no show and no settle: view and bars pass values to each other at once. The bar's 80 must
// also reach chart.window, where the chart keeps its own scroll position. The horizontal maximum
// equals the 300 candles of the series.
TEST(ChartCanvasTest, ScrollBarsMirrorTheViewBothWays)
{
    gui::test::application();
    core::Chart chart;
    setSeries(chart, 300);
    gui::ChartCanvas canvas(chart);
    canvas.resize(600, 300);
    canvas.view().setHorzScroll(120);
    EXPECT_EQ(canvas.horzScroll()->value(), 120);
    EXPECT_EQ(canvas.horzScroll()->maximum(), 300);
    canvas.horzScroll()->setValue(80); // the user's scroll
    EXPECT_EQ(canvas.view().horzScroll().position, 80);
    EXPECT_EQ(chart.window.horzScroll, 80);
    canvas.vertScroll()->setValue(3600);
    EXPECT_EQ(canvas.view().vertScroll().position, 3600);
    EXPECT_EQ(canvas.vertScroll()->maximum(), 5000);
}

// The unique_ptr lets the chart die while the canvas lives on. The order matters: a redraw is left
// pending, detach cuts the canvas off, and then the chart is destroyed. Nothing can be compared
// afterwards; a canvas that still read the chart would touch freed memory.
TEST(ChartCanvasTest, ADetachedCanvasDrawsNothing)
{
    gui::test::application();
    auto chart = std::make_unique<core::Chart>();
    setSeries(*chart, 50);
    gui::ChartCanvas canvas(*chart);
    canvas.resize(400, 200);
    canvas.requestRepaint();
    canvas.detach();
    chart.reset();
    settle(canvas); // the pending redraw must not read the destroyed chart
    canvas.requestRepaint();
    canvas.positionChart(false, true);
    SUCCEED();
}

// Delivers the event synchronously, so expectations can follow without a turn of the event loop. A
// move has no button that caused it, while press and release name the left one. The last argument
// holds the buttons still down after the event, which is why a release passes NoButton.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(ChartCanvasTest, TheMouseShowsTheReadoutAndDragsTheChart)
{
    gui::test::application();
    core::Chart chart;
    setSeries(chart, 300);
    gui::ChartCanvas canvas(chart);
    canvas.resize(600, 300);
    canvas.show();
    settle(canvas);
    canvas.view().setHorzScroll(100);
    canvas.view().setVertScroll(3600);
    QWidget* picture = canvas.pictureWidget();
    // With the scroll at 100 the first candle shown is 101. A candle takes 10 pixels here, as the
    // drag below shows, so a point 9 pixels past x = 46 still falls on it.
    sendMouse(picture, QEvent::MouseMove, QPoint(46 + 9, 100), Qt::NoButton);
    EXPECT_TRUE(picture->toolTip().startsWith(QStringLiteral("Дата ")));
    EXPECT_EQ(picture->toolTip().count(QLatin1Char('\n')), 16);
    EXPECT_EQ(canvas.view().hoverCandle(), 101);
    sendMouse(picture, QEvent::MouseMove, QPoint(20, 100), Qt::NoButton); // the label column
    EXPECT_TRUE(picture->toolTip().isEmpty());
    // Dragging 25 pixels to the left scrolls Round(2.5) = 3 candles on.
    sendMouse(picture, QEvent::MouseButtonPress, QPoint(300, 150), Qt::LeftButton);
    // The distance counts from the press: 300 - 275 = 25 pixels, or 2.5 candles. The half goes up
    // to 3, so the scroll ends at 100 + 3 = 103, and the release at the same point adds nothing.
    sendMouse(picture, QEvent::MouseMove, QPoint(275, 150), Qt::LeftButton);
    sendMouse(picture, QEvent::MouseButtonRelease, QPoint(275, 150), Qt::NoButton);
    EXPECT_EQ(canvas.view().horzScroll().position, 103);
    EXPECT_EQ(canvas.horzScroll()->value(), 103);
    // Another chart than the current one ignores the mouse.
    canvas.setCurrent(false);
    // This point lies over a different candle, so an unchanged 101 shows that the move was
    // dropped.
    sendMouse(picture, QEvent::MouseMove, QPoint(46 + 30, 100), Qt::NoButton);
    EXPECT_EQ(canvas.view().hoverCandle(), 101);
}

// Each control is tested in both roles: it first shows the view's value, then a change in it must
// reach the view within the same call. Typing in the scale box must also move its up-down, or the
// next step would start from the old value.
TEST(ChartToolbarTest, ControlsShowAndChangeTheView)
{
    gui::test::application();
    core::Chart chart;
    setSeries(chart, 300);
    gui::ChartCanvas canvas(chart);
    canvas.resize(600, 300);
    gui::ChartToolbar toolbar(canvas, nullptr, nullptr);
    EXPECT_EQ(toolbar.scaleBox()->currentText(), "100");
    EXPECT_EQ(toolbar.scaleBox()->count(), 30);
    EXPECT_EQ(toolbar.scaleBox()->itemText(0), "300");
    EXPECT_EQ(toolbar.scaleBox()->itemText(29), "10");
    EXPECT_EQ(toolbar.stepBox()->text(), "0.001");
    EXPECT_EQ(toolbar.compressionBox()->text(), "5");
    toolbar.scaleUpDown()->step(1);
    EXPECT_EQ(toolbar.scaleBox()->currentText(), "101");
    EXPECT_EQ(canvas.view().upDownScale(), 101);
    toolbar.stepUpDown()->step(1);
    EXPECT_EQ(toolbar.stepBox()->text(), "0.002");
    toolbar.compressionUpDown()->step(-1);
    EXPECT_EQ(toolbar.compressionBox()->text(), "4");
    // The layout uses the new values at once: 101 / 0.002 = 50500, and divided by 5 that is 10100
    // pixels per price unit. This 5 is not the compression, which has just gone to 4.
    EXPECT_DOUBLE_EQ(canvas.view().calcLayout()->pixelsPerPrice, 101 / 0.002 / 5);
    toolbar.scaleBox()->setEditText(QStringLiteral("250"));
    EXPECT_EQ(canvas.view().upDownScale(), 250);
    EXPECT_EQ(toolbar.scaleUpDown()->position(), 250);
    // Only digits can be typed or pasted, at most four.
    toolbar.scaleBox()->lineEdit()->clear();
    // The insert is refused as a whole: the box stays empty and does not keep the 12.
    toolbar.scaleBox()->lineEdit()->insert(QStringLiteral("12a"));
    EXPECT_EQ(toolbar.scaleBox()->currentText(), "");
    toolbar.autoCorrectButton()->click();
    EXPECT_TRUE(canvas.view().vertAutoCorrect());
}

// A chart without candles or trades must give the reset texts. They go through fromUtf8 because
// one of them holds a Cyrillic letter, and the index is streamed out so that a failure names its
// panel.
TEST(StatusPanelsTest, NinePanelsWithTheTextsAfterAReset)
{
    gui::test::application();
    core::Chart chart;
    chart.historyFileName = "EURUSD_D.txt";
    chart.scriptFileName = "EURUSD_D.pas";
    gui::StatusPanels panels;
    panels.refresh(chart);
    const char* reset[] = { "0", "0", "0п.", "0$", "0%", "0$", "0", "0", "" };
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(panels.panelText(k), QString::fromUtf8(reset[k])) << k;
    EXPECT_EQ(panels.toolTip(), "Файл истории: EURUSD_D.txt\nФайл торговой системы: EURUSD_D.pas");
    EXPECT_EQ(gui::StatusPanels::kWidths[4], 84);
}

// Opens a sample history in a main window of its own for each test. A failed ASSERT in SetUp skips
// the test body, so the tests may use chartWindow without checking it. The pointer is borrowed
// from the window and must not be deleted.
class ChartWindowControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::test::application();
        window = std::make_unique<gui::MainWindow>(QString());
        window->setErrorSink([this](const QString& message) { errors << message; });
        ASSERT_TRUE(window->openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
        chartWindow = window->currentChartWindow();
        ASSERT_NE(chartWindow, nullptr);
        settle(*chartWindow->canvas());
    }
    std::unique_ptr<gui::MainWindow> window;
    gui::ChartWindow* chartWindow = nullptr;
    QStringList errors;
};

TEST_F(ChartWindowControlsTest, TheChartWindowCarriesToolbarStatusAndPicture)
{
    EXPECT_NE(chartWindow->toolbarArea()->findChild<gui::ChartToolbar*>(), nullptr);
    auto* status = chartWindow->statusArea()->findChild<gui::StatusPanels*>();
    ASSERT_NE(status, nullptr);
    const core::Chart& chart = chartWindow->document().chart();
    EXPECT_EQ(status->panelText(0), QString::fromStdString(chart.trading.statusBar[0]));
    // The history opened into a new chart: the current (last) candle lies in the view.
    gui::ChartCanvas* canvas = chartWindow->canvas();
    const core::Result<core::ChartLayout> layout = canvas->view().calcLayout();
    ASSERT_TRUE(layout.ok());
    // The two bounds together say that the candle's left edge lies between the left margin and the
    // right border of the picture.
    EXPECT_LE(layout->candleLeft(chart.num), layout->width);
    EXPECT_GE(layout->candleLeft(chart.num), layout->leftMargin);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ChartWindowControlsTest, ActionsPositionAndCopy)
{
    gui::ChartCanvas* canvas = chartWindow->canvas();
    gui::Actions& actions = window->actions();
    // Moves the view to the start of the history, so the action has a real distance to cover back
    // to the current candle.
    canvas->view().setHorzScroll(1);
    actions.action("acHistoryToCurrent")->trigger();
    const core::Chart& chart = chartWindow->document().chart();
    const core::ChartLayout layout = *canvas->view().calcLayout();
    EXPECT_LE(layout.candleLeft(chart.num), layout.width);
    // F10 brings the candles back into view vertically.
    canvas->view().setVertScroll(0);
    actions.action("acVertCorrect")->trigger();
    EXPECT_GT(canvas->view().vertScroll().position, 0);
    // F11 through the action decides on the state before the switch.
    const bool before = canvas->view().vertAutoCorrect();
    actions.action("acVertAutoCorrect")->trigger();
    EXPECT_EQ(canvas->view().vertAutoCorrect(), !before);
    EXPECT_EQ(actions.action("acVertAutoCorrect")->isChecked(), !before);
    // The image is checked before the log is copied, since both actions use the one system
    // clipboard and the second replaces the first.
    actions.action("acHistoryGraphCopyToClipboard")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), canvas->picture().size());
    chartWindow->logView()->selectAll();
    actions.action("acLogCopyToClipboard")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Достигнут конец истории.")));
}

// The entries are compared by pointer: the menus must hold the main window's own actions and not
// copies with the same text. The menus belong to the caller, which is why the test deletes them.
TEST_F(ChartWindowControlsTest, PopUpMenusInRussian)
{
    auto* controls = window->findChild<gui::ChartWindowControls*>();
    ASSERT_NE(controls, nullptr);
    QMenu* picture = controls->pictureMenu(*chartWindow);
    ASSERT_EQ(picture->actions().size(), 1);
    EXPECT_EQ(picture->actions()[0], window->actions().action("acHistoryGraphCopyToClipboard"));
    QMenu* log = controls->logMenu(*chartWindow);
    ASSERT_EQ(log->actions().size(), 3);
    EXPECT_EQ(log->actions()[0], window->actions().action("acLogCopyToClipboard"));
    EXPECT_TRUE(log->actions()[1]->isSeparator());
    EXPECT_EQ(log->actions()[2]->text(), "Выделить все");
    EXPECT_TRUE(log->actions()[2]->isEnabled());
    log->actions()[2]->trigger();
    EXPECT_TRUE(chartWindow->logView()->hasSelection());
    delete picture;
    delete log;
}

// The loop may cost one or two redraws in all, however many candles it runs through. The count is
// taken afresh after it, so the manual update can be held to exactly one.
TEST_F(ChartWindowControlsTest, ALoopWithoutVisualLoopRepaintsOnceAtTheEnd)
{
    gui::ChartCanvas* canvas = chartWindow->canvas();
    window->workbench().settings.visualLoop = "0";
    settle(*canvas);
    const int before = canvas->redrawCount();
    window->actions().action("acLoop")->trigger(); // 1500 candles
    settle(*canvas);
    EXPECT_LE(canvas->redrawCount() - before, 2);
    EXPECT_GE(canvas->redrawCount() - before, 1);
    const int afterLoop = canvas->redrawCount();
    window->actions().action("acCandlesUpdate")->trigger();
    settle(*canvas);
    EXPECT_EQ(canvas->redrawCount(), afterLoop + 1);
}

} // namespace
