/*
 * Checks the table of a trading system's external parameters, from editing its rows to turning its
 * cells into text and numbers. Row 0 of the table is the header and parameters start at row 1,
 * which the editing tests rely on when they pass and receive row indexes. Cells stay text
 * throughout; numbers are read from them only on request. The later tests cover the one-line text
 * form of a parameter and the number format that lets stepped values survive being written to a
 * cell and read back.
 */
#include "core/script/ExternalParameters.h"

#include "core/common/NumberFormat.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using Column = ParameterColumn;

// Takes the cells in column order but leaves out the description, which is always empty here. The
// defaults of "0" make a row complete and keep it out of the optimisation.
ParameterRow row(std::string name, std::string working, std::string test = "0", std::string min = "0",
                 std::string max = "0", std::string step = "0", std::string testValue = "0")
{
    return { std::move(name),    "",
             std::move(working), std::move(test),
             std::move(min),     std::move(max),
             std::move(step),    std::move(testValue) };
}

ExternalParameterTable threeRows()
{
    ExternalParameterTable table;
    table.setParameters({ row("A", "1"), row("B", "2"), row("C", "3") });
    return table;
}

// Starts at 1 to skip the header, which rowCount includes.
std::vector<std::string> names(const ExternalParameterTable& table)
{
    std::vector<std::string> result;
    for (int r = 1; r < table.rowCount(); ++r)
        result.push_back(table.cell(r, Column::Name));
    return result;
}

TEST(ParameterTable, StartsWithTheHeaderAndOneEmptyRow)
{
    ExternalParameterTable table;
    // The two rows are the header and one parameter row. Setting an empty list below still leaves
    // that one row, so the table is never without a parameter.
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.header(), (ParameterRow { "имя", "описание", "рабочее", "тест", "мин", "макс", "шаг", "тестовое" }));
    table.setParameters({});
    EXPECT_EQ(table.parameterCount(), 1);
}

TEST(ParameterTable, CompletionNamesEmptyRowsAndFillsBlankCellsWithZero)
{
    ExternalParameterTable table;
    // A space and a tab count as blank just as an empty cell does. The missing name is built from
    // the row number, giving Opt1, while an empty description stays empty. The result tells
    // whether anything was filled in, hence false the second time.
    table.setParameters({ row("", " "), ParameterRow { "X", "описание", "5", "", "1", "\t", "", "2" } });
    EXPECT_TRUE(table.complete());
    EXPECT_EQ(table.row(1), (ParameterRow { "Opt1", "", "0", "0", "0", "0", "0", "0" }));
    EXPECT_EQ(table.row(2), (ParameterRow { "X", "описание", "5", "0", "1", "0", "0", "2" }));
    EXPECT_FALSE(table.complete());
}

TEST(ParameterTable, AddAppendsACompletedRowAndRenameAsksNameThenDescription)
{
    ExternalParameterTable table = threeRows();
    // The returned index is that of the new row: after three parameters it is 4, which also gives
    // the name Opt4.
    const int added = table.addRow();
    EXPECT_EQ(added, 4);
    EXPECT_EQ(table.cell(4, Column::Name), "Opt4");
    EXPECT_EQ(table.cell(4, Column::TestValue), "0");
    const auto questions = table.renameQuestions(added);
    EXPECT_EQ(questions[0].title, "Переименование параметра ТС");
    EXPECT_EQ(questions[0].prompt, "Имя параметра:");
    EXPECT_EQ(questions[0].initialText, "Opt4");
    EXPECT_EQ(questions[1].prompt, "Описание параметра:");
    // The name answered with OK, the description cancelled.
    EXPECT_TRUE(table.rename(added, std::string("Period"), std::nullopt));
    EXPECT_EQ(table.cell(4, Column::Name), "Period");
    EXPECT_EQ(table.cell(4, Column::Description), "");
    // With both questions cancelled nothing is renamed, and the result says so.
    EXPECT_FALSE(table.rename(added, std::nullopt, std::nullopt));
}

TEST(ParameterTable, DeleteMovesRowsUpButKeepsTheLastParameterRow)
{
    ExternalParameterTable table = threeRows();
    // The result is the row to select next. Deleting row 2 of three returns 2, where C has moved
    // up; nullopt means the deletion was refused.
    EXPECT_EQ(table.deleteRow(2), 2);
    EXPECT_EQ(names(table), (std::vector<std::string> { "A", "C" }));
    EXPECT_EQ(table.deleteRow(2), 1);            // the last row: the selection moves up
    EXPECT_EQ(table.deleteRow(0), std::nullopt); // the header
    EXPECT_EQ(table.deleteRow(1), std::nullopt); // a single parameter row
    EXPECT_EQ(names(table), (std::vector<std::string> { "A" }));
}

TEST(ParameterTable, MovesSwapWholeRowsAndStopAtTheEnds)
{
    ExternalParameterTable table = threeRows();
    // The description marks row B, so the check below shows that all its cells move and not just
    // the name.
    table.setCell(2, Column::Description, "второй");
    // Refused moves return nullopt: the first parameter may not pass the header, the header itself
    // does not move, and the last row has nothing below it. A move that succeeds returns the row's
    // new index.
    EXPECT_EQ(table.moveUp(1), std::nullopt);
    EXPECT_EQ(table.moveUp(0), std::nullopt);
    EXPECT_EQ(table.moveDown(3), std::nullopt);
    EXPECT_EQ(table.moveUp(2), 1);
    EXPECT_EQ(table.row(1), (ParameterRow { "B", "второй", "2", "0", "0", "0", "0", "0" }));
    EXPECT_EQ(table.moveDown(1), 2);
    EXPECT_EQ(names(table), (std::vector<std::string> { "A", "B", "C" }));
    EXPECT_EQ(table.header(), parameterHeaderCaptions());
}

TEST(ParameterTable, ResetSetsTestValuesOfTakingPartRowsToTheirMinimum)
{
    ExternalParameterTable table;
    // Only a row with "1" in the test column surely takes part: A goes from 5 to its minimum 2,
    // while B has "0" there and keeps 5. The second reset finds nothing to change and returns
    // false.
    table.setParameters({ row("A", "1", "1", "2", "9", "1", "5"), row("B", "1", "0", "2", "9", "1", "5"),
                          row("C", "1", "x", "3", "9", "1", "3") });
    EXPECT_TRUE(table.resetTestValues());
    EXPECT_EQ(table.cell(1, Column::TestValue), "2");
    EXPECT_EQ(table.cell(2, Column::TestValue), "5"); // takes no part
    EXPECT_EQ(table.cell(3, Column::TestValue), "3");
    EXPECT_FALSE(table.resetTestValues());
}

TEST(ParameterTable, WorkingValuesAndTheJournalText)
{
    ExternalParameterTable table;
    table.setParameters({ row("A", "1.5", "1"), row("B", "abc"), row("C", "-2", "1") });
    // There is one value per row, in row order, even for a cell that is no number, so positions
    // still match the table's rows.
    const auto values = table.workingValues();
    ASSERT_EQ(values.size(), 3U);
    EXPECT_EQ(values[0].value, 1.5);
    EXPECT_EQ(values[1].value, 0.0); // no number: the script sees 0
    EXPECT_EQ(values[2].value, -2.0);
    // The journal text quotes the cells as typed, so B shows abc and not the 0 the script sees.
    // With true, only rows that take part are listed.
    EXPECT_EQ(table.journalText(false), "A=1.5; B=abc; C=-2");
    EXPECT_EQ(table.journalText(true), "A=1.5; C=-2");
}

TEST(ParameterTable, MonitorListCountsLeftOutRows)
{
    ExternalParameterTable table;
    table.setParameters({ row("A", "1", "1"), row("B", "2"), row("C", "3", "1"), row("D", "4", "1") });
    table.setCell(1, Column::Description, "первый");
    EXPECT_EQ(table.monitorLines(false, 3, false), (std::vector<std::string> { "A = 1", "B = 2", "C = 3" }));
    // The limit counts table rows before the filter is applied. Rows 1 to 3 are looked at, B is
    // dropped for taking no part, and D is not brought in to fill the gap.
    EXPECT_EQ(table.monitorLines(false, 3, true), (std::vector<std::string> { "A = 1", "C = 3" }));
    EXPECT_EQ(table.monitorLines(true, 1, false), (std::vector<std::string> { "первый = 1" }));
    EXPECT_TRUE(table.monitorLines(false, 0, false).empty());
}

// The value is the text that follows a parameter's name: working, test, minimum, maximum, step and
// test value, separated by commas, then the description after two slashes.
struct LineCase {
    const char* name;
    const char* value;
    ParameterRow expected;
};
// The first pair of slashes starts the description, and later pairs belong to it. Missing numbers
// become 0, and the sixth keeps everything left, commas included. One blank after a comma is
// dropped but no more: "3,  4" gives "3" and " 4".
const LineCase kLineCases[] = {
    { "complete", "5, 1, 1, 10, 1, 3 // Период средней", { "P", "Период средней", "5", "1", "1", "10", "1", "3" } },
    { "empty_description", "0.5, 0, 0.1, 0.9, 0.2, 0.1 // ", { "P", "", "0.5", "0", "0.1", "0.9", "0.2", "0.1" } },
    { "description_with_slashes", "1, 0, 0, 0, 0, 0 // a // b", { "P", "a // b", "1", "0", "0", "0", "0", "0" } },
    { "no_description", "7, 1, 2", { "P", "", "7", "1", "2", "0", "0", "0" } },
    { "working_only", "42", { "P", "", "42", "0", "0", "0", "0", "0" } },
    { "test_value_keeps_the_rest", "1, 1, 1, 5, 1, 2, 9 // d", { "P", "d", "1", "1", "1", "5", "1", "2, 9" } },
    // Written by hand without blanks: the digits after the commas stay (they were cut and saved back
    // as empty cells).
    { "comma_without_space", "1,2,3,4,5,6 // d", { "P", "d", "1", "2", "3", "4", "5", "6" } },
    { "mixed_blanks", "1,2, 3,  4,5, 6", { "P", "", "1", "2", "3", " 4", "5", "6" } },
};
class ParameterLineTest : public ::testing::TestWithParam<LineCase> { };
TEST_P(ParameterLineTest, ReadsAsTheProgramAlwaysRead)
{
    EXPECT_EQ(parseParameterLine("P", GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Lines, ParameterLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ParameterLine, WrittenLinesReadBackIdentically)
{
    // The comma in the description must not be taken for a separator, since the numbers end at the
    // slashes.
    const ParameterRow written { "MAPeriod", "Период, средней", "5", "1", "1", "10", "1", "3" };
    EXPECT_EQ(formatParameterLine(written), "5, 1, 1, 10, 1, 3 // Период, средней");
    EXPECT_EQ(parseParameterLine("MAPeriod", formatParameterLine(written)), written);
}

TEST(ParameterNumber, SumsReadBackAsTheNumberTheyShow)
{
    // In binary floating point 0.1 + 0.2 is 0.30000000000000004; the format rounds that noise
    // away.
    EXPECT_EQ(formatParameterNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatParameterNumber(3.0), "3");
    EXPECT_EQ(formatParameterNumber(-0.5 + 0.25), "-0.25");
    // Stepping 0 .. 0.3 by 0.1 reaches 0.3 itself: each sum is read back from its cell.
    double value = 0.0;
    int steps = 0;
    // Plain addition would reach 0.30000000000000004 after three steps, exceed 0.3 and end the
    // loop with 3. Going through the text gives exactly 0.3, which passes the condition once more
    // and makes it 4.
    while (value <= 0.3) {
        value = *parseReal(formatParameterNumber(value + 0.1));
        ++steps;
    }
    EXPECT_EQ(steps, 4); // 0.1, 0.2, 0.3, 0.4
    // What must be stable is the text, not the double: a value such as 1/3 may lose digits on the
    // first writing, but writing it again must change nothing.
    for (double sample : { 1.0 / 3.0, 1e-7, 123456.789, 1e20, -42.125 }) {
        const std::string text = formatParameterNumber(sample);
        const double back = *parseReal(text);
        EXPECT_EQ(formatParameterNumber(back), text) << text;
    }
}

TEST(ParameterNumber, CellThatIsNoNumberNamesParameterAndColumn)
{
    ExternalParameterTable table;
    table.setParameters({ row("Level", "1", "1", "abc") });
    // The message has to lead the user to the cell, so it must contain the offending text, the
    // parameter's name and the column caption.
    const auto value = parameterNumber(table, 1, Column::Min);
    ASSERT_FALSE(value.ok());
    EXPECT_NE(value.error().message.find("\"abc\""), std::string::npos);
    EXPECT_NE(value.error().message.find("Level"), std::string::npos);
    EXPECT_NE(value.error().message.find("мин"), std::string::npos);
}

} // namespace
} // namespace kestrelon::core
