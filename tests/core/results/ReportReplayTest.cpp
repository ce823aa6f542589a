/*
 * Replays a trading report, read from an .xls fixture or built in memory, through a real Dealer
 * and Chart, and checks the resulting account, statistics, position marks and log. Each test
 * builds its own Desk, whose callbacks take the run driver's place and append a letter to one
 * string, so the order of the steps can be compared as text. The replay goes to the first candle,
 * then clears everything, then walks the rows, and refreshes the monitor only if it completes. A
 * failure comes back as an outcome with a row number and is also the last log line; row 0 means
 * that no data row is to blame.
 */
#include "core/results/ReportReplay.h"

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/results/StatisticsJournal.h"
#include "core/trading/TradeLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

const std::string kFixture = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/results/fixtures/rumus2_short_report.xls";

// A chart on which the report is replayed, with the run driver's parts the replay calls.
struct Desk {
    // The callbacks capture this and the dealer is built on references to the neighbouring fields,
    // so a Desk has to stay where it was constructed.
    Desk()
    {
        chart.currency = "EUR/USD";
        chart.period = "1 час";
        // Index 0 is a filler because the used candles count from 1; those three get 39818, 39819
        // and 39820 as their first value.
        std::vector<TCandleRec> candles(4);
        for (int i = 1; i <= 3; ++i)
            candles[static_cast<std::size_t>(i)] = { 39817.0 + i, 0, 1.3, 1.31, 1.29, 1.3, 10, -1 };
        chart.setSeries(std::move(candles));
        chart.num = 1;
        // Differs from the deposits in the reports, so a test can tell whether the replay took the
        // deposit from the report or left this one alone.
        desk.startAccount = "5000";
        // Empties the log as well, so lines written before the replay do not survive, and an error
        // line must come after this call to be seen.
        actions.goToFirst = [this] {
            calls += "F";
            dealer.clearStatistic(0);
            chart.log.clear();
        };
        actions.clearAll = [this] {
            calls += "C";
            dealer.clearStatistic(0);
            chart.log.clear();
        };
        actions.refreshMonitor = [this] { calls += "M"; };
    }

    std::vector<std::string> lines() const { return chart.log.shownLines(); }

    Chart chart;
    DeskState desk;
    LogPrefix prefix;
    bool loopRunning = true;
    // Declared after chart, desk, prefix and loopRunning because members are constructed in
    // declaration order and the dealer is given all four.
    Dealer dealer { chart, desk, prefix, loopRunning };
    ReportReplayActions actions;
    std::string calls;
};

// Such a cell carries no number, so a lot or price given this way can only be read by parsing its
// text, which is what the failure cases rely on.
ReportCell text(const char* value)
{
    return { value, std::nullopt };
}
// Fills both the text and the value; std::to_string writes six decimals, so 1.28 gets the text
// "1.280000".
ReportCell number(double value)
{
    return { std::to_string(value), value };
}

// Header in row 2; rows from row 3 as (moment, instrument, lot, price, operation, amount, deposit, note).
ReportSheet sheetOf(const std::vector<std::vector<ReportCell>>& rows)
{
    ReportSheet sheet;
    sheet.setCell(1, 1, text("Отчет"));
    // The heading has to be found in spite of the spaces around it, or none of the sheets built
    // here would replay.
    sheet.setCell(2, 1, text(" Дата "));
    int row = 3;
    for (const auto& cells : rows) {
        // Columns go by position, so an unused cell in the middle of a row has to be given as {}
        // to keep the later ones in place; a short row leaves its remaining columns unset.
        for (std::size_t column = 0; column < cells.size(); ++column)
            sheet.setCell(row, static_cast<int>(column) + 1, cells[column]);
        ++row;
    }
    return sheet;
}

TEST(ReportReplayTest, FixtureReplaysBothPositionsSwapAndWithdrawal)
{
    Desk desk;
    const ReportReplayOutcome outcome = replayReportFile(kFixture, desk.dealer, desk.actions);
    ASSERT_TRUE(outcome.completed) << (desk.lines().empty() ? "" : desk.lines().back());
    // The Desk starts with loopRunning true, so false here shows that the replay ended the run.
    EXPECT_FALSE(desk.loopRunning);
    EXPECT_EQ(desk.calls, "FCM");
    // The report's deposit has replaced the Desk's own 5000.
    EXPECT_EQ(desk.desk.startAccount, "1000");
    const TradeStatistics& statistics = desk.chart.trading.statistics;
    EXPECT_EQ(statistics.tradeCount, 2);
    EXPECT_EQ(statistics.advantage, 2);
    // (1.3530 - 1.3500) x 10000 = 30 pips, then (1.3600 - 1.3528 from the swap note) x 10000 = 72 pips
    EXPECT_NEAR(statistics.pipsProfit, 102.0, 1e-6);
    EXPECT_NEAR(statistics.usdProfit, 102.0, 1e-6);
    // 1000 + 30 + 72 - 500 withdrawn
    EXPECT_NEAR(desk.chart.trading.account.account, 602.0, 1e-6);
    EXPECT_NEAR(desk.chart.trading.account.removal, 500.0, 1e-6);

    const auto lines = desk.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "> Стартовый депозит: 1000$");
    // The percentage is the profit over the starting deposit, 102 / 1000 = 10.2%; the withdrawal
    // lowers the final deposit to 602 but not the profit.
    EXPECT_EQ(lines.back(),
              "> Итоговый депозит: 602$\r\nСтатистика за период с 05.01.2009 10:00 по 07.01.2009 09:00:\r\n"
              "Всего сделок: 2, перевес: 2\r\nЧистая прибыль: 102п. 102$ 10.2%\r\nМИДД: 0$ ДПФ: 0 ПФ: 0");
    bool withdrawalLogged = false;
    bool swapReasonLogged = false;
    for (const auto& line : lines) {
        withdrawalLogged |= line.find("СНЯТЬ СО СЧЕТА: 500$") != std::string::npos;
        swapReasonLogged |= line.find("Swap Open at Rate 1.3528") != std::string::npos;
    }
    EXPECT_TRUE(withdrawalLogged);
    EXPECT_TRUE(swapReasonLogged);
    // The GBP/USD row between them was never replayed: both segments and the withdrawal only.
    const auto& marks = desk.chart.positionMarks();
    ASSERT_EQ(marks.size(), 3U);
    EXPECT_DOUBLE_EQ(marks[0].openPrice, 1.35);
    EXPECT_DOUBLE_EQ(marks[1].openPrice, 1.3528);
    // Both positions close on candle 1, the value the Desk gave chart.num, although the report's
    // moments span several days: marks follow the chart's current candle.
    EXPECT_EQ(marks[0].closeCandle, 1);
    EXPECT_EQ(marks[1].closeCandle, 1);
    // A withdrawal leaves a mark of its own, with the amount as negative dollars.
    EXPECT_EQ(marks[2].dollars, -500.0);
}

TEST(ReportReplayTest, ProgressFollowsTheRowsUpToTheSheetsEnd)
{
    Desk desk;
    std::vector<std::pair<int, int>> steps;
    desk.actions.progress = [&](int row, int rows) { steps.emplace_back(row, rows); };
    ASSERT_TRUE(replayReportFile(kFixture, desk.dealer, desk.actions).completed);
    ASSERT_FALSE(steps.empty());
    // Starts at 1 because each step is compared with the one before it: rows must be reported one
    // by one, with no gap and no repeat.
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].first, steps[i - 1].first + 1);
    // The last reported row may lie at most one past the total that is reported with it.
    EXPECT_LE(steps.back().first, steps.back().second + 1);
}

TEST(ReportReplayTest, PositionLineCarriesTheReportMoment)
{
    Desk desk;
    const auto sheet = sheetOf({
        { text("12.03.2009 14:45"), text("eur/usd"), number(20000), number(1.28), text("Открыли позицию"), {}, {}, number(3000) },
        { text("13.03.2009 09:05"), text("eur/usd"), number(-20000), number(1.27), text("Закрыть позицию") },
    });
    ASSERT_TRUE(replayReport(sheet, desk.dealer, desk.actions).completed);
    EXPECT_EQ(desk.desk.startAccount, "3000"); // the first row is no message: it is replayed too
    EXPECT_EQ(desk.chart.trading.statistics.tradeCount, 1);
    // (1.27 - 1.28) x 10000 = -100 pips; with a lot of 20000 a pip is worth 2$, so the account
    // goes from 3000 to 2800.
    EXPECT_NEAR(desk.chart.trading.statistics.pipsProfit, -100.0, 1e-6);
    EXPECT_NEAR(desk.chart.trading.account.account, 2800.0, 1e-6);
    const auto& position = desk.chart.trading.position;
    EXPECT_EQ(position.openLot, 0);
    bool pairUpperCased = false;
    for (const auto& line : desk.lines())
        pairUpperCased |= line.find("EUR/USD") != std::string::npos;
    EXPECT_TRUE(pairUpperCased);
}

// The opening is for another pair than the chart's and is skipped, so the closing row finds no
// position. That is no failure: the replay completes without a deal, and the period still ends at
// the moment of the last row.
TEST(ReportReplayTest, CloseWithoutOpeningReplaysNothing)
{
    Desk desk;
    const auto sheet = sheetOf({
        { text("12.03.2009 14:45"), text("GBP/USD"), number(10000), number(1.4), text("Открыли позицию"), {}, {}, number(1000) },
        { text("13.03.2009 09:05"), text("EUR/USD"), number(-10000), number(1.27), text("Закрыть позицию") },
    });
    const auto outcome = replayReport(sheet, desk.dealer, desk.actions);
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(desk.chart.trading.statistics.tradeCount, 0);
    EXPECT_TRUE(desk.chart.positionMarks().empty());
    EXPECT_EQ(outcome.periodEnd, "13.03.2009 09:05");
}

// One cell that makes row 8 unreadable; column counts from 1, and expectedReason need only occur
// somewhere in the logged line.
struct FailureCase {
    const char* name;
    ReportCell brokenCell;
    int column;
    int expectedRow;
    const char* expectedReason;
};

class ReportReplayFailureTest : public ::testing::TestWithParam<FailureCase> { };

// Row 3 opens, row 4 closes (a deal of +50 pips), row 5 withdraws; row 7 opens and row 8 closes the
// second deal, with the broken cell put into row 8.
TEST_P(ReportReplayFailureTest, StopsWithRowAndKeepsWhatWasReplayed)
{
    Desk desk;
    auto sheet = sheetOf({
        { text("12.03.2009 14:45"), text("EUR/USD"), number(10000), number(1.28), text("Открыли позицию"), {}, {}, number(1000) },
        { text("12.03.2009 16:00"), text("EUR/USD"), number(-10000), number(1.285), text("Закрыть позицию") },
        { text("12.03.2009 17:00"), {}, {}, {}, text("Сообщение"), number(-100) },
        { text("12.03.2009 18:00"), text("USD/JPY"), number(10000), number(98.5), text("Открыли позицию") },
        { text("13.03.2009 10:00"), text("EUR/USD"), number(10000), number(1.29), text("Открыли позицию") },
        { text("13.03.2009 11:00"), text("EUR/USD"), number(-10000), number(1.30), text("Закрыть позицию") },
    });
    // Replaces a valid cell, except for column 9: the row has five cells, so the swap note is
    // added to it.
    sheet.setCell(8, GetParam().column, GetParam().brokenCell);
    const auto outcome = replayReport(sheet, desk.dealer, desk.actions);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedRow, GetParam().expectedRow);
    const std::string last = desk.lines().back();
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the prefix.
    EXPECT_EQ(last.rfind("> Ошибка при обработке строки " + std::to_string(GetParam().expectedRow) + ": ", 0), 0U) << last;
    EXPECT_NE(last.find(GetParam().expectedReason), std::string::npos) << last;
    // The first deal and the withdrawal stay; the second position was opened before row 8 failed.
    EXPECT_EQ(desk.chart.trading.statistics.tradeCount, 1);
    // The first deal earns (1.285 - 1.28) x 10000 = 50 pips, worth 50$ at a lot of 10000; nothing
    // is rolled back when row 8 fails.
    EXPECT_NEAR(desk.chart.trading.account.account, 1000.0 + 50.0 - 100.0, 1e-6);
    EXPECT_EQ(desk.calls, "FC"); // no monitor refresh after a failure
}

// A date needs a time beside it, and a price with a decimal comma is not a number. GoogleTest
// accepts only letters, digits and underscores in the generated names, which limits what the name
// field may hold.
INSTANTIATE_TEST_SUITE_P(
    Cells, ReportReplayFailureTest,
    ::testing::Values(FailureCase { "unreadable_date", text("32.13.2009 11:00"), 1, 8,
                                    "\"32.13.2009 11:00\" не является датой" },
                      FailureCase { "missing_time", text("13.03.2009"), 1, 8, "не является датой" },
                      FailureCase { "lot_not_number", text("много"), 3, 8, "\"много\" не является числом (лот" },
                      FailureCase { "price_not_number", text("1,30"), 4, 8, "\"1,30\" не является числом (цена" },
                      FailureCase { "swap_note_not_number", text("Swap Open at Rate abc"), 9, 8, "\"abc\"" }),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(ReportReplayTest, MissingHeaderIsReportedAsRowZero)
{
    Desk desk;
    ReportSheet sheet;
    sheet.setCell(1, 1, text("Отчет"));
    sheet.setCell(101, 1, text("Дата")); // beyond the rows searched
    const auto outcome = replayReport(sheet, desk.dealer, desk.actions);
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedRow, 0);
    EXPECT_EQ(desk.lines().back().rfind("> Ошибка при обработке строки 0: ", 0), 0U);
    // Without a header the starting deposit keeps its old value.
    EXPECT_EQ(desk.desk.startAccount, "5000");
}

TEST(ReportReplayTest, UnreadableFileIsReportedAsRowZero)
{
    Desk desk;
    const auto outcome = replayReportFile("/nonexistent/report.xls", desk.dealer, desk.actions);
    EXPECT_FALSE(outcome.completed);
    // Going to the first candle happens before the file is read, clearing everything only after
    // it, so an unreadable file leaves just the first letter.
    EXPECT_EQ(desk.calls, "F");
    EXPECT_EQ(desk.lines().back().rfind("> Ошибка при обработке строки 0: ", 0), 0U);
}

// The first row carries 2500 both as amount and as deposit. It sets the starting account and must
// not be added again, which would give 5000; the later 300 is an ordinary payment, so 2500 + 300 =
// 2800. The payment total includes the starting deposit.
TEST(ReportReplayTest, DepositMessageRowIsNotPaidTwice)
{
    Desk desk;
    const auto sheet = sheetOf({
        { text("12.03.2009 10:00"), {}, {}, {}, text("Сообщение"), number(2500), {}, number(2500) },
        { text("12.03.2009 11:00"), {}, {}, {}, text("Сообщение"), number(300) },
    });
    ASSERT_TRUE(replayReport(sheet, desk.dealer, desk.actions).completed);
    EXPECT_EQ(desk.desk.startAccount, "2500");
    EXPECT_NEAR(desk.chart.trading.account.account, 2800.0, 1e-6);
    EXPECT_NEAR(desk.chart.trading.account.payment, 2800.0, 1e-6);
}

} // namespace

namespace {

TEST(ReportReplayTest, ReplayedRunDropsIntoTheJournal)
{
    Desk desk;
    StatisticsJournal journal;
    journal.setProfitOnly(false); // no drawdown in the fixture: ФВ stays 0
    desk.desk.journal = &journal;
    ASSERT_TRUE(replayReportFile(kFixture, desk.dealer, desk.actions).completed);
    // The finished run is handed over here, with argument 1, while the Desk's callbacks pass 0.
    desk.dealer.clearStatistic(1);
    ASSERT_TRUE(journal.hasRuns());
    const JournalRow& row = journal.row(1);
    EXPECT_EQ(row[CurrencyColumn], "EUR/USD");
    EXPECT_EQ(row[DepositColumn], "1000");
    EXPECT_EQ(row[DealsColumn], "2");
    EXPECT_EQ(row[UsdProfitColumn], "102");
    EXPECT_EQ(journal.bestRow(), 1);
    // substr counts bytes, not characters: the two Cyrillic letters take two bytes each, so the
    // eight visible characters make 10.
    EXPECT_EQ(journal.statusText().substr(0, 10), "ЧП: 102$");
}

} // namespace
