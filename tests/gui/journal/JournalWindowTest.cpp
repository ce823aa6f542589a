/*
 * Drives the journal's table model and its window the way a user would, then checks cell text,
 * fonts, the status bar, the clipboard, the exported workbook and the stored window keys. Many
 * tests push ready-made text rows straight into the journal; two get their rows from dealing code
 * instead, one by closing a run on a chart and one by a whole parameter optimisation. Two ways of
 * counting meet here: the journal numbers its rows from 1, the Qt model from 0, so best row 2 is
 * model row 1. Columns count from 0 in both.
 */
#include "gui/journal/JournalWindow.h"
#include "GuiApplication.h"
#include "core/common/IniFile.h"
#include "core/common/OleDate.h"
#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Workbench.h"
#include "core/results/ShellOpen.h"
#include "core/script/ChartOptimization.h"
#include "gui/journal/JournalModel.h"
#include "support/XlsxCells.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace kestrelon::gui {
namespace {

using testing::guiApplication;

// Builds one journal row as fifteen texts in column order. The profit fills both columns 9 and 10,
// the lot is column 6 and the last argument column 14. The fixed "50" and "1.5" in columns 12 and
// 13 are what the status bar checks expect after МИДД and ДПФ.
core::JournalRow run(const char* parameters, const char* profit, const char* fv, const char* lot = "10000")
{
    return { parameters,
             "EUR/USD",
             "1 час",
             "05.01.2009 00:00:00",
             "30.01.2009 23:00:00",
             "1000",
             lot,
             "12",
             "4",
             profit,
             profit,
             "10",
             "50",
             "1.5",
             fv };
}

// Replaces the shell during the export test: it notes the path and reports success, so the export
// runs to its end without starting a program.
class RecordingOpener final : public core::ShellOpener {
public:
    bool open(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    // Keeps one entry per call in call order, so the size also shows that a cancelled export
    // opened nothing.
    std::vector<std::string> opened;
};

class JournalFixture : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed, so it is requested
    // here, ahead of each test body that builds a window.
    JournalFixture() { guiApplication(); }
    // GoogleTest makes a new fixture for each test, so charts and hooks set in one test do not
    // reach another.
    core::Workbench workbench;
};

TEST_F(JournalFixture, ModelPassesTheItemModelTesterThroughEveryOperation)
{
    JournalModel model;
    // The tester listens to the model's signals and aborts on an inconsistent insert, remove or
    // reset. It has to be attached before the first change to see them all.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    core::StatisticsJournal& journal = model.journal();
    // The journal never shows zero rows: with no runs it has a single empty one, and clear()
    // returns to that state.
    EXPECT_EQ(model.rowCount(), 1);
    model.journal().addRow(run("A=1", "100", "3.456"));
    EXPECT_EQ(model.rowCount(), 1); // the empty row 1 is filled
    model.journal().addRow(run("A=2", "150", "2.1"));
    model.journal().addRow(run("A=3", "90", "1.9"));
    EXPECT_EQ(model.rowCount(), 3);
    // Column 10 holds 100, 150 and 90, so the descending order is A=2, A=1, A=3. Row 2, deleted
    // next, is therefore A=1.
    journal.sort(10, core::SortOrder::Descending);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("A=2"));
    journal.selectRow(2);
    journal.deleteSelectedRow();
    EXPECT_EQ(model.rowCount(), 2);
    // An edit made through the model must reach the journal's own data: model row 1 is journal row
    // 2, with the same column index.
    EXPECT_TRUE(model.setData(model.index(1, 6), QStringLiteral("Дх5")));
    EXPECT_EQ(journal.row(2)[6], "Дх5");
    journal.clear();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), QString());
    EXPECT_EQ(model.headerData(14, Qt::Horizontal).toString(), QStringLiteral("ФВ"));
}

TEST_F(JournalFixture, BestRowIsBoldRedAndItsSummaryInTheStatusBar)
{
    JournalWindow window(workbench);
    JournalModel& model = window.model();
    // ФВ 3.456 and 2.1, profits 100 and 150: t = 2, both qualify, the row with 150 is marked.
    model.journal().addRow(run("A=1", "100", "3.456"));
    model.journal().addRow(run("A=2", "150", "2.1"));
    EXPECT_EQ(model.journal().bestRow(), 2);
    const QModelIndex best = model.index(1, 3);
    EXPECT_TRUE(best.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(best.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // Other rows return no font at all rather than a plain one, which leaves the view's own font
    // in force.
    EXPECT_FALSE(model.index(0, 3).data(Qt::FontRole).isValid());
    EXPECT_EQ(window.statusText(), QStringLiteral("ЧП: 150$, МИДД: 50$, ДПФ: 1.5, ФВ: 2.1 >> A=2"));
    // With ФВ 3.456 and 1.9 only the first qualifies.
    window.clearLog();
    model.journal().addRow(run("A=1", "100", "3.456"));
    model.journal().addRow(run("A=2", "150", "1.9"));
    // Row 2 has the higher profit, 150 against 100, and still loses: profit ranks only the rows
    // that qualify by ФВ.
    EXPECT_EQ(model.journal().bestRow(), 1);
    EXPECT_TRUE(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(JournalFixture, SortByTheCurrentColumnKeepsTheBestRowAndSelection)
{
    JournalWindow window(workbench);
    JournalModel& model = window.model();
    // All three runs share the same ФВ, so profit alone decides which is best: A=2 with 300.
    model.journal().addRow(run("A=1", "100", "3"));
    model.journal().addRow(run("A=2", "300", "3"));
    model.journal().addRow(run("A=3", "200", "3"));
    ASSERT_EQ(model.journal().bestRow(), 2);
    // The current cell does two jobs here: its column selects the sort key and its row is the
    // selection that must follow its run.
    window.grid().setCurrentIndex(model.index(0, 10)); // row A=1, column "ПРИБЫЛЬ, $"
    window.sortByCurrentColumn(false);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("A=2"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("A=3"));
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("A=1"));
    // The mark belongs to the run and not to the position: A=2 moved from row 2 to row 1 and the
    // best row number moved with it.
    EXPECT_EQ(model.journal().bestRow(), 1);
    EXPECT_TRUE(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(window.grid().currentIndex().row(), 2); // the selected row A=1 went to the end
    // No cell is chosen again, so this also relies on the first sort having left column 10
    // current.
    window.sortByCurrentColumn(true);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("A=1"));
}

TEST_F(JournalFixture, DeleteRemovesTheSelectedRowAndTheLastOneIsEmptied)
{
    JournalWindow window(workbench);
    JournalModel& model = window.model();
    model.journal().addRow(run("A=1", "100", "3"));
    model.journal().addRow(run("A=2", "300", "3"));
    // deleteRecord works on the grid's current row; the column plays no part. Model row 1 is A=2,
    // the best run so far.
    window.grid().setCurrentIndex(model.index(1, 2));
    window.deleteRecord();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("A=1"));
    // With the best run gone, the mark and the summary pass to the run that is left.
    EXPECT_EQ(window.statusText(), QStringLiteral("ЧП: 100$, МИДД: 50$, ДПФ: 1.5, ФВ: 3 >> A=1"));
    // Deleting the only remaining row blanks it instead of removing it, so the row count stays 1
    // while the text and the summary disappear.
    window.deleteRecord();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QString());
    EXPECT_EQ(window.statusText(), QString());
}

TEST_F(JournalFixture, CopyPutsTheTitleHeaderAndRowsOnTheClipboard)
{
    JournalWindow window(workbench);
    window.journal().addRow(run("A=1", "100", "3"));
    window.journal().addRow(run("A=2", "300", "3"));
    window.copyToClipboard();
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // title, empty, header, 2 rows, and the end after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Результаты тестирования ТС в системе ") + JournalWindow::programName());
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ПАРАМЕТРЫ\tВАЛЮТА\t")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("\t3\t")));
}

TEST_F(JournalFixture, SpreadsheetExportWritesTheWorkbookAndOpensIt)
{
    QTemporaryDir folder;
    JournalWindow window(workbench);
    window.journal().addRow(run("A=1", "100", "3"));
    window.journal().addRow(run("A=2", "300", "3"));
    RecordingOpener opener;
    window.setOpener(&opener);
    QString proposed;
    // The name is given without an extension on purpose: the export has to append .xlsx itself, as
    // the path checked below shows.
    const QString chosen = folder.filePath(QStringLiteral("журнал"));
    // Takes the place of the save dialog: it records the path the window proposes and answers with
    // the chosen one.
    window.setSavePathQuestion([&](const QString& path) {
        proposed = path;
        return chosen;
    });
    ASSERT_TRUE(window.exportToSpreadsheet());
    EXPECT_TRUE(proposed.startsWith(QDir::tempPath())) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".xlsx")));
    const std::string path = (chosen + QStringLiteral(".xlsx")).toStdString();
    ASSERT_EQ(opener.opened, std::vector<std::string> { path });
    // Reads the written file back by cell address. The sheet is laid out like the clipboard text:
    // title in row 1, header in row 3, runs from row 4. K5 is thus column 10 of the second run and
    // O5 its column 14.
    const auto cells = kestrelon::testing::xlsxCells(path);
    EXPECT_EQ(cells.at("A1"), "Результаты тестирования ТС в системе " + JournalWindow::programName().toStdString());
    EXPECT_EQ(cells.at("A3"), "ПАРАМЕТРЫ");
    EXPECT_EQ(cells.at("A4"), "A=1");
    EXPECT_EQ(cells.at("K5"), "300");
    EXPECT_EQ(cells.at("O5"), "3");
    EXPECT_EQ(cells.count("A6"), 0U);
    // The text is on the clipboard as well.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("A=2\t")));
    // Cancelled: nothing is written or opened.
    window.setSavePathQuestion([](const QString&) { return QString(); });
    // An empty path counts as a cancelled dialog: the export returns false and the opener still
    // holds only the first path.
    EXPECT_FALSE(window.exportToSpreadsheet());
    EXPECT_EQ(opener.opened.size(), 1U);
}

TEST_F(JournalFixture, StatisticsDropFromTheChartAddsARow)
{
    JournalWindow window(workbench);
    // Links the journal to the workbench's desk, through which the dealer below reaches it;
    // detach() must reset that pointer to null.
    window.attach();
    core::Chart& chart = workbench.createChart();
    chart.currency = "EUR/USD";
    chart.period = "1 день";
    // Slot 0 is a filler, because candles are numbered from 1 and the index has to equal the
    // candle number.
    std::vector<core::TCandleRec> candles(1);
    for (int i = 1; i <= 5; ++i) {
        core::TCandleRec candle;
        candle.date = *core::encodeDate(2009, 1, 5) + i;
        // The closes rise by 0.01 a candle: 1.21 at candle 1 and 1.23 at candle 3, which makes the
        // 200 pips of the deal below.
        candle.close = 1.2 + i * 0.01;
        candles.push_back(candle);
    }
    chart.setSeries(std::move(candles));
    workbench.makeCurrent(chart);
    core::Dealer dealer(chart, workbench.desk, workbench.logPrefix, workbench.loopRunning);
    dealer.clearStatistic(0);
    // Moves the chart to a candle and deals at its close. A positive lot buys and a negative one
    // sells, so 10000 followed by -10000 leaves no open position.
    auto trade = [&](int num, std::int64_t lot) {
        chart.num = num;
        dealer.positions().apply(
            core::LotChange { lot, chart.currency, chart.candle(num).close, 0, chart.candle(num).date });
    };
    trade(1, 10000);
    trade(3, -10000); // +200 pips less the spread: a winning run without a loss, ФВ 0
    // ProfitOnly down and ФВ 0: nothing is added.
    dealer.clearStatistic(1);
    EXPECT_FALSE(window.journal().hasRuns());
    // ProfitOnly up: the run becomes row 1.
    window.findChild<QAction*>(QStringLiteral("ProfitOnly"))->setChecked(false);
    // The same deal has to be made again, because the previous clearStatistic has already wiped
    // the first one.
    trade(1, 10000);
    trade(3, -10000);
    dealer.clearStatistic(1);
    ASSERT_TRUE(window.journal().hasRuns());
    EXPECT_EQ(window.model().index(0, 1).data().toString(), QStringLiteral("EUR/USD"));
    // Column 7 is the number of deals. It is 1 and not 2, so the rejected run left nothing behind
    // in the statistics.
    EXPECT_EQ(window.model().index(0, 7).data().toString(), QStringLiteral("1"));
    window.detach();
    EXPECT_EQ(workbench.desk.journal, nullptr);
}

// Buys at every tenth candle and sells five candles later, Lot times 10000: the lot changes
// the result, so every combination gives a different row.
class StepSystem final : public core::TradingSystem {
public:
    int lineCount() const override { return 10; } // a script of fewer than 4 lines is not looped
    const core::CompileError* compileError() const override { return nullptr; }
    // Copies in the state that run() decides on, so it has to come first. The pending order is
    // reset to 0, or a decision from an earlier candle would be repeated. A Lot parameter of 3
    // becomes 30000; without that parameter the previous lot stays.
    void writeVariables(const core::ScriptVariables& variables, const core::LayersArray&) override
    {
        m_num = variables.num;
        m_openLot = variables.openLot;
        m_setLot = 0;
        for (const auto& parameter : variables.parameters) {
            if (parameter.name == "Lot")
                m_lot = static_cast<std::int64_t>(parameter.value) * 10000;
        }
    }
    // Only decides; readSetLot() hands the result over. When flat at candle 10 it orders m_lot,
    // and with a position open at candle 15 it orders the exact opposite lot, which closes it. On
    // other candles the order stays 0.
    core::Result<void> run(core::Dealer&) override
    {
        if (m_openLot == 0 && m_num % 10 == 0)
            m_setLot = m_lot;
        else if (m_openLot != 0 && m_num % 10 == 5)
            m_setLot = -m_openLot;
        return {};
    }
    core::Result<bool> readTerminate() override { return false; }
    core::Result<void> readLayers(core::LayersArray&) override { return {}; }
    core::Result<double> readCandleColor() override { return -1.0; }
    core::Result<std::int64_t> readSetLot() override { return m_setLot; }

private:
    int m_num = 0;
    std::int64_t m_openLot = 0;
    std::int64_t m_setLot = 0;
    std::int64_t m_lot = 10000;
};

TEST_F(JournalFixture, OptimisationFillsTheJournalAndMarksTheBestRow)
{
    core::RunDriver driver(workbench);
    // The workbench belongs to the fixture and outlives this local driver, so the hooks are
    // cleared again at the end of the test.
    workbench.hooks.run = &driver;
    workbench.startupComplete = true;
    JournalWindow window(workbench);
    window.attach();
    // With the profit filter off, no combination is dropped and the row count equals the number of
    // runs.
    window.findChild<QAction*>(QStringLiteral("ProfitOnly"))->setChecked(false);
    core::Chart& chart = workbench.createChart();
    workbench.makeCurrent(chart);
    chart.currency = "EUR/USD";
    chart.period = chart.historyPeriod = "1 час";
    std::vector<core::TCandleRec> candles(1);
    for (int i = 1; i <= 200; ++i) {
        core::TCandleRec candle;
        // Hourly candles: the integer division gives the day and the remainder the time of day.
        // Candle 30 falls on day 1 at 6 / 24 = 0.25, which is 06:00.
        candle.date = *core::encodeDate(2021, 1, 4) + i / 24;
        candle.time = (i % 24) / 24.0;
        // The last term adds 20 pips in every second group of five candles. A buy at candle 10
        // pays 1.2010 and the sale at candle 15 gets 1.2035, 25 pips more before the spread.
        candle.close = 1.2 + 0.0001 * i + 0.002 * ((i / 5) % 2); // rises while held
        candle.open = candle.high = candle.low = candle.close;
        candle.candleColor = -1;
        candles.push_back(candle);
    }
    chart.setSeries(std::move(candles));
    chart.trading.system = std::make_unique<StepSystem>();
    core::Dealer(chart, workbench.desk, workbench.logPrefix, workbench.loopRunning).clearStatistic(0);
    core::ExternalParameterTable table;
    // Yields three runs, with Lot 1, 2 and 3, which StepSystem turns into 10000, 20000 and 30000.
    table.setParameters({ { "Lot", "", "1", "1", "1", "3", "1", "1" } });
    QSignalSpy changed(&window.model(), &JournalModel::journalChanged);
    core::ChartOptimization optimization(workbench, driver, window.journal());
    const core::OptimizationResult result = optimization.run(table);
    EXPECT_EQ(result.word, "завершена");
    // Collected only to be printed if the row count is wrong, since a failed run would leave its
    // reason in the chart's log.
    std::string log;
    for (const auto& entry : chart.log.entries())
        log += entry.shownText() + "\n";
    ASSERT_EQ(window.model().rowCount(), 3) << log;
    // At least one signal for each added row; further signals are allowed.
    EXPECT_GE(changed.count(), 3);
    EXPECT_EQ(window.model().index(0, 0).data().toString(), QStringLiteral("Lot=1"));
    EXPECT_EQ(window.model().index(2, 0).data().toString(), QStringLiteral("Lot=3"));
    // The largest lot earns the most; its row is the best.
    EXPECT_EQ(window.journal().bestRow(), 3);
    EXPECT_TRUE(window.model().index(2, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(window.statusText().endsWith(QStringLiteral(">> Lot=3"))) << window.statusText().toStdString();
    workbench.hooks = {};
}

TEST_F(JournalFixture, WindowKeysRoundTripAndToggleFollowsVisibility)
{
    JournalWindow window(workbench);
    QAction toggle;
    window.setToggleAction(&toggle);
    core::IniFile ini = core::IniFile::fromText("[StatisticLog]\nLeft=10\nTop=20\nHeight=300\nWidth=700\nVisible=1\n"
                                                "ProfitOnly=0\nAutoClearLog=1\nColWidths=100; 40; 40\n");
    window.loadState(ini);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(window.geometry(), QRect(10, 20, 700, 300)); // within the offscreen screen of 800 x 600
    EXPECT_FALSE(window.journal().profitOnly());
    EXPECT_TRUE(window.journal().autoClearLog());
    EXPECT_EQ(window.grid().horizontalHeader()->sectionSize(0), 100);
    // Widths the text does not reach keep the default, grown with the font (never below it).
    const int fourth = window.grid().horizontalHeader()->sectionSize(3);
    EXPECT_GE(fourth, 61);
    EXPECT_EQ(window.grid().verticalHeader()->defaultSectionSize(), 17);
    // Closing only hides the window. The object lives on, so checking the action afterwards can
    // show it again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(toggle.isChecked());
    toggle.setChecked(true);
    EXPECT_TRUE(window.isVisible());
    core::IniFile saved;
    window.saveState(saved);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    // The fourth width is saved as it stands on screen, although the loaded text had only three.
    EXPECT_EQ(saved.readString("StatisticLog", "ColWidths", "").rfind("100; 40; 40; " + std::to_string(fourth) + "; ", 0),
              0U);
    // The fallback values are the opposite of what is expected, so a key that was not written
    // fails the test.
    EXPECT_FALSE(saved.readBool("StatisticLog", "ProfitOnly", true));
    EXPECT_TRUE(saved.readBool("StatisticLog", "Visible", false));
}

TEST_F(JournalFixture, CellHintIsTheCurrentCellsText)
{
    JournalWindow window(workbench);
    window.resize(900, 300);
    window.show();
    window.journal().addRow(run("Period=14; Level=2; Stop=50", "100", "3"));
    // No cell has been clicked yet: adding the first run must refresh the hint of the cell that is
    // already current.
    EXPECT_EQ(window.grid().toolTip(), QStringLiteral("Period=14; Level=2; Stop=50"));
    QTableView& grid = window.grid();
    // visualRect is in viewport coordinates, so the click goes to the viewport; sent to the grid
    // itself, it would be shifted by the headers.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(window.model().index(0, 1)).center());
    EXPECT_EQ(grid.toolTip(), QStringLiteral("EUR/USD"));
}

} // namespace
} // namespace kestrelon::gui
