/*
 * Keeps each run as a row of texts and, at the same index in a second vector, the two numbers the
 * best-row choice needs, so both vectors must change together. Row 1 is the yardstick: a run
 * competes only if it matches row 1 in a few columns, and the winner has the highest positive
 * profit among runs whose ФВ is near the largest. Adding a row can update the choice from cached
 * values; a sort or an edit marks them stale, and the next add weighs all rows again. Changing
 * operations hold a notice that calls the listener when the outermost one ends.
 */
#include "core/results/StatisticsJournal.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kestrelon::core {

namespace {

// ToColumn is not in the list, so runs that share a start but end on different dates still
// compete.
constexpr int kComparableColumns[] = { CurrencyColumn, PeriodColumn, FromColumn, DepositColumn, LotColumn };

// Cells are compared as text, not as numbers: lots written "0.1" and "0.10" make two runs
// incomparable.
bool comparable(const JournalRow& row, const JournalRow& first)
{
    for (int column : kComparableColumns) {
        if (row[static_cast<std::size_t>(column)] != first[static_cast<std::size_t>(column)])
            return false;
    }
    return true;
}

std::optional<double> numberIn(const JournalRow& row, int column)
{
    return parseReal(row[static_cast<std::size_t>(column)]);
}

// The sort key of one cell: a text, or a number that may be unreadable.
struct SortKey {
    // A view into the row's own cell, valid only while that row is neither changed nor moved; sort
    // moves the rows after its last comparison.
    std::string_view text;
    std::optional<double> number;
};

SortKey sortKey(const JournalRow& row, int column, const DateTimeFormat& dates)
{
    const std::string_view cell = row[static_cast<std::size_t>(column)];
    if (column <= PeriodColumn)
        return { cell, std::nullopt };
    // Only the part before the first space is read, so two runs on the same day with different
    // times tie. Without a space, find gives npos and the whole cell is taken.
    if (column <= ToColumn)
        return { cell, dates.parseDate(cell.substr(0, cell.find(' '))) };
    return { cell, parseReal(cell) };
}

// -1, 0 or 1; a pair with an unreadable value counts as equal.
int compareKeys(const SortKey& a, const SortKey& b, int column)
{
    if (column <= PeriodColumn)
        return a.text < b.text ? -1 : (b.text < a.text ? 1 : 0);
    // The tie makes the relation intransitive: 3 equals "x" and "x" equals 1, yet 3 is above 1.
    // std::sort and std::stable_sort need a strict weak ordering, so they cannot take over this
    // comparison.
    if (!a.number || !b.number)
        return 0;
    return *a.number < *b.number ? -1 : (*b.number < *a.number ? 1 : 0);
}

} // namespace

JournalRow journalHeaderRow()
{
    JournalRow header;
    for (std::size_t i = 0; i < kJournalHeaders.size(); ++i)
        header[i] = std::string(kJournalHeaders[i]);
    return header;
}

// Counts nested operations: addRow raises the depth to 1, the markBestRow inside it to 2, and only
// the return to 0 calls the listener. Because the call is made in a destructor, it also covers
// early returns, and the listener must not throw.
class StatisticsJournal::ChangeNotice {
public:
    explicit ChangeNotice(StatisticsJournal& journal) : m_journal(journal) { ++m_journal.m_changeDepth; }
    ~ChangeNotice()
    {
        // The depth is back at 0 before the listener runs, so a listener that changes the journal
        // sets off another notice.
        if (--m_journal.m_changeDepth == 0 && m_journal.m_changeListener)
            m_journal.m_changeListener();
    }
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;

private:
    StatisticsJournal& m_journal;
};

StatisticsJournal::StatisticsJournal() : m_rows(1), m_measures(1) { }

StatisticsJournal::RowMeasures StatisticsJournal::measuresOf(const JournalRow& row)
{
    return { numberIn(row, FvColumn), numberIn(row, UsdProfitColumn) };
}

// A row whose ФВ counts for the largest one: comparable with row 1, ФВ readable.
bool StatisticsJournal::countsForLargest(int number) const
{
    return m_measures[static_cast<std::size_t>(number - 1)].fv && comparable(row(number), m_rows.front());
}

// A row that can be the best one: it counts for the largest ФВ and its profit reads too.
bool StatisticsJournal::qualifies(int number) const
{
    return countsForLargest(number) && m_measures[static_cast<std::size_t>(number - 1)].profit;
}

void StatisticsJournal::addRow(const JournalRow& row)
{
    const ChangeNotice notice(*this);
    // The empty row 1 is used while it is the only row. The grid's own rule (a row 1 without a
    // currency is filled, but the last row is the target) would overwrite a stored run once the
    // user has emptied that cell with more rows below, so such a journal grows instead.
    const bool appended = hasRuns() || rowCount() > 1;
    if (appended) {
        m_rows.push_back(row);
        m_measures.push_back(measuresOf(row));
    } else {
        m_rows.front() = row;
        m_measures.front() = measuresOf(row);
    }
    const int target = rowCount();
    // The selection follows only if it stood on the previous last row; a row selected higher up
    // stays selected. When row 1 was filled in place, target - 1 is 0 and nothing moves.
    if (m_selectedRow == target - 1)
        m_selectedRow = target;
    // Filling row 1 sets a new yardstick, and after a sort or an edit the cached threshold and
    // profit may not fit the rows, so both cases need the full pass.
    if (!appended || !m_choiceCurrent) {
        markBestRow();
        return;
    }
    // MarkBestRow over the grown journal: the earlier rows keep their standing unless the new row
    // raises the threshold t, so only then is every row weighed again.
    if (!countsForLargest(target))
        return;
    const RowMeasures& measures = m_measures.back();
    // With a largest ФВ of 3 the threshold is 2. A new 3.75 gives 375 div 100 - 1 = 2, so no
    // earlier row drops out; 4.5 gives 3, and rows below 3 lose their standing, perhaps the best
    // one too.
    if (*measures.fv > m_largestFv) {
        const std::int64_t threshold = roundUp(*measures.fv * 100.0) / 100 - 1;
        if (threshold != m_threshold) {
            markBestRow();
            return;
        }
        m_largestFv = *measures.fv;
    }
    // The strict comparison leaves a tie with the earlier row, as the full pass does.
    if (measures.profit && *measures.fv >= static_cast<double>(m_threshold) && *measures.profit > m_bestProfit)
        setBestRow(target);
}

void StatisticsJournal::setCell(int number, int column, std::string text)
{
    const ChangeNotice notice(*this);
    if (number < 1 || number > rowCount() || column < 0 || column >= kJournalColumns)
        return;
    m_rows[static_cast<std::size_t>(number - 1)][static_cast<std::size_t>(column)] = std::move(text);
    m_measures[static_cast<std::size_t>(number - 1)] = measuresOf(m_rows[static_cast<std::size_t>(number - 1)]);
    // The best row and its status text stay as they are until markBestRow runs again, at the
    // latest with the next addRow.
    m_choiceCurrent = false;
}

void StatisticsJournal::selectRow(int number)
{
    if (number >= 1 && number <= rowCount())
        m_selectedRow = number;
}

void StatisticsJournal::markBestRow()
{
    const ChangeNotice notice(*this);
    m_bestRow = 0;
    m_bestProfit = 0.0;
    m_statusText.clear();
    m_largestFv = 0.0;
    m_choiceCurrent = true;
    // The threshold depends on the largest ФВ of all comparable rows, so it takes a complete pass
    // before any row can be judged. A negative ФВ never lowers the maximum below 0, which puts the
    // lowest threshold at -1.
    for (int number = 1; number <= rowCount(); ++number) {
        if (countsForLargest(number))
            m_largestFv = std::max(m_largestFv, *m_measures[static_cast<std::size_t>(number - 1)].fv);
    }
    // t = (Round(m * 100) div 100) - 1, Round upward: m = 3.456 gives 346 div 100 - 1 = 2.
    m_threshold = roundUp(m_largestFv * 100.0) / 100 - 1;
    int best = 0;
    double bestProfit = 0.0;
    for (int number = 1; number <= rowCount(); ++number) {
        if (!qualifies(number))
            continue;
        const RowMeasures& measures = m_measures[static_cast<std::size_t>(number - 1)];
        // With a threshold of 2, a run with ФВ 2.1 and profit 500 beats one with ФВ 3.456 and
        // profit 300. As bestProfit starts at 0, a journal without a profitable candidate has no
        // best row and bestRow() stays 0.
        if (*measures.fv >= static_cast<double>(m_threshold) && *measures.profit > bestProfit) {
            bestProfit = *measures.profit;
            best = number;
        }
    }
    if (best != 0)
        setBestRow(best);
}

void StatisticsJournal::setBestRow(int number)
{
    m_bestRow = number;
    // The profit is dereferenced unchecked: callers must pass a row whose profit has been found
    // readable.
    m_bestProfit = *m_measures[static_cast<std::size_t>(number - 1)].profit;
    const JournalRow& best = row(number);
    m_statusText = "ЧП: " + best[UsdProfitColumn] + "$, МИДД: " + best[UsdMiddColumn] + "$, ДПФ: " + best[DpfColumn]
                   + ", ФВ: " + best[FvColumn] + " >> " + best[ParametersColumn];
}

void StatisticsJournal::sort(int column, SortOrder order, const DateTimeFormat& dateFormat)
{
    const ChangeNotice notice(*this);
    if (column < 0 || column >= kJournalColumns)
        return;
    // Keys are read once and travel with their rows; the passes are the stable bubble sort.
    std::vector<std::size_t> rowOrder(m_rows.size());
    std::vector<SortKey> keys;
    keys.reserve(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        rowOrder[i] = i;
        keys.push_back(sortKey(m_rows[i], column, dateFormat));
    }
    int selected = m_selectedRow;
    int best = m_bestRow;
    bool swapped = true;
    // Each swap removes one strictly inverted pair, so the loop ends even with unreadable keys.
    // Rows never pass such a key: 3, "x", 1 stays in that order when ascending.
    while (swapped) {
        swapped = false;
        for (std::size_t j = 0; j + 1 < keys.size(); ++j) {
            const int relation = compareKeys(keys[j + 1], keys[j], column);
            const bool swap = order == SortOrder::Ascending ? relation < 0 : relation > 0;
            if (!swap)
                continue;
            std::swap(keys[j], keys[j + 1]);
            std::swap(rowOrder[j], rowOrder[j + 1]);
            // Index j is row j + 1 in the journal's numbering. The selection and the best mark
            // move with their runs; a best row of 0 matches neither number.
            const int upper = static_cast<int>(j) + 1;
            const int lower = upper + 1;
            for (int* tracked : { &selected, &best }) {
                if (*tracked == upper)
                    *tracked = lower;
                else if (*tracked == lower)
                    *tracked = upper;
            }
            swapped = true;
        }
    }
    std::vector<JournalRow> sorted;
    std::vector<RowMeasures> sortedMeasures;
    sorted.reserve(m_rows.size());
    sortedMeasures.reserve(m_rows.size());
    // rowOrder holds the old index for each new position, each index once, so no row is moved from
    // twice.
    for (std::size_t index : rowOrder) {
        sorted.push_back(std::move(m_rows[index]));
        sortedMeasures.push_back(m_measures[index]);
    }
    m_rows = std::move(sorted);
    m_measures = std::move(sortedMeasures);
    m_choiceCurrent = false; // row 1 may be another run now
    m_selectedRow = selected;
    m_bestRow = best;
}

void StatisticsJournal::deleteSelectedRow()
{
    const ChangeNotice notice(*this);
    if (rowCount() == 1) {
        clear();
        return;
    }
    // The selected number stays and now means the row that followed; it steps back only when the
    // last row was deleted. Removing row 1 changes the yardstick, hence the full pass below.
    m_rows.erase(m_rows.begin() + (m_selectedRow - 1));
    m_measures.erase(m_measures.begin() + (m_selectedRow - 1));
    if (m_selectedRow > rowCount())
        m_selectedRow = rowCount();
    markBestRow();
}

// The cached threshold and profit keep their old values here: the next addRow finds a single row
// without a run, fills it and recomputes them through markBestRow.
void StatisticsJournal::clear()
{
    const ChangeNotice notice(*this);
    m_rows.assign(1, JournalRow {});
    m_measures.assign(1, RowMeasures {});
    m_selectedRow = 1;
    m_bestRow = 0;
    m_statusText.clear();
}

std::string StatisticsJournal::clipboardText(std::string_view programName) const
{
    std::string text = "Результаты тестирования ТС в системе " + std::string(programName) + "\r\n\r\n";
    const auto appendLine = [&text](const JournalRow& row) {
        for (const std::string& cell : row) {
            text += cell;
            text += '\t';
        }
        text += "\r\n";
    };
    appendLine(journalHeaderRow());
    for (const JournalRow& row : m_rows)
        appendLine(row);
    return text;
}

std::string columnWidthsText(const std::array<int, kJournalColumns>& widths)
{
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            text += "; ";
        text += std::to_string(widths[i]);
    }
    return text;
}

std::array<int, kJournalColumns> parseColumnWidths(std::string_view text)
{
    // Starting from the defaults lets a bad piece simply be skipped while its column still
    // advances: "100;x;30" gives 100, the default 52, then 30 and defaults for the rest. Widths
    // outside 1 to 99999 count as bad.
    std::array<int, kJournalColumns> widths = kDefaultJournalWidths;
    std::size_t column = 0;
    while (column < widths.size() && !text.empty()) {
        const std::size_t separator = text.find(';');
        const std::string_view piece = text.substr(0, separator);
        if (const auto width = parseInteger(piece); width && *width > 0 && *width < 100000)
            widths[column] = static_cast<int>(*width);
        ++column;
        if (separator == std::string_view::npos)
            break;
        text.remove_prefix(separator + 1);
    }
    return widths;
}

} // namespace kestrelon::core
