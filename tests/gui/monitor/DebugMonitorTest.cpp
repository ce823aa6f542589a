/*
 * Compares the monitor window with the trading state of one chart, then checks the menu action
 * that creates the window and the geometry kept for it. A test changes the chart through a dealer,
 * refreshes the monitor directly, by a request or by a button, and reads the controls back by
 * accessible or object name. Dealers are made afresh on demand, because positions, orders and
 * statistics live in the shared chart and desk. Expected numbers follow from the fixture's
 * candles, whose closes rise by ten pips a day.
 */
#include "gui/monitor/DebugMonitor.h"
#include "GuiApplication.h"
#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"
#include "core/dealer/Dealer.h"
#include "core/history/Workbench.h"
#include "gui/monitor/MonitorToggle.h"
#include "gui/render/GraphRenderer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace kestrelon::gui {
namespace {

using testing::guiApplication;

// A workbench with one EUR/USD chart of 10 daily candles from 30.12.2008, current.
class MonitorFixture : public ::testing::Test {
protected:
    // The order matters: the application precedes any widget, and the chart is made current before
    // dealer() is called, because that helper works on the current chart.
    MonitorFixture()
    {
        guiApplication();
        core::Chart& chart = workbench.createChart();
        chart.currency = "EUR/USD";
        std::vector<core::TCandleRec> candles(1);
        for (int i = 1; i <= 10; ++i) {
            core::TCandleRec candle;
            // Candle 1 is 30.12.2008 itself, so candle 4 falls on 02.01.2009 and closes at 1.204.
            // The position text checked below relies on both values.
            candle.date = *core::encodeDate(2008, 12, 30) + i - 1;
            candle.open = candle.high = candle.low = candle.close = 1.2 + i * 0.001;
            candle.candleColor = -1;
            candles.push_back(candle);
        }
        chart.setSeries(std::move(candles));
        chart.num = 1;
        workbench.makeCurrent(chart);
        dealer().clearStatistic(0);
    }
    // Dereferences without a check, which holds because the constructor has made a chart current.
    core::Chart& chart() { return *workbench.currentChart(); }
    core::Dealer dealer() { return core::Dealer(chart(), workbench.desk, workbench.logPrefix, workbench.loopRunning); }
    // Deals at the close of the given candle, buying with a positive lot and selling with a
    // negative one. The chart stays on that candle, so a test that needs another one has to set
    // num afterwards.
    void trade(int candle, std::int64_t lot)
    {
        chart().num = candle;
        const core::TCandleRec& c = chart().candle(candle);
        dealer().positions().apply(core::LotChange { lot, chart().currency, c.close, c.time, c.date });
    }
    // Finds an edit by the exact accessible name it exposes. Null means there is no such field,
    // which one test expects for a cell left empty.
    static QLineEdit* field(QWidget& window, const QString& name)
    {
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == name)
                return edit;
        }
        return nullptr;
    }
    // A missing field gives a marker text instead of a crash, so a failed comparison names the
    // field, and an empty result proves that the field exists and is blank.
    static QString textOf(QWidget& window, const QString& name)
    {
        QLineEdit* edit = field(window, name);
        return edit ? edit->text() : QStringLiteral("<no field %1>").arg(name);
    }

    core::Workbench workbench;
};

TEST_F(MonitorFixture, ShowsPositionOrdersAndStatistics)
{
    trade(1, 10000);  // long at 1.201 + spread
    trade(3, -10000); // closed at 1.203
    // This position stays open, so the number of deals below is 1: only the long one has been
    // closed.
    trade(4, -10000); // short at 1.204
    chart().num = 6;
    core::Dealer d = dealer();
    // The order price of 1.1 lies below the whole series, which runs from 1.201 to 1.21.
    ASSERT_EQ(d.orders().setOrder(1.1, 10000).value(), core::OrderResult::Placed);
    DebugMonitor monitor(workbench);
    monitor.show();
    monitor.updateMonitor();
    EXPECT_EQ(textOf(monitor, QStringLiteral("Всего сделок")), QStringLiteral("1"));
    // The expected text is made from the statistics with the same format, at most two decimals, so
    // the test does not depend on the size of the spread.
    EXPECT_EQ(textOf(monitor, QStringLiteral("Чистая прибыль, пункты")),
              QString::fromStdString(core::formatFloat("0.##", chart().trading.statistics.pipsProfit)));
    EXPECT_EQ(textOf(monitor, QStringLiteral("ФВ, $")),
              QString::fromStdString(core::formatFloat("0.##", chart().trading.statistics.fv)));
    EXPECT_EQ(field(monitor, QStringLiteral("ФВ, пункты")), nullptr); // the table leaves that cell empty
    EXPECT_TRUE(textOf(monitor, QStringLiteral("Позиция")).startsWith(QStringLiteral("02.01.2009 00:00:00 -10000 EUR/USD 1.204")))
        << textOf(monitor, QStringLiteral("Позиция")).toStdString();
    // Short from 1.204 at the close of candle 6 (1.206): a loss of 20 pips, 20 dollars.
    EXPECT_EQ(textOf(monitor, QStringLiteral("Общая")), QStringLiteral("-20"));
    auto* orders = monitor.findChild<QPlainTextEdit*>(QStringLiteral("OrdersValue"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->toPlainText(), QString::fromStdString(chart().trading.orders.line(0)));
    EXPECT_EQ(orders->accessibleName(), QStringLiteral("Ордера"));
}

TEST_F(MonitorFixture, EveryControlHasAnAccessibleName)
{
    DebugMonitor monitor(workbench);
    for (QWidget* widget : monitor.findChildren<QWidget*>()) {
        // The memo's own scroll bars belong to the memo.
        if (widget->parentWidget()->objectName().startsWith(QStringLiteral("qt_scrollarea")))
            continue;
        // Only controls a user can operate or read values from are checked; labels and plain
        // containers are passed over.
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QScrollBar*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " in "
                << widget->parentWidget()->metaObject()->className();
        }
    }
}

TEST_F(MonitorFixture, ClosePositionFlattensAndAsksForARepaint)
{
    trade(1, 10000);
    DebugMonitor monitor(workbench);
    QSignalSpy changed(&monitor, &DebugMonitor::chartChanged);
    // click() runs the handler before it returns, so the results can be checked at once. The
    // fields must be up to date without a call to updateMonitor.
    monitor.findChild<QPushButton*>(QStringLiteral("ClosePos"))->click();
    EXPECT_FALSE(chart().trading.position.isOpen());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(textOf(monitor, QStringLiteral("Всего сделок")), QStringLiteral("1"));
    EXPECT_EQ(textOf(monitor, QStringLiteral("Позиция")), QString());
}

TEST_F(MonitorFixture, DeleteOrdersEmptiesTheOrderList)
{
    core::Dealer d = dealer();
    ASSERT_EQ(d.orders().setOrder(1.1, 10000).value(), core::OrderResult::Placed);
    DebugMonitor monitor(workbench);
    monitor.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    EXPECT_TRUE(chart().trading.orders.empty());
    // The handler has to refresh the memo as well as empty the chart's list.
    EXPECT_TRUE(monitor.findChild<QPlainTextEdit*>(QStringLiteral("OrdersValue"))->toPlainText().isEmpty());
}

TEST_F(MonitorFixture, RequestsAreCoalescedIntoOneRefresh)
{
    DebugMonitor monitor(workbench);
    QSignalSpy refreshed(&monitor, &DebugMonitor::refreshed);
    trade(1, 10000);
    for (int i = 0; i < 100; ++i)
        monitor.requestUpdate();
    // Nothing may be refreshed yet: the requests only schedule work for the event loop, which has
    // not run since.
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_TRUE(refreshed.wait(200));
    // wait() returns at the first signal, so the loop is kept running a little longer to let a
    // surplus refresh show up.
    QTest::qWait(40);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_TRUE(textOf(monitor, QStringLiteral("Позиция")).contains(QStringLiteral("10000 EUR/USD")));
}

TEST_F(MonitorFixture, GraphShowsBackgroundPanelAndABar)
{
    // The lowest byte is red and the highest blue, the reverse of the usual web notation.
    workbench.settings.infoBkColor = 0xE1FFFF; // (255, 255, 225)
    chart().profile.debugWidth = "10";
    chart().profile.debugScale = "100";
    // With these three switched off, the pixels sampled below show the deal's bar or the plain
    // background.
    chart().profile.showGistAccount = false;
    chart().profile.showAccount = false;
    chart().profile.showMaxAccountValue = false;
    trade(1, 100000);
    // Bought at 1.201 and sold at 1.209: 80 pips before the spread, at 10 dollars a pip for this
    // lot.
    trade(9, -100000); // a winning deal of about 80 pips, 800 dollars
    DebugMonitor monitor(workbench);
    monitor.resize(700, 600);
    monitor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
    monitor.updateMonitor();
    const QImage image = monitor.graphImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(monitor.dealCount(), 1);
    auto* horz = monitor.findChild<QScrollBar*>(QStringLiteral("HorzScroll"));
    ASSERT_NE(horz, nullptr);
    EXPECT_EQ(horz->value(), 1); // the first deal is shown first
    EXPECT_EQ(horz->maximum(), 1);
    EXPECT_EQ(image.pixelColor(50, image.height() / 2), QColor(255, 255, 225)); // the label panel
    // The deal's bar: black (GistBargains_color), at X(1) = 100 + 5, from Y(1000) up towards Y(1800).
    core::GraphInputs inputs;
    // The layout is calculated again from the real image size, because the graph's height depends
    // on the room the other controls leave.
    inputs.imageWidth = image.width();
    inputs.imageHeight = image.height();
    inputs.maxAccount = chart().trading.statistics.maxAccount;
    const core::GraphLayout layout = core::calcGraphLayout(inputs, chart().profile);
    // Half way between the foot and the top of the bar, so small rounding differences cannot move
    // the sample off it.
    const int middle = (layout.y(1000) + layout.y(1000 + chart().positionMarks()[0].dollars)) / 2;
    // A pixel outside the image has no valid colour, so a graph that is too small stops the test
    // here with its size.
    ASSERT_TRUE(image.rect().contains(130, middle)) << image.width() << "x" << image.height() << " y " << middle;
    EXPECT_EQ(image.pixelColor(105, middle), QColor(0, 0, 0));
    // 25 pixels to the right of the bar's column and at the same height there is background again,
    // so the bar is narrow and not a filled area.
    EXPECT_EQ(image.pixelColor(130, middle), QColor(255, 255, 225));
    monitor.copyGraphToClipboard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), image.size());
}

TEST_F(MonitorFixture, WithoutAChartShowsTheStartDeposit)
{
    workbench.desk.startAccount = "2500";
    DebugMonitor monitor(workbench);
    // Called without updateMonitor: the amount comes from the desk's text and fills both the total
    // and the paid-in field.
    monitor.showStartDeposit();
    EXPECT_EQ(textOf(monitor, QStringLiteral("Итоговый депозит")), QStringLiteral("2500"));
    EXPECT_EQ(textOf(monitor, QStringLiteral("Внесено")), QStringLiteral("2500"));
    EXPECT_EQ(textOf(monitor, QStringLiteral("Снято")), QStringLiteral("0"));
}

TEST_F(MonitorFixture, ToggleCreatesWithStoredGeometryAndTheCloseBoxUnchecks)
{
    QTemporaryDir folder;
    const QString iniPath = folder.filePath(QStringLiteral("kestrelon.ini"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the toggle reads it.
    std::ofstream(iniPath.toStdString()) << "[DebugMonitor]\nLeft=40\nTop=50\nHeight=500\nWidth=600\n";
    QAction action;
    MonitorToggle toggle(workbench, action, iniPath);
    // The window is created only when the action is checked, and the pointer is null again once it
    // has been closed.
    EXPECT_EQ(toggle.monitor(), nullptr);
    action.setChecked(true);
    ASSERT_NE(toggle.monitor(), nullptr);
    EXPECT_EQ(toggle.monitor()->geometry(), QRect(40, 50, 600, 500)); // within the offscreen screen of 800 x 600
    toggle.monitor()->setGeometry(60, 70, 620, 520);
    toggle.monitor()->close();
    EXPECT_FALSE(action.isChecked());
    EXPECT_EQ(toggle.monitor(), nullptr);
    // Closing must have written the moved geometry to disk, so the file is read afresh.
    core::IniFile ini(iniPath.toStdString());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readInteger("DebugMonitor", "Left", 0), 60);
    EXPECT_EQ(ini.readInteger("DebugMonitor", "Width", 0), 620);
    // A small stored size gives way to the window's minimum 489 x 363.
    ini.writeInteger("DebugMonitor", "Height", 100);
    ini.writeInteger("DebugMonitor", "Width", 100);
    // The toggle reads the ini object it is given, so the changed sizes need not be saved to the
    // file first.
    toggle.loadState(ini);
    ASSERT_NE(toggle.monitor(), nullptr);
    EXPECT_GE(toggle.monitor()->width(), 489);
    EXPECT_GE(toggle.monitor()->height(), 363);
    core::IniFile saved;
    toggle.saveState(saved);
    EXPECT_TRUE(saved.readBool("DebugMonitor", "Visible", false));
}

TEST_F(MonitorFixture, FieldsFollowANewInfoColour)
{
    DebugMonitor monitor(workbench);
    // The colour changes after the fields were built, so updateMonitor has to apply it again
    // rather than rely on construction.
    workbench.settings.infoBkColor = 0x00FF00; // green
    monitor.updateMonitor();
    QLineEdit* account = field(monitor, QStringLiteral("Итоговый депозит"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST_F(MonitorFixture, FirstStartGivesTheWindowTheRoomItsTextsNeed)
{
    QTemporaryDir folder;
    const QString iniPath = folder.filePath(QStringLiteral("kestrelon.ini"));
    // Position without size: the height and width keys are left out so that the toggle has to
    // choose the size.
    std::ofstream(iniPath.toStdString()) << "[DebugMonitor]\nLeft=0\nTop=0\n";
    QAction action;
    MonitorToggle toggle(workbench, action, iniPath);
    action.setChecked(true);
    ASSERT_NE(toggle.monitor(), nullptr);
    // No stored size: at least the default 603 wide, and never narrower than the layout asks.
    EXPECT_GE(toggle.monitor()->width(), std::min(toggle.monitor()->sizeHint().width(), 800));
    // Holds even where the layout's own hint is smaller. The check before it caps the hint at 800,
    // the width of the offscreen screen.
    EXPECT_GE(toggle.monitor()->width(), 603);
    toggle.monitor()->close();
}

} // namespace
} // namespace kestrelon::gui
