/*
 * Drives a real MainWindow through its actions and checks what reaches the results windows: the
 * journal of kept runs and the debug monitor. The fixture writes an ini file and a script into a
 * temporary folder, builds the window from them and then loads the layout, which brings up both
 * windows. Opening a history runs the trading system; its statistics show in the monitor, and
 * dropping the run moves them into the journal. File questions and the opening of documents are
 * replaced by callbacks and a recorder, so no dialog blocks a test. A separate table at the end
 * checks the arithmetic that keeps a window on the screen.
 */
#include "gui/results/ResultsWindows.h"
#include "GuiApplication.h"
#include "core/common/IniFile.h"
#include "core/dealer/Dealer.h"
#include "core/history/Workbench.h"
#include "core/results/ShellOpen.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/ChartOptimization.h"
#include "core/script/ExternalParameters.h"
#include "gui/app/Actions.h"
#include "gui/app/MainWindow.h"
#include "gui/journal/JournalModel.h"
#include "gui/journal/JournalWindow.h"
#include "gui/monitor/DebugMonitor.h"
#include "gui/results/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

namespace kestrelon::gui {
namespace {

// Notes each path it is asked to open and reports success, so a test can check the request without
// starting another program.
class RecordingOpener final : public core::ShellOpener {
public:
    bool open(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

// Finds a field by its accessible name, at any depth below the window, and returns the first
// match. The marker text for a missing field keeps a renamed label from passing as an empty value.
QString fieldText(QWidget& window, const QString& name)
{
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == name)
            return edit->text();
    }
    return QStringLiteral("<no field>");
}

// The order of the set-up matters: the application must exist before any widget, and the ini file
// and script must be on disk before the window is built. The stream that writes the ini is a
// temporary, closed at the end of its statement, so the file is complete when it is read.
class ResultsFixture : public ::testing::Test {
protected:
    ResultsFixture()
    {
        testing::guiApplication();
        ini = folder.filePath(QStringLiteral("kestrelon.ini"));
        // The monitor open, the journal open, every run kept; the sample's trading system in the
        // scripts folder.
        std::ofstream(ini.toStdString()) << "[Config]\nScriptsPath=" << folder.path().toStdString()
                                         << "/\n[DebugMonitor]\nVisible=1\n[StatisticLog]\nVisible=1\nProfitOnly=0\n";
        QFile::copy(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.pas"),
                    folder.filePath(QStringLiteral("GBPUSD.pas")));
        window = std::make_unique<MainWindow>(ini);
        // Error messages are collected here, and some assertions print them to explain a history
        // that failed to open.
        window->setErrorSink([this](const QString& message) { errors << message; });
        core::IniFile file(ini.toStdString());
        (void)file.load();
        window->results().loadLayout(file);
    }
    QTemporaryDir folder;
    QString ini;
    QStringList errors;
    // Declared last and so destroyed first: the error sink writes to the list above, which has to
    // outlive the window.
    std::unique_ptr<MainWindow> window;
};

TEST_F(ResultsFixture, AFirstStartKeepsTheJournalInSightOfTheMonitor)
{
    // No stored places: both would stand at 680, 778 (kept on the screen), the journal behind
    // the monitor. Side by side where the screen has the room, else the journal above it.
    DebugMonitor* monitor = window->results().monitor();
    ASSERT_NE(monitor, nullptr);
    const QRect journal = window->results().journal().geometry();
    const QRect shown = monitor->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(journal)) << screen.width() << "x" << screen.height();
    EXPECT_TRUE(screen.contains(shown));
    // The 8 is the gap between the two windows. Two windows 603 wide, for example, need 603 + 603
    // + 8 = 1214 pixels; on a narrower screen they may overlap, provided the journal starts more
    // than 30 pixels higher.
    if (journal.width() + shown.width() + 8 <= screen.width()) {
        EXPECT_FALSE(journal.intersects(shown));
    } else {
        EXPECT_LT(journal.top(), shown.top() - 30); // its title bar and first rows above the monitor
    }
}

// The two stored rectangles overlap almost entirely, so this also shows that the first start's
// separation leaves stored places alone. Only the corners are compared, not the sizes.
TEST_F(ResultsFixture, StoredPlacesOfTheJournalAndTheMonitorAreKept)
{
    std::ofstream(ini.toStdString()) << "[DebugMonitor]\nVisible=1\nLeft=100\nTop=150\nWidth=603\nHeight=245\n"
                                     << "[StatisticLog]\nVisible=1\nLeft=120\nTop=160\nWidth=603\nHeight=245\n";
    // A second window is needed because the fixture's own was laid out from the ini file before it
    // was overwritten.
    auto second = std::make_unique<MainWindow>(ini);
    core::IniFile file(ini.toStdString());
    ASSERT_TRUE(file.load().ok());
    second->results().loadLayout(file);
    ASSERT_NE(second->results().monitor(), nullptr);
    EXPECT_EQ(second->results().monitor()->geometry().topLeft(), QPoint(100, 150));
    EXPECT_EQ(second->results().journal().geometry().topLeft(), QPoint(120, 160));
}

// The two toggles differ. Switching the journal off only hides it, so it keeps its address as the
// workbench's sink; switching the monitor off makes monitor() null, so its pointer must be fetched
// again after each toggle. setChecked emits toggled but not triggered, so the windows have to
// follow the checked state.
TEST_F(ResultsFixture, JournalIsTheDropSinkAndTheTogglesShowTheWindows)
{
    ResultsWindows& results = window->results();
    EXPECT_EQ(window->workbench().desk.journal, &results.journal().journal());
    EXPECT_TRUE(results.journal().isVisible());
    QAction* statisticLog = window->actions().action("acStatisticLog");
    EXPECT_TRUE(statisticLog->isChecked());
    statisticLog->setChecked(false);
    EXPECT_FALSE(results.journal().isVisible());
    statisticLog->setChecked(true);
    EXPECT_TRUE(results.journal().isVisible());
    QAction* monitor = window->actions().action("acDebugMonitor");
    ASSERT_TRUE(monitor->isChecked());
    ASSERT_NE(results.monitor(), nullptr);
    monitor->setChecked(false);
    EXPECT_EQ(results.monitor(), nullptr);
    monitor->setChecked(true);
    EXPECT_NE(results.monitor(), nullptr);
}

TEST_F(ResultsFixture, MonitorFollowsALoopAndTheDropFillsTheJournal)
{
    ASSERT_TRUE(window->openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")))
        << errors.join(QLatin1Char('\n')).toStdString();
    QTest::qWait(50); // the documents' coalesced signals
    core::Chart* chart = window->workbench().currentChart();
    ASSERT_NE(chart, nullptr);
    const auto& statistics = chart->trading.statistics;
    ASSERT_GT(statistics.tradeCount, 0);
    DebugMonitor* monitor = window->results().monitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(fieldText(*monitor, QStringLiteral("Всего сделок")), QString::number(statistics.tradeCount));
    EXPECT_GT(monitor->dealCount(), 0);
    // F2: the run becomes a journal row.
    window->updateActions();
    // Qt ignores a trigger on a disabled action, so the enabled state is asserted first; otherwise
    // the failure would only surface as a journal without runs.
    QAction* drop = window->actions().action("acDropStatistic");
    ASSERT_TRUE(drop->isEnabled());
    drop->trigger();
    const core::StatisticsJournal& journal = window->results().journal().journal();
    ASSERT_TRUE(journal.hasRuns());
    // The first run is row 1 here, while the window's model counts its rows from 0.
    EXPECT_EQ(journal.row(1)[core::CurrencyColumn], "GBP/USD");
    QTest::qWait(50);
    // The drop also resets the run's figures, and the monitor follows once the event loop has run.
    EXPECT_EQ(fieldText(*monitor, QStringLiteral("Всего сделок")), QStringLiteral("0"));
}

TEST_F(ResultsFixture, DealExportWritesTheFileAndAsksToOpenTheWorkbook)
{
    ASSERT_TRUE(window->openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
    RecordingOpener opener;
    // The opener lives on the test's stack and is handed over by address, so the results windows
    // must not delete it.
    window->results().setOpener(&opener);
    QString proposed;
    const QString path = folder.filePath(QStringLiteral("deals.csv"));
    // Answers in place of the file dialog: it records the name proposed and returns another path,
    // and the export has to go to the path returned.
    window->results().setXpressAnalQuestion([&](const QString& name) {
        proposed = name;
        return path;
    });
    window->actions().action("acCSVXpressAnal")->trigger();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("XpressAnal/Zemlo_GBP_USD[D].csv")))
        << proposed.toStdString() << errors.join(QLatin1Char('\n')).toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A closing newline leaves an empty last piece after the split. More than eight pieces
    // therefore means at least one line follows the column heading at index 6.
    ASSERT_GT(lines.size(), 8);
    EXPECT_TRUE(lines[6].startsWith("<Strategy>,<Ticker>,<Position>"));
    EXPECT_TRUE(lines[4].startsWith(";%T=GBP/USD_D"));
    // One request only, and it is for the workbook rather than for the exported file.
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_TRUE(QString::fromStdString(opener.opened[0]).endsWith(QStringLiteral("XpressAnal/XpressAnal_v1.3_t1.31.xls")));
}

// Feeds a stored report through the replay in place of a trading system's run. The monitor is read
// straight after the trigger, with no wait for events, so the refresh has to be finished when the
// action returns.
TEST_F(ResultsFixture, ReportReplayFillsTheStatisticsAndRefreshesTheMonitor)
{
    ASSERT_TRUE(window->openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
    window->results().setReportQuestion([](const QString&) {
        return QStringLiteral(KESTRELON_SOURCE_DIR "/tests/core/results/fixtures/rumus2_short_report.xls");
    });
    window->actions().action("acCalcExcelStatistic")->trigger();
    core::Chart* chart = window->workbench().currentChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_FALSE(chart->log.empty());
    std::string log;
    for (const auto& entry : chart->log.entries())
        log += entry.shownText() + "\n";
    EXPECT_NE(log.find("Стартовый депозит: "), std::string::npos) << log;
    EXPECT_NE(log.find("Итоговый депозит: "), std::string::npos) << log;
    DebugMonitor* monitor = window->results().monitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(fieldText(*monitor, QStringLiteral("Всего сделок")), QString::number(chart->trading.statistics.tradeCount));
    EXPECT_EQ(window->startAccountField()->text(), QString::fromStdString(window->workbench().desk.startAccount));
}

TEST_F(ResultsFixture, AnOptimisationOfTheChartFillsTheJournalWindow)
{
    ASSERT_TRUE(window->openHistory(QStringLiteral(KESTRELON_SOURCE_DIR "/samples/GBPUSD.txt")));
    core::Workbench& workbench = window->workbench();
    // The optimisation finds the journal as the editor's profile dialog does: the workbench's sink.
    // (The sample's averages are constants of its script, so every combination runs alike.)
    auto* journal = dynamic_cast<core::StatisticsJournal*>(workbench.desk.journal);
    // Also catches a failed cast: a null pointer would not equal the window's journal, and the
    // test stops before the pointer is dereferenced below.
    ASSERT_EQ(journal, &window->results().journal().journal());
    core::ExternalParameterTable table;
    table.setParameters({ { "FastCandles", "", "8", "1", "6", "10", "2", "6" } });
    core::ChartOptimization optimization(workbench, window->driver(), *journal);
    // The rows are counted right after this call, so the action must run to its end before
    // runAction returns.
    window->runAction([&] { optimization.run(table); });
    const JournalModel& model = window->results().journal().model();
    // From 6 to 10 in steps of 2 gives the runs 6, 8 and 10; the first and last rows are checked
    // by name.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("FastCandles=6"));
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("FastCandles=10"));
    // The status bar shows the best row's summary exactly when there is one.
    EXPECT_EQ(journal->bestRow() != 0, !window->results().journal().statusText().isEmpty());
    EXPECT_EQ(window->results().journal().statusText().toStdString(), journal->statusText());
}

} // namespace
} // namespace kestrelon::gui

namespace kestrelon::gui {
namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct PlacementCase {
    const char* name;
    QRect window;
    QRect expected;
};

// A 1920 x 1080 screen.
const PlacementCase kPlacementCases[] = {
    { "inside_stays", QRect(680, 300, 603, 363), QRect(680, 300, 603, 363) },
    // The first start's 680, 778 with the minimum height 363 reaches line 1141: moved up.
    { "off_the_bottom_moves_up", QRect(680, 778, 603, 363), QRect(680, 717, 603, 363) },
    { "off_the_left_moves_right", QRect(-50, 10, 400, 300), QRect(0, 10, 400, 300) },
    { "larger_than_the_screen_shrinks", QRect(100, 100, 2500, 1200), QRect(0, 0, 1920, 1080) },
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> { };

// A window that fits is moved and keeps its size: the one reaching past the bottom goes to 1080 -
// 363 = 717. One too large is first cut to 1920 x 1080, which leaves 0, 0 as its only place.
TEST_P(PlacementTest, KeepsTheWindowOnTheScreen)
{
    EXPECT_EQ(keptInside(GetParam().window, QRect(0, 0, 1920, 1080)), GetParam().expected);
}

// Without this generator the cases would be numbered, and a failure would not say which placement
// broke.
INSTANTIATE_TEST_SUITE_P(Results, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kestrelon::gui
