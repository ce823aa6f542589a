#pragma once
// The external-parameter table of a trading system: named numbers the program writes into the
// script before every run, with the ranges an optimisation searches.
//
// The table is a grid of 8 text columns with one header row (row 0); every further row is one
// parameter. It always holds at least one parameter row (possibly unnamed). Cells are the texts the
// user typed; numbers use "." as decimal separator and are converted where they are used, so a cell
// that is no number is kept as it is (the script then sees 0 for a working value, an optimisation
// stops with a conversion error).
//
// Every operation that changes the table returns whether it changed something, so the owner can
// mark its trading system modified. Selection and dialogs belong to the window: operations take the
// selected row and return the row to select; renaming hands back the two questions to ask.

#include "core/common/Result.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

enum class ParameterColumn : int {
    Name = 0,        // "имя": the script variable's name
    Description = 1, // "описание"
    Working = 2,     // "рабочее": the value the script sees
    Test = 3,        // "тест": "0" = takes no part in an optimisation
    Min = 4,         // "мин"
    Max = 5,         // "макс"
    Step = 6,        // "шаг"
    TestValue = 7,   // "тестовое": where the next optimisation starts
};
inline constexpr int kParameterColumns = 8;

using ParameterRow = std::array<std::string, kParameterColumns>;

// The header captions in column order.
const ParameterRow& parameterHeaderCaptions();
// Column widths of the grid (name 100, description 212; the rest as the grid's default).
inline constexpr int kParameterNameWidth = 100;
inline constexpr int kParameterDescriptionWidth = 212;

// A text the window asks for with an input box; an answer given with OK is passed back.
struct InputQuestion {
    std::string title;
    std::string prompt;
    std::string initialText;
};

class ExternalParameterTable {
public:
    ExternalParameterTable(); // the header and one empty parameter row

    // Rows including the header (row 0); parameterCount() = rowCount() - 1 >= 1.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int parameterCount() const { return rowCount() - 1; }
    const ParameterRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    const std::string& cell(int row, ParameterColumn column) const;
    void setCell(int row, ParameterColumn column, std::string text);
    const ParameterRow& header() const { return m_rows.front(); }

    // Replaces the parameter rows (the header is set back to its captions); an empty list gives one
    // empty parameter row.
    void setParameters(std::vector<ParameterRow> rows);

    // The parameter takes part in an optimisation: its "тест" cell is not "0".
    bool takesPart(int row) const;

    // Completion (the table lost the focus, and after "+"): an empty name becomes "Opt" + row
    // number, each of the cells 2..7 that is empty after trimming becomes "0".
    bool complete();

    // "+": appends a row and completes the table; returns the new row, which the window selects
    // and then renames with renameQuestions / rename.
    int addRow();
    // "-": deletes the row, the rows below move up; nothing on a table with one parameter row or
    // for the header. Returns the row to select, none when nothing changed.
    std::optional<int> deleteRow(int selected);
    // "R": the name question, then the description question.
    std::array<InputQuestion, 2> renameQuestions(int row) const;
    // Stores the answers given with OK (none = cancelled).
    bool rename(int row, const std::optional<std::string>& name, const std::optional<std::string>& description);
    // Move up / move down: swap whole rows and return the row to select; none when the row is the
    // first (or last) parameter row or the header.
    std::optional<int> moveUp(int selected);
    std::optional<int> moveDown(int selected);
    // "C": every taking-part parameter whose test value differs from its minimum starts from it.
    bool resetTestValues();

    // Exchange of "рабочее" and "тестовое" (the header's captions included when row is 0).
    void exchangeWorkingAndTestValue(int row);

    // The working values the script sees: every named row with its "рабочее" cell as a number, 0
    // when that cell is no number.
    struct WorkingValue {
        std::string name;
        double value = 0.0;
    };
    std::vector<WorkingValue> workingValues() const;

    // The journal's parameter column: name + "=" + "рабочее" for every row, joined by "; "; while
    // an optimisation runs only the rows that take part.
    std::string journalText(bool optimising) const;

    // The list the debug monitor draws at its top right: for rows 1..count, the row's name
    // (showDescriptions false) or description, " = " and its "рабочее" cell; while optimising the
    // rows that take no part are left out, though they count towards count.
    std::vector<std::string> monitorLines(bool showDescriptions, int count, bool optimising) const;

    bool operator==(const ExternalParameterTable&) const = default;

private:
    bool isParameterRow(int row) const { return row >= 1 && row < rowCount(); }
    std::vector<ParameterRow> m_rows;
};

// A ForeignParams line's value: the cells 2..7 joined by ", ", then " // " and the description.
std::string formatParameterLine(const ParameterRow& row);
// Reads a ForeignParams line into a row named name. Lines the program did not write complete are
// read as far as they go: missing values become "0", a missing " //" leaves the description empty.
ParameterRow parseParameterLine(std::string_view name, std::string_view value);

// The text a sum of the search is written back as: up to 15 significant digits, "." as separator,
// so 0.1 + 0.2 gives "0.3"; the text reads back as the number it shows.
std::string formatParameterNumber(double value);
// A cell read as a number for the search; the error names the parameter and the cell.
Result<double> parameterNumber(const ExternalParameterTable& table, int row, ParameterColumn column);

} // namespace kestrelon::core
