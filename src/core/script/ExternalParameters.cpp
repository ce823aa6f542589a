/*
 * Holds the parameter grid as text and derives numbers, journal text, monitor lines and file lines
 * from it on demand. Editing methods work on whole rows or cells and keep the header at index 0
 * with at least one row below it. Text becomes a number in two places that treat bad input
 * differently: workingValues puts 0 in its place, parameterNumber returns an error.
 * formatParameterLine and parseParameterLine are the two directions of the file form and must
 * change together.
 */
#include "core/script/ExternalParameters.h"

#include "core/common/NumberFormat.h"

#include <utility>

namespace kestrelon::core {

namespace {

constexpr std::string_view kRenameTitle = "Переименование параметра ТС";
constexpr std::string_view kNamePrompt = "Имя параметра:";
constexpr std::string_view kDescriptionPrompt = "Описание параметра:";

std::size_t at(int index)
{
    // A negative index turns into a huge one, so the vector's at() throws instead of reading
    // before the first row.
    return static_cast<std::size_t>(index);
}
std::size_t at(ParameterColumn column)
{
    return static_cast<std::size_t>(column);
}

ParameterRow emptyRow()
{
    return ParameterRow {};
}

} // namespace

const ParameterRow& parameterHeaderCaptions()
{
    static const ParameterRow captions { "имя", "описание", "рабочее", "тест", "мин", "макс", "шаг", "тестовое" };
    return captions;
}

ExternalParameterTable::ExternalParameterTable() : m_rows { parameterHeaderCaptions(), emptyRow() } { }

const std::string& ExternalParameterTable::cell(int row, ParameterColumn column) const
{
    return m_rows.at(at(row))[at(column)];
}

void ExternalParameterTable::setCell(int row, ParameterColumn column, std::string text)
{
    // Row 0 is accepted too, so a caller can overwrite a caption; a row outside the table throws.
    m_rows.at(at(row))[at(column)] = std::move(text);
}

void ExternalParameterTable::setParameters(std::vector<ParameterRow> rows)
{
    m_rows.clear();
    m_rows.push_back(parameterHeaderCaptions());
    for (auto& row : rows)
        m_rows.push_back(std::move(row));
    // Size 1 means only the header is there; the blank row keeps parameterCount() at 1 or more.
    if (m_rows.size() == 1)
        m_rows.push_back(emptyRow());
}

bool ExternalParameterTable::takesPart(int row) const
{
    // The text is compared exactly: "0.0", " 0" or an empty cell counts as taking part until it is
    // changed to "0".
    return isParameterRow(row) && cell(row, ParameterColumn::Test) != "0";
}

bool ExternalParameterTable::complete()
{
    bool changed = false;
    for (int row = 1; row < rowCount(); ++row) {
        auto& cells = m_rows[at(row)];
        if (cells[0].empty()) {
            cells[0] = "Opt" + std::to_string(row);
            changed = true;
        }
        // Starts at 2 so that an empty description stays empty. These cells are trimmed for the
        // test, so one holding only blanks becomes "0", whereas a name of blanks is kept.
        for (std::size_t column = 2; column < cells.size(); ++column) {
            if (trimmed(cells[column]).empty()) {
                cells[column] = "0";
                changed = true;
            }
        }
    }
    return changed;
}

int ExternalParameterTable::addRow()
{
    m_rows.push_back(emptyRow());
    // Fills gaps in the older rows as well. The new row gets "0" as its test cell, so it stays out
    // of an optimisation until the user changes that.
    complete();
    return rowCount() - 1;
}

std::optional<int> ExternalParameterTable::deleteRow(int selected)
{
    if (parameterCount() <= 1 || !isParameterRow(selected))
        return std::nullopt;
    m_rows.erase(m_rows.begin() + selected);
    // The same index now holds the row that moved up. With three parameters, deleting row 1
    // selects 1 again; deleting row 3 leaves no row 3, so 2 is selected.
    return selected < rowCount() ? selected : rowCount() - 1;
}

std::array<InputQuestion, 2> ExternalParameterTable::renameQuestions(int row) const
{
    const bool valid = isParameterRow(row);
    // For an invalid row, the header included, both questions start with empty text.
    return { InputQuestion { std::string(kRenameTitle), std::string(kNamePrompt),
                             valid ? cell(row, ParameterColumn::Name) : std::string() },
             InputQuestion { std::string(kRenameTitle), std::string(kDescriptionPrompt),
                             valid ? cell(row, ParameterColumn::Description) : std::string() } };
}

bool ExternalParameterTable::rename(int row, const std::optional<std::string>& name,
                                    const std::optional<std::string>& description)
{
    if (!isParameterRow(row))
        return false;
    bool changed = false;
    // A cancelled answer leaves the cell alone, but an empty text given with OK is stored. The
    // comparison must come before setCell, which overwrites the old text.
    if (name) {
        changed = changed || cell(row, ParameterColumn::Name) != *name;
        setCell(row, ParameterColumn::Name, *name);
    }
    if (description) {
        changed = changed || cell(row, ParameterColumn::Description) != *description;
        setCell(row, ParameterColumn::Description, *description);
    }
    return changed;
}

std::optional<int> ExternalParameterTable::moveUp(int selected)
{
    // Row 1 is refused because the swap would put the header among the parameters.
    if (!isParameterRow(selected) || selected == 1)
        return std::nullopt;
    std::swap(m_rows[at(selected)], m_rows[at(selected - 1)]);
    return selected - 1;
}

std::optional<int> ExternalParameterTable::moveDown(int selected)
{
    if (!isParameterRow(selected) || selected == rowCount() - 1)
        return std::nullopt;
    std::swap(m_rows[at(selected)], m_rows[at(selected + 1)]);
    return selected + 1;
}

bool ExternalParameterTable::resetTestValues()
{
    bool changed = false;
    for (int row = 1; row < rowCount(); ++row) {
        // Cells are compared as text, so "1" and "1.0" differ and the call reports a change.
        if (takesPart(row) && cell(row, ParameterColumn::TestValue) != cell(row, ParameterColumn::Min)) {
            setCell(row, ParameterColumn::TestValue, cell(row, ParameterColumn::Min));
            changed = true;
        }
    }
    return changed;
}

void ExternalParameterTable::exchangeWorkingAndTestValue(int row)
{
    // Not limited to parameter rows: row 0 swaps its captions, and a row outside the table throws.
    // A second call restores the cells.
    auto& cells = m_rows.at(at(row));
    std::swap(cells[at(ParameterColumn::Working)], cells[at(ParameterColumn::TestValue)]);
}

std::vector<ExternalParameterTable::WorkingValue> ExternalParameterTable::workingValues() const
{
    std::vector<WorkingValue> values;
    for (int row = 1; row < rowCount(); ++row) {
        const std::string& name = cell(row, ParameterColumn::Name);
        // Nameless rows are left out here, though journalText still lists them, as "=" and the
        // value.
        if (name.empty())
            continue;
        values.push_back({ name, parseReal(cell(row, ParameterColumn::Working)).value_or(0.0) });
    }
    return values;
}

std::string ExternalParameterTable::journalText(bool optimising) const
{
    std::string text;
    // Marks the first row written, not row 1: if row 1 takes no part, the text still begins
    // without a separator.
    bool first = true;
    for (int row = 1; row < rowCount(); ++row) {
        if (optimising && !takesPart(row))
            continue;
        if (!first)
            text += "; ";
        first = false;
        text += cell(row, ParameterColumn::Name) + "=" + cell(row, ParameterColumn::Working);
    }
    return text;
}

std::vector<std::string> ExternalParameterTable::monitorLines(bool showDescriptions, int count, bool optimising) const
{
    std::vector<std::string> lines;
    // The limit applies to row numbers, not to lines produced. With count 2 and row 1 taking no
    // part, only row 2 is listed and row 3 does not fill the gap.
    for (int row = 1; row < rowCount() && row <= count; ++row) {
        if (optimising && !takesPart(row))
            continue;
        const auto column = showDescriptions ? ParameterColumn::Description : ParameterColumn::Name;
        lines.push_back(cell(row, column) + " = " + cell(row, ParameterColumn::Working));
    }
    return lines;
}

std::string formatParameterLine(const ParameterRow& row)
{
    std::string text;
    for (std::size_t column = 2; column < row.size(); ++column) {
        if (column > 2)
            text += ", ";
        text += row[column];
    }
    return text + " // " + row[1];
}

// The value is read as the program has always read it: the text before the first " //" split at
// commas, the first character after each comma (the space) skipped, the test value being the whole
// rest after the fifth comma; the description is what follows " // ".
ParameterRow parseParameterLine(std::string_view name, std::string_view value)
{
    ParameterRow row {};
    row[0] = std::string(name);
    std::string_view numbers = value;
    // The description is cut off first, so commas in it cannot be taken for separators between
    // values.
    if (const auto mark = value.find(" //"); mark != std::string_view::npos) {
        numbers = value.substr(0, mark);
        std::string_view description = value.substr(mark + 3);
        if (!description.empty() && description.front() == ' ')
            description.remove_prefix(1);
        row[1] = std::string(description);
    }
    std::size_t column = 2;
    while (column < row.size()) {
        // The last column looks for no comma and takes the whole rest: "3, 1, 2, 5, 1, 2,5" gives
        // the test value "2,5".
        const auto comma = column + 1 < row.size() ? numbers.find(',') : std::string_view::npos;
        row[column] = std::string(numbers.substr(0, comma));
        // Advanced before the break, so the filling loop below starts at the first column not
        // read. For "3, 1" the working and test cells are set and columns 4 to 7 become "0".
        ++column;
        if (comma == std::string_view::npos)
            break;
        // The blank the program writes after each comma is skipped; a line written by hand
        // without blanks ("3,1,2,5,1,2") keeps its digits.
        numbers = numbers.substr(comma + 1);
        if (!numbers.empty() && numbers.front() == ' ')
            numbers.remove_prefix(1);
    }
    for (; column < row.size(); ++column)
        row[column] = "0";
    return row;
}

std::string formatParameterNumber(double value)
{
    return floatToStr(value);
}

Result<double> parameterNumber(const ExternalParameterTable& table, int row, ParameterColumn column)
{
    const std::string& text = table.cell(row, column);
    if (auto number = parseReal(text))
        return *number;
    // Taken from the fixed captions, not from the table's row 0, so swapped or edited header cells
    // do not alter the message.
    const std::string& caption = parameterHeaderCaptions()[static_cast<std::size_t>(column)];
    return makeError("parameters.not-a-number",
                     "\"" + text + "\" не является числом (параметр " + table.cell(row, ParameterColumn::Name) + ", \""
                         + caption + "\")",
                     table.cell(row, ParameterColumn::Name));
}

} // namespace kestrelon::core
