#pragma once
// The statistics journal: one row per dropped run (the statistics drop and every combination of an
// optimisation), 15 text columns, the best row among comparable runs with its summary, sorting by
// any column, deleting, clearing and the tab-separated export text.
//
// Rows are numbered from 1 as in the grid. There is always at least one data row: at start and
// after clearing, row 1 exists and is empty, and the first run added fills it. Every cell is text;
// cells read as numbers (ФВ, profit, the sort keys) that do not convert are never an error: a row
// whose ФВ or profit does not read is not a candidate for the best row, and an unreadable sort pair
// counts as equal.
//
// The journal is the sink of ClearStatistic(1). Whether a run is kept (it has deals, and its ФВ is
// above 0 while ProfitOnly is down) is decided on the run's own values before the row is made, by
// keepsRun: the row's texts are rounded to two decimals, so a ФВ of 0.004 would read as "0".

#include "core/common/OleDate.h"
#include "core/trading/TradingEvents.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

inline constexpr int kJournalColumns = 15;

inline constexpr std::array<std::string_view, kJournalColumns> kJournalHeaders {
    "ПАРАМЕТРЫ", "ВАЛЮТА",      "МАСШТАБ",    "ПЕРИОД С",   "ПЕРИОД ПО", "ДЕПОЗИТ", "ЛОТ", "СДЕЛОК",
    "ПЕРЕВЕС",   "ПРИБЫЛЬ, п.", "ПРИБЫЛЬ, $", "ПРИБЫЛЬ, %", "МИДД, $",   "ДПФ",     "ФВ",
};

inline constexpr std::array<int, kJournalColumns> kDefaultJournalWidths {
    152, 52, 58, 61, 70, 59, 30, 52, 56, 74, 73, 76, 54, 33, 25,
};

// Column numbers the journal's rules name.
enum JournalColumn : int {
    ParametersColumn = 0,
    CurrencyColumn = 1,
    PeriodColumn = 2,
    FromColumn = 3,
    ToColumn = 4,
    DepositColumn = 5,
    LotColumn = 6,
    DealsColumn = 7,
    UsdProfitColumn = 10,
    UsdMiddColumn = 12,
    DpfColumn = 13,
    FvColumn = 14,
};

enum class SortOrder { Ascending, Descending };

class StatisticsJournal final : public StatisticJournalSink {
public:
    StatisticsJournal();

    // The "ProfitOnly" toggle, down at start; "AutoClearLog", up at start.
    bool profitOnly() const override { return m_profitOnly; }
    void setProfitOnly(bool down) { m_profitOnly = down; }
    bool autoClearLog() const { return m_autoClearLog; }
    void setAutoClearLog(bool down) { m_autoClearLog = down; }

    // AddJournalRow step 1: whether a run with these measures becomes a row.
    bool keepsRun(std::int64_t tradeCount, double fv) const { return tradeCount > 0 && (!m_profitOnly || fv > 0.0); }

    void appendRun(const JournalRow& row) override { addRow(row); }
    // AddJournalRow steps 3 to 6 for a kept run: fill the empty row 1 or append, let the selection
    // follow, mark the best row.
    void addRow(const JournalRow& row);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const JournalRow& row(int number) const { return m_rows[static_cast<std::size_t>(number - 1)]; }
    // A cell edited in the grid (row 1..rowCount, column 0..14; others are ignored).
    void setCell(int number, int column, std::string text);
    // Whether the journal holds a run: the currency cell of row 1 is not empty.
    bool hasRuns() const { return !m_rows.front()[CurrencyColumn].empty(); }

    int selectedRow() const { return m_selectedRow; }
    void selectRow(int number);

    int bestRow() const { return m_bestRow; }
    const std::string& statusText() const { return m_statusText; }
    // MarkBestRow: recomputes the best row and the status text.
    void markBestRow();

    // LogSort on a column; dates of columns 3 and 4 are read with dateFormat's short date.
    void sort(int column, SortOrder order, const DateTimeFormat& dateFormat = {});
    // DeleteRecordClick: removes the selected row; the only row is emptied instead.
    void deleteSelectedRow();
    // ClearLogClick: one empty row, no status text.
    void clear();

    // PasteTo's text: the title line with the program's name, an empty line, then the header and
    // every row, each cell followed by a tab, each line ending in CR LF.
    std::string clipboardText(std::string_view programName) const;

    // Told once after every operation that changed the rows, the best row or the status text,
    // whoever ran it (the drop, an optimisation, the window); the journal window follows the
    // journal through it. Selecting a row is no change.
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

private:
    class ChangeNotice; // marks an operation; the outermost one tells the listener at its end
    // ФВ and net profit of a row as numbers (none when the cell does not read), kept beside the rows
    // so that adding a run costs the same whatever the journal's length.
    struct RowMeasures {
        std::optional<double> fv;
        std::optional<double> profit;
    };
    static RowMeasures measuresOf(const JournalRow& row);
    bool countsForLargest(int number) const;
    bool qualifies(int number) const;
    void setBestRow(int number);

    std::vector<JournalRow> m_rows;
    std::vector<RowMeasures> m_measures; // one per row
    double m_largestFv = 0.0;            // m of the last MarkBestRow
    std::int64_t m_threshold = -1;       // t of the last MarkBestRow
    double m_bestProfit = 0.0;
    bool m_choiceCurrent = true; // false after a sort or an edit: the next add weighs all rows
    int m_selectedRow = 1;
    int m_bestRow = 0;
    std::string m_statusText;
    bool m_profitOnly = true;
    bool m_autoClearLog = false;
    std::function<void()> m_changeListener;
    int m_changeDepth = 0;
};

// The header row as a JournalRow.
JournalRow journalHeaderRow();

// Key "ColWidths": the 15 widths joined by "; ".
std::string columnWidthsText(const std::array<int, kJournalColumns>& widths);
// Reads at most 15 widths; a missing or unreadable piece keeps the default width of its column.
std::array<int, kJournalColumns> parseColumnWidths(std::string_view text);

} // namespace kestrelon::core
