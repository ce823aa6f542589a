/*
 * Checks how changes in a chart reach its views: ChartDocument gathers change marks and turns them
 * into signals, and LogView copies a TradeLog each time sync is called. Marks stay pending until
 * the event loop turns or flush is called, so the tests choose the moment and count the signals
 * with QSignalSpy. The log does not report its own changes; the document finds them in poll, the
 * view in sync. After detach the document must stay silent, as its chart may be gone.
 */
#include "gui/chart/ChartDocument.h"
#include "gui/chart/LogView.h"

#include "core/history/Chart.h"
#include "core/trading/TradeLog.h"

#include "../GuiApplication.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kestrelon;
using gui::ChartDocument;
using kestrelon::testing::guiApplication;

namespace {

// Marks are flags that can be joined with |, and setting one again while it is pending adds
// nothing: 1000 marks give one signal of each marked kind. The second turn shows that emitting
// also clears them.
TEST(ChartDocumentTest, ManyChangesGiveOneSignalEachOnTheNextTurn)
{
    guiApplication();
    core::Chart chart;
    ChartDocument document(chart);
    QSignalSpy candles(&document, &ChartDocument::candlesChanged);
    QSignalSpy status(&document, &ChartDocument::statusChanged);
    QSignalSpy monitor(&document, &ChartDocument::monitorChanged);
    for (int trade = 0; trade < 1000; ++trade)
        document.markChanged(ChartDocument::Candles | ChartDocument::Status);
    EXPECT_EQ(candles.count(), 0); // nothing before the event loop turns
    QCoreApplication::processEvents();
    EXPECT_EQ(candles.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(monitor.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(candles.count(), 1);
}

// Appending to the log sends no notice, so poll has to compare the log with what it saw last, and
// flush then emits without the event loop. The last round, with no change in between, must leave
// the count at 2.
TEST(ChartDocumentTest, PollNoticesSilentLogLinesAndFlushEmitsAtOnce)
{
    guiApplication();
    core::Chart chart;
    ChartDocument document(chart);
    QSignalSpy log(&document, &ChartDocument::logAppended);
    chart.log.append("one", false, core::kLogBlack, false, core::LogPrefix {});
    document.poll();
    document.flush();
    EXPECT_EQ(log.count(), 1);
    // A clear followed by as many lines as before is still a change.
    chart.log.clear();
    // The log again holds one line, so a comparison of line counts alone would miss this change.
    chart.log.append("two", false, core::kLogBlack, false, core::LogPrefix {});
    document.poll();
    document.flush();
    EXPECT_EQ(log.count(), 2);
    document.poll();
    document.flush();
    EXPECT_EQ(log.count(), 2);
}

// The mark is still pending when detach is called and must be dropped, not emitted late. Marking
// and flushing after the chart is destroyed must do nothing either, while the detaching signal
// itself comes exactly once.
TEST(ChartDocumentTest, DetachedDocumentEmitsNothing)
{
    guiApplication();
    auto chart = std::make_unique<core::Chart>();
    ChartDocument document(*chart);
    QSignalSpy candles(&document, &ChartDocument::candlesChanged);
    QSignalSpy detaching(&document, &ChartDocument::detaching);
    document.markChanged(ChartDocument::All);
    document.detach();
    chart.reset();
    QCoreApplication::processEvents();
    document.markChanged(ChartDocument::All);
    document.flush();
    EXPECT_EQ(candles.count(), 0);
    EXPECT_EQ(detaching.count(), 1);
    EXPECT_TRUE(document.detached());
}

// Splits the view's text into lines so that it can be compared with the log's own list.
std::vector<std::string> shownLines(const gui::LogView& view)
{
    std::vector<std::string> lines;
    for (const QString& line : view.text().split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    // Splitting an empty text still gives one empty string, so a view without lines would look
    // like a view with one.
    if (view.lineCount() == 0)
        lines.clear();
    return lines;
}

TEST(LogViewTest, KeepsEveryLineOfALongRun)
{
    guiApplication();
    core::TradeLog log;
    core::LogPrefix prefix;
    gui::LogView view;
    for (int i = 0; i < 5000; ++i) {
        log.append("line " + std::to_string(i), false, core::kLogBlack, i % 7 == 0, prefix);
        if (i % 1000 == 999)
            view.sync(log);
    }
    view.sync(log);
    EXPECT_EQ(shownLines(view), log.shownLines());
}

TEST(LogViewTest, FollowsAClearAndALineThatGrew)
{
    guiApplication();
    core::TradeLog log;
    core::LogPrefix prefix;
    gui::LogView view;
    log.append("Загрузка истории...", false, core::kLogBlack, true, prefix);
    view.sync(log);
    // Changes a line the view has already copied and then adds another, so taking over only the
    // new lines would leave the first one outdated.
    log.appendToLastLine(" ОК!");
    log.append("next", false, core::kLogRed, false, prefix);
    view.sync(log);
    EXPECT_EQ(shownLines(view), log.shownLines());
    // Here the number of lines stays at 2 and only the last one grows, so the count cannot tell
    // the view that something changed.
    log.appendToLastLine(" ОК!");
    view.sync(log);
    EXPECT_EQ(shownLines(view), log.shownLines());
    // Cleared and refilled with more lines than before between two syncs.
    log.clear();
    // Four lines now stand where two were. A view that went by the count would keep the two old
    // lines and add only the last two new ones.
    for (int i = 0; i < 4; ++i)
        log.append("again " + std::to_string(i), false, core::kLogBlack, false, prefix);
    view.sync(log);
    EXPECT_EQ(shownLines(view), log.shownLines());
    log.clear();
    view.sync(log);
    EXPECT_EQ(view.lineCount(), 0);
}

} // namespace

namespace {

TEST(LogViewTest, SelectsWithTheMouseAndCopiesTheSelectedText)
{
    guiApplication();
    core::TradeLog log;
    core::LogPrefix prefix;
    for (int i = 0; i < 50; ++i)
        log.append("line " + std::to_string(i), false, core::kLogBlack, false, prefix);
    gui::LogView view;
    view.resize(300, 200);
    view.show();
    view.sync(log);
    // A new log follows its end: the last line is on the screen.
    EXPECT_TRUE(view.visibleText().endsWith(QStringLiteral("line 49")));
    // Scrolls to the top so that line numbers can be turned into pixel positions below.
    view.verticalScrollBar()->setValue(0);
    const int height = view.fontMetrics().lineSpacing();
    // From the start of line 1 to after "li" of line 3.
    const QPoint start(1, 3 + height + height / 2);
    const QPoint end(3 + view.fontMetrics().horizontalAdvance(QStringLiteral("li")), 3 + 3 * height + height / 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view.viewport(), end);
    // This move states the left button as held, so the view sees a drag whatever button state the
    // simulated move before it carried.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), view.viewport()->mapToGlobal(QPointF(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
    ASSERT_TRUE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), QStringLiteral("line 1\nline 2\nli"));
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("line 1\nline 2\nli"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), QString::fromStdString(log.shownText()));
    // A clear drops the selection.
    log.clear();
    view.sync(log);
    EXPECT_FALSE(view.hasSelection());
}

} // namespace

namespace {

// The interval of 60000 ms is far longer than the test, so the monitor signal cannot come due by
// itself. Even flush holds it back while the status goes out each time. With the interval at 0,
// the two waiting monitor marks come out as one signal, and the status, with nothing pending,
// stays at 2.
TEST(ChartDocumentTest, DuringALoopTheMonitorFollowsLessOftenThanTheStatus)
{
    guiApplication();
    core::Chart chart;
    ChartDocument document(chart);
    QSignalSpy status(&document, &ChartDocument::statusChanged);
    QSignalSpy monitor(&document, &ChartDocument::monitorChanged);
    document.setSlowInterval(60000);
    document.markChanged(ChartDocument::Status | ChartDocument::Monitor);
    document.flush();
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(monitor.count(), 0); // the loop has only just begun
    document.markChanged(ChartDocument::Status | ChartDocument::Monitor);
    document.flush();
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(monitor.count(), 0);
    // The loop ends: everything that waited is emitted.
    document.setSlowInterval(0);
    document.flush();
    EXPECT_EQ(monitor.count(), 1);
    EXPECT_EQ(status.count(), 2);
}

} // namespace

namespace {

TEST(LogViewTest, SelectedLinesAreDrawnInTheHighlightColours)
{
    guiApplication();
    core::TradeLog log;
    core::LogPrefix prefix;
    log.append("ИСПОЛНЕН STOP LOSS", false, core::kLogGreen, false, prefix);
    gui::LogView view;
    view.resize(300, 100);
    view.show();
    view.sync(log);
    // Columns count characters, not UTF-8 bytes: 0 to 8 covers the eight letters of the first word
    // and leaves the rest of the line unselected.
    view.select(0, 0, 0, 8);
    const QImage image = view.viewport()->grab().toImage();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    const QColor text = view.palette().color(QPalette::HighlightedText);
    int highlighted = 0;
    int selectedText = 0;
    int green = 0;
    // Looks at the first line only and counts pixels of exactly the wanted colour. Smoothed letter
    // edges have mixed colours and are not counted, so the checks ask for more than zero and not
    // for a fixed number.
    for (int y = 0; y < view.fontMetrics().lineSpacing() + 3; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            highlighted += pixel == highlight;
            selectedText += pixel == text;
            green += pixel == QColor(0, 128, 0);
        }
    }
    EXPECT_GT(highlighted, 0);
    EXPECT_GT(selectedText, 0); // the selected word in the highlight's text colour
    EXPECT_GT(green, 0);        // the rest of the line in the line's own colour
}

} // namespace
