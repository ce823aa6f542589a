/*
 * Checks the table of finished runs: how rows are added, sorted, edited, deleted and copied out,
 * and which one is marked as best. The best row is the one with the largest positive profit among
 * rows that match row 1 in currency, period, start, deposit and lot and whose ФВ reaches a
 * threshold derived from the highest ФВ. Rows count from 1 and cells from 0, and the journal
 * always keeps at least one row, which is empty when there are no runs. Adding, deleting and
 * sorting all have to keep the selection and the best mark on the proper row, so most tests look
 * at both after an operation.
 */
#include "core/results/StatisticsJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kestrelon::core;

namespace {

// Fills the 15 cells in column order. The defaults make rows comparable with each other, so a test
// names only what it varies: profit is cell 10, ФВ is cell 14.
JournalRow run(const char* parameters, const char* profit, const char* fv, const char* deals = "4",
               const char* currency = "EUR/USD", const char* lot = "10000", const char* from = "05.01.2009 00:00:00")
{
    return JournalRow { parameters, currency, "1 час", from,  "30.01.2009 23:00:00",
                        "1000",     lot,      deals,   "2",   "120.5",
                        profit,     "12.05",  "40",    "1.7", fv };
}

TEST(StatisticsJournalTest, StartsWithOneEmptyRowAndFillsItFirst)
{
    StatisticsJournal journal;
    EXPECT_EQ(journal.rowCount(), 1);
    EXPECT_FALSE(journal.hasRuns());
    journal.addRow(run("P=1", "100", "3"));
    // The first run went into the empty row, so the count stays at 1; only the second run appends.
    EXPECT_EQ(journal.rowCount(), 1);
    EXPECT_EQ(journal.row(1)[0], "P=1");
    journal.addRow(run("P=2", "50", "2"));
    EXPECT_EQ(journal.rowCount(), 2);
    EXPECT_EQ(journal.row(2)[0], "P=2");
}

// The ФВ is a number here and not a cell's text, because the decision is taken on the unrounded
// value.
struct AcceptCase {
    const char* name;
    bool profitOnly;
    std::int64_t deals;
    double fv;
    bool kept;
};

constexpr AcceptCase kAcceptCases[] = {
    { "profit_only_positive_fv", true, 3, 0.5, true },
    { "profit_only_tiny_fv", true, 3, 0.004, true }, // its row shows "0", the run still counts
    { "profit_only_zero_fv", true, 3, 0.0, false },
    { "profit_only_negative_fv", true, 3, -1.2, false },
    { "all_runs_zero_fv", false, 3, 0.0, true },
    { "all_runs_negative_fv", false, 3, -1.2, true },
    { "no_deals_never", false, 0, 5.0, false },
};

class JournalAcceptTest : public ::testing::TestWithParam<AcceptCase> { };

// Asks for the decision alone; no row is added. A run without deals is refused even with the
// toggle off and a ФВ of 5.
TEST_P(JournalAcceptTest, KeepsOnlyRunsTheToggleAllows)
{
    StatisticsJournal journal;
    EXPECT_TRUE(journal.profitOnly()); // down at start
    journal.setProfitOnly(GetParam().profitOnly);
    EXPECT_EQ(journal.keepsRun(GetParam().deals, GetParam().fv), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Runs, JournalAcceptTest, ::testing::ValuesIn(kAcceptCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(StatisticsJournalTest, BestRowAmongQualifyingFvIsLargestProfit)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "3.456"));
    journal.addRow(run("B", "150", "2.1"));
    // m = 3.456: Round(345.6) = 346, 346 div 100 = 3, t = 2; both qualify, B has the larger profit.
    EXPECT_EQ(journal.bestRow(), 2);
    // The figures are the best row's own cells, and the text after >> is its parameters.
    EXPECT_EQ(journal.statusText(), "ЧП: 150$, МИДД: 40$, ДПФ: 1.7, ФВ: 2.1 >> B");
}

// The threshold is 2, as 3.456 gives 3 - 1; 1.9 stays below it, so row 2 loses despite its larger
// profit.
TEST(StatisticsJournalTest, BestRowBelowThresholdDoesNotQualify)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "3.456"));
    journal.addRow(run("B", "150", "1.9"));
    EXPECT_EQ(journal.bestRow(), 1);
}

// A lone losing run leaves no best row, which is reported as 0 together with an empty status text.
TEST(StatisticsJournalTest, FirstRowWinsATieAndLossesNeverWin)
{
    StatisticsJournal journal;
    journal.setProfitOnly(false);
    journal.addRow(run("A", "-5", "0.5"));
    EXPECT_EQ(journal.bestRow(), 0); // profit must be above 0
    EXPECT_EQ(journal.statusText(), "");
    journal.addRow(run("B", "80", "0.4"));
    journal.addRow(run("C", "80", "0.9"));
    // m = 0.9, t = 0 - 1 = -1: all qualify; B and C tie on 80, the first wins.
    EXPECT_EQ(journal.bestRow(), 2);
}

struct ComparableCase {
    const char* name;
    JournalRow other;
};

class JournalComparableTest : public ::testing::TestWithParam<ComparableCase> { };

// The other row has profit 900 and ФВ 9 against 10 and 1, so it would win if it were compared. It
// must not raise the threshold either: 9 would give 8, row 1 would fall short and the result would
// be 0 instead of 1.
TEST_P(JournalComparableTest, RowsUnlikeRowOneAreNeverBest)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "10", "1"));
    journal.addRow(GetParam().other);
    EXPECT_EQ(journal.bestRow(), 1);
}

// Each case changes one of the columns that must agree with row 1. Deposit and period are not
// parameters of run(), so those two rows are written out cell by cell.
INSTANTIATE_TEST_SUITE_P(
    Columns, JournalComparableTest,
    ::testing::Values(ComparableCase { "currency", run("B", "900", "9", "4", "GBP/USD") },
                      ComparableCase { "lot", run("B", "900", "9", "4", "EUR/USD", "Дх5") },
                      ComparableCase { "start", run("B", "900", "9", "4", "EUR/USD", "10000", "06.01.2009 00:00:00") },
                      ComparableCase { "deposit", JournalRow { "B", "EUR/USD", "1 час", "05.01.2009 00:00:00", "x", "5000",
                                                               "10000", "4", "2", "1", "900", "1", "1", "1", "9" } },
                      ComparableCase { "period", JournalRow { "B", "EUR/USD", "день", "05.01.2009 00:00:00", "x", "1000",
                                                              "10000", "4", "2", "1", "900", "1", "1", "1", "9" } }),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Row 2 leads with 300 until its ФВ becomes unreadable. Marking again must then pass over it and
// fall back to row 1, without an error.
TEST(StatisticsJournalTest, UnreadableFvIsNoCandidateAndNoFailure)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "2"));
    journal.addRow(run("B", "300", "2"));
    journal.setCell(2, FvColumn, "много");
    journal.markBestRow();
    EXPECT_EQ(journal.bestRow(), 1);
}

// Adding a run weighs only the new row unless it raises the threshold; the outcome must always be
// the one of weighing every row again.
TEST(StatisticsJournalTest, AddingRunsAgreesWithFullMarking)
{
    StatisticsJournal journal;
    journal.setProfitOnly(false);
    // A fixed start value gives the same kind of sequence on each run, so a disagreement can be
    // reproduced.
    std::uint32_t state = 12345;
    // The multiplication wraps at 32 bits, which is well defined for unsigned numbers. The low 8
    // bits are dropped because the low bits of such a generator repeat after short periods.
    const auto next = [&state](std::uint32_t n) {
        state = state * 1664525U + 1013904223U;
        return (state >> 8) % n;
    };
    const char* currencies[] = { "EUR/USD", "EUR/USD", "EUR/USD", "GBP/USD" };
    for (int i = 0; i < 400; ++i) {
        // The whole part runs from -100 to 599. The second part has no leading zero, so a drawn 5
        // reads as .5 and not .05.
        const std::string fv = std::to_string(static_cast<int>(next(700)) - 100) + "." + std::to_string(next(100));
        // About one profit in ten is unreadable; the others run from -500 to 1499, so losses are
        // mixed in.
        const std::string profit = next(10) == 0 ? "?" : std::to_string(static_cast<int>(next(2000)) - 500);
        const std::string name = "R" + std::to_string(i);
        journal.addRow(run(name.c_str(), profit.c_str(), fv.c_str(), "3", currencies[next(4)]));
        // Sorting midway can bring another row to place 1, and that row decides which of the
        // others are comparable from then on.
        if (i == 150)
            journal.sort(UsdProfitColumn, SortOrder::Descending);
        // The full marking is done on a copy. The original keeps the result it built up run by
        // run, so an error made early stays visible in later comparisons.
        StatisticsJournal fresh = journal;
        fresh.markBestRow();
        ASSERT_EQ(journal.bestRow(), fresh.bestRow()) << "after run " << i;
        ASSERT_EQ(journal.statusText(), fresh.statusText()) << "after run " << i;
    }
    // Guards against a loop that agreed only because no best row was ever found.
    EXPECT_NE(journal.bestRow(), 0);
}

// Row 1 is filled only while it is the journal's one empty row. A currency cell of row 1 emptied in
// the grid while other rows exist must not let a new run overwrite a stored one: it is appended.
TEST(StatisticsJournalTest, EditedRowOneNeverMakesANewRunOverwriteAStoredOne)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.addRow(run("B", "300", "1"));
    journal.setCell(1, CurrencyColumn, "");
    // Whether there are runs is judged by row 1's currency cell, so this is false although two
    // rows are stored. For that reason adding a run must not rely on it alone.
    EXPECT_FALSE(journal.hasRuns());
    journal.addRow(run("C", "200", "1"));
    ASSERT_EQ(journal.rowCount(), 3);
    EXPECT_EQ(journal.row(1)[ParametersColumn], "A");
    EXPECT_EQ(journal.row(2)[ParametersColumn], "B");
    EXPECT_EQ(journal.row(3)[ParametersColumn], "C");
    EXPECT_EQ(journal.selectedRow(), 3); // the selection sat on the previous last row and follows
}

TEST(StatisticsJournalTest, SelectionFollowsNewRowsOnlyFromTheLastRow)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "1", "1"));
    journal.addRow(run("B", "1", "1"));
    EXPECT_EQ(journal.selectedRow(), 2);
    journal.selectRow(1);
    // The selection was moved off the last row, so the new row does not pull it along.
    journal.addRow(run("C", "1", "1"));
    EXPECT_EQ(journal.selectedRow(), 1);
}

TEST(StatisticsJournalTest, SortByNumberIsStableAndCarriesSelectionAndBest)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.addRow(run("B", "300", "1"));
    journal.addRow(run("C", "100", "1"));
    journal.addRow(run("D", "200", "1"));
    EXPECT_EQ(journal.bestRow(), 2);
    journal.selectRow(4);
    journal.sort(UsdProfitColumn, SortOrder::Descending);
    EXPECT_EQ(journal.row(1)[0], "B");
    EXPECT_EQ(journal.row(2)[0], "D");
    EXPECT_EQ(journal.row(3)[0], "A"); // equal profits keep their order
    EXPECT_EQ(journal.row(4)[0], "C");
    EXPECT_EQ(journal.bestRow(), 1);
    // The selected run D moved from row 4 to row 2, and the selection went with it; the best mark
    // followed B in the same way.
    EXPECT_EQ(journal.selectedRow(), 2);
    journal.sort(UsdProfitColumn, SortOrder::Ascending);
    EXPECT_EQ(journal.row(1)[0], "A");
    EXPECT_EQ(journal.row(2)[0], "C");
    EXPECT_EQ(journal.row(4)[0], "B");
}

TEST(StatisticsJournalTest, SortNumbersNotTexts)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "9", "1"));
    journal.addRow(run("B", "10", "1"));
    journal.sort(UsdProfitColumn, SortOrder::Ascending);
    EXPECT_EQ(journal.row(1)[0], "A"); // 9 < 10, though "10" < "9" as text
    journal.sort(ParametersColumn, SortOrder::Descending);
    EXPECT_EQ(journal.row(1)[0], "B");
}

// An unreadable cell equals whatever it is compared with, while 20000 and 10000 still differ. Such
// equality does not carry over from one pair to the next, so the expected order depends on which
// rows the sort compares; another sorting algorithm could give another result.
TEST(StatisticsJournalTest, UnreadableLotsKeepTheirOrder)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "1", "1", "4", "EUR/USD", "Дх5"));
    journal.addRow(run("B", "1", "1", "4", "EUR/USD", "20000"));
    journal.addRow(run("C", "1", "1", "4", "EUR/USD", "10000"));
    journal.sort(LotColumn, SortOrder::Ascending);
    EXPECT_EQ(journal.row(1)[0], "A"); // "Дх5" equals both neighbours
    EXPECT_EQ(journal.row(2)[0], "C");
    EXPECT_EQ(journal.row(3)[0], "B");
}

// A and C share a day but not an hour. If the time counted, C with 05:00 would come before A in
// descending order.
TEST(StatisticsJournalTest, SortDatesByDayOnly)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "1", "1", "4", "EUR/USD", "10000", "10.02.2009 00:00:00"));
    journal.addRow(run("B", "1", "1", "4", "EUR/USD", "10000", "09.03.2008 23:00:00"));
    journal.addRow(run("C", "1", "1", "4", "EUR/USD", "10000", "10.02.2009 05:00:00"));
    journal.sort(FromColumn, SortOrder::Descending);
    EXPECT_EQ(journal.row(1)[0], "A");
    EXPECT_EQ(journal.row(2)[0], "C"); // same day as A: equal, order kept
    EXPECT_EQ(journal.row(3)[0], "B"); // 2008 sorts after 2009 descending, though "09" < "10" as text
}

// The last remaining row is emptied instead of removed, which keeps the journal at one row or
// more.
TEST(StatisticsJournalTest, DeletingTheOnlyRowEmptiesIt)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.deleteSelectedRow();
    EXPECT_EQ(journal.rowCount(), 1);
    EXPECT_FALSE(journal.hasRuns());
    EXPECT_EQ(journal.statusText(), "");
}

// The deleted row was the best one. C moves up into row 2, where the selection stays, and wins the
// new marking with 200 against 100.
TEST(StatisticsJournalTest, DeletingARowRemarksBest)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.addRow(run("B", "300", "1"));
    journal.addRow(run("C", "200", "1"));
    journal.selectRow(2);
    journal.deleteSelectedRow();
    EXPECT_EQ(journal.rowCount(), 2);
    EXPECT_EQ(journal.row(2)[0], "C");
    EXPECT_EQ(journal.bestRow(), 2);
    EXPECT_EQ(journal.selectedRow(), 2);
}

TEST(StatisticsJournalTest, ClearLeavesOneEmptyRow)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.addRow(run("B", "300", "1"));
    journal.clear();
    EXPECT_EQ(journal.rowCount(), 1);
    EXPECT_FALSE(journal.hasRuns());
    EXPECT_EQ(journal.statusText(), "");
    EXPECT_EQ(journal.bestRow(), 0);
    // The row left by clearing is filled by the next run, just as in a new journal.
    journal.addRow(run("C", "100", "1"));
    EXPECT_EQ(journal.rowCount(), 1);
}

TEST(StatisticsJournalTest, ClipboardTextHasTitleBlankHeaderAndRows)
{
    StatisticsJournal journal;
    journal.addRow(run("A", "100", "1"));
    journal.addRow(run("B", "300", "2"));
    const std::string text = journal.clipboardText("kestrelon");
    const std::string header = "ПАРАМЕТРЫ\tВАЛЮТА\tМАСШТАБ\tПЕРИОД С\tПЕРИОД ПО\tДЕПОЗИТ\tЛОТ\tСДЕЛОК\tПЕРЕВЕС\t"
                               "ПРИБЫЛЬ, п.\tПРИБЫЛЬ, $\tПРИБЫЛЬ, %\tМИДД, $\tДПФ\tФВ\t\r\n";
    const std::string first
        = "A\tEUR/USD\t1 час\t05.01.2009 00:00:00\t30.01.2009 23:00:00\t1000\t10000\t4\t2\t120.5\t100\t"
          "12.05\t40\t1.7\t1\t\r\n";
    // Each cell is followed by a tab, the last one too, so a line ends in a tab, carriage return
    // and line feed.
    const std::string expectedStart = "Результаты тестирования ТС в системе kestrelon\r\n\r\n" + header + first;
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    std::size_t lines = 0;
    // Moves on by 2, the length of the line end, so each one is counted once.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 5U); // title, empty line, header, two rows
    EXPECT_EQ(text.substr(text.size() - 4), "2\t\r\n");
}

TEST(JournalColumnWidthsTest, WritesAndReadsBack)
{
    EXPECT_EQ(columnWidthsText(kDefaultJournalWidths), "152; 52; 58; 61; 70; 59; 30; 52; 56; 74; 73; 76; 54; 33; 25");
    std::array<int, kJournalColumns> widths = kDefaultJournalWidths;
    widths[0] = 300;
    widths[14] = 41;
    EXPECT_EQ(parseColumnWidths(columnWidthsText(widths)), widths);
}

TEST(JournalColumnWidthsTest, ShortOrBrokenTextsKeepDefaults)
{
    // A broken entry still takes up its position: abc leaves width 1 at its default of 52, and 90
    // goes to width 2. Positions after the end of the text keep their defaults.
    const auto widths = parseColumnWidths("200; abc; 90");
    EXPECT_EQ(widths[0], 200);
    EXPECT_EQ(widths[1], 52);
    EXPECT_EQ(widths[2], 90);
    EXPECT_EQ(widths[3], 61);
    // Spaces after the semicolons are optional, and values beyond the fifteenth are ignored.
    const auto many = parseColumnWidths("1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17");
    EXPECT_EQ(many[14], 15);
    EXPECT_EQ(parseColumnWidths(""), kDefaultJournalWidths);
}

} // namespace

namespace {

// The change listener hears every operation once, however many steps it takes inside.
TEST(StatisticsJournalListener, HearsEachOperationOnce)
{
    // A caller that redraws on each notice would otherwise do so twice for adding or deleting,
    // which also mark the best row.
    kestrelon::core::StatisticsJournal journal;
    int changes = 0;
    journal.setChangeListener([&] { ++changes; });
    kestrelon::core::JournalRow row;
    row[1] = "EUR/USD";
    row[10] = "100";
    row[14] = "2";
    journal.addRow(row); // adds and marks the best row
    EXPECT_EQ(changes, 1);
    journal.addRow(row);
    // The selection already sits on row 2, having followed the second run.
    journal.selectRow(2); // no change
    EXPECT_EQ(changes, 2);
    journal.deleteSelectedRow(); // removes and marks the best row
    EXPECT_EQ(changes, 3);
    journal.deleteSelectedRow(); // the only row: cleared
    EXPECT_EQ(changes, 4);
    journal.sort(0, kestrelon::core::SortOrder::Ascending);
    journal.setCell(1, 0, "x");
    journal.clear();
    // Sorting, editing a cell and clearing add one each to the 4 so far.
    EXPECT_EQ(changes, 7);
}

} // namespace
