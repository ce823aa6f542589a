#include "core/results/ReportSheet.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace kestrelon::core;

namespace {

// rumus2_short_report.xls is rumus2_short_report.fods converted by LibreOffice (soffice --headless
// --convert-to xls): a title, an empty row, the header in row 3, then an opening deposit message,
// two EUR/USD positions (the second reopened with a swap note), a GBP/USD row in between and a
// withdrawal. Texts are string cells, lots, prices and amounts number cells.
const std::string kFixture = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/results/fixtures/rumus2_short_report.xls";

TEST(ReportSheetTest, ReadsFirstWorksheetTextsAndValues)
{
    const auto sheet = readXlsFirstSheet(kFixture);
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(sheet->rowCount(), 10);
    EXPECT_EQ(sheet->text(1, 1), "Краткий отчет по счету 123456");
    EXPECT_EQ(sheet->text(3, 1), "Дата");
    EXPECT_EQ(sheet->text(3, 9), "Примечание");
    EXPECT_EQ(sheet->text(4, 5), "Сообщение");
    EXPECT_EQ(sheet->value(4, 8), 1000.0);
    EXPECT_EQ(sheet->text(5, 1), "05.01.2009 11:00");
    EXPECT_EQ(sheet->text(5, 2), "EUR/USD");
    EXPECT_EQ(sheet->value(5, 3), 10000.0);
    EXPECT_EQ(sheet->value(6, 3), -10000.0);
    EXPECT_DOUBLE_EQ(*sheet->value(5, 4), 1.35);
    EXPECT_EQ(sheet->text(8, 9), "Swap Open at Rate 1.3528");
    EXPECT_EQ(sheet->value(10, 6), -500.0);
    EXPECT_EQ(sheet->text(11, 5), ""); // below the last row
}

TEST(ReportSheetTest, CellsOutsideAreEmpty)
{
    const auto sheet = readXlsFirstSheet(kFixture);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(0, 1), "");
    EXPECT_EQ(sheet->text(4, 40), "");
    EXPECT_FALSE(sheet->value(2, 1).has_value());
    EXPECT_FALSE(sheet->value(5, 2).has_value()); // a text that is no number
}

TEST(ReportSheetTest, NumberStoredAsTextReadsAsValue)
{
    ReportSheet sheet;
    sheet.setCell(2, 3, { "-20000", std::nullopt });
    EXPECT_EQ(sheet.value(2, 3), -20000.0);
    EXPECT_EQ(sheet.rowCount(), 2);
}

TEST(ReportSheetTest, FileThatIsNoWorkbookIsAnError)
{
    const auto path
        = std::filesystem::temp_directory_path() / ("kestrelon-not-a-workbook-" + std::to_string(::getpid()) + ".xls");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("Дата;Инструмент\n", file);
    std::fclose(file);
    const auto sheet = readXlsFirstSheet(path.string());
    ASSERT_FALSE(sheet);
    EXPECT_NE(sheet.error().message.find(path.string()), std::string::npos);
    std::filesystem::remove(path);
    EXPECT_FALSE(readXlsFirstSheet("/nonexistent/report.xls"));
}

} // namespace

namespace {

TEST(ReportSheetTest, IsolatedWorkHandsBackItsBytes)
{
    const auto answer = runIsolated([] { return std::string("S\0x", 3); });
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer.value(), std::string("S\0x", 3));
}

// A reader that dies (freexl reading past its buffers ends the same way) is an error value, and the
// program goes on.
TEST(ReportSheetTest, IsolatedWorkThatCrashesIsAnError)
{
    const auto crashed = runIsolated([]() -> std::string { std::abort(); });
    ASSERT_FALSE(crashed);
    EXPECT_NE(crashed.error().message.find("аварийно"), std::string::npos) << crashed.error().message;
}

TEST(ReportSheetTest, IsolatedWorkThatHangsIsStopped)
{
    const auto hung = runIsolated(
        []() -> std::string {
            ::sleep(30);
            return "late";
        },
        200);
    ASSERT_FALSE(hung);
    EXPECT_NE(hung.error().message.find("не закончилось"), std::string::npos) << hung.error().message;
}

// A damaged workbook the fuzzer found (freexl over-reads a string buffer on it): an error or a sheet,
// never a crash of the program.
TEST(ReportSheetTest, DamagedWorkbookDoesNotTakeTheProgramDown)
{
    const std::string damaged
        = std::string(KESTRELON_SOURCE_DIR) + "/fuzz/corpus/BrokerReport/crash_freexl_iconv_overread.xls";
    ASSERT_TRUE(std::filesystem::exists(damaged));
    const auto sheet = readXlsFirstSheet(damaged);
    if (!sheet) {
        EXPECT_NE(sheet.error().message.find(damaged), std::string::npos);
    }
}

} // namespace
