/*
 * Checks the export of a chart's closed positions to a .csv file and the opening of the workbook
 * that goes with it. The lines are first tested as plain strings: seven header lines, then one
 * line for each closed mark with strategy, ticker, position, dates and gain. After that the whole
 * export is run against a temporary folder, with an opener that only records what it is asked to
 * open. The last test starts the real desktop opener with a small script in place of the system's
 * command, to see which arguments arrive.
 */
#include "core/results/XpressAnalExport.h"

#include "core/common/TextEncoding.h"
#include "core/history/Chart.h"
#include "core/results/ShellOpen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace kestrelon::core;

namespace {

// Keeps the paths it is given, so a test can check both what was opened and that nothing was.
class RecordingOpener final : public ShellOpener {
public:
    bool open(const std::string& path) override
    {
        opened.push_back(path);
        return false; // the desktop refuses: the export must not care
    }
    std::vector<std::string> opened;
};

Chart chartWithDeals(const char* currency, const char* period)
{
    Chart chart;
    chart.currency = currency;
    chart.period = period;
    // Index 0 is a filler; candles 1 to 5 carry the dates, so marks on candles 1 and 3 give
    // 20090105 and 20090107.
    std::vector<TCandleRec> candles(6);
    for (int i = 1; i <= 5; ++i)
        candles[static_cast<std::size_t>(i)].date = *encodeDate(2009, 1, 4 + i); // 05.01.2009 ... 09.01.2009
    chart.setSeries(std::move(candles));
    return chart;
}

struct DealCase {
    const char* name;
    double openPrice;
    double closePrice;
    double pips;
    const char* expectedTail; // position, dates, gain
};

// A mark does not state its direction, so it is worked out from the prices and the sign of the
// pips: a price move and a result of opposite signs mean short (-1), otherwise long (1). With
// equal prices the gain is 0 and the position counts as long. The gain shows at least four
// decimals and here up to eight.
constexpr DealCase kDealCases[] = {
    // short: close below open with a profit -> -1, (1.1850 / 1.2000 - 1) x -1 = 0.0125
    { "short_winning", 1.2000, 1.1850, 150, "-1,20090105,20090107,0.0125" },
    { "long_losing", 1.2000, 1.1850, -150, "1,20090105,20090107,-0.0125" },
    // short: close above open with a loss -> -1, (1.2057 / 1.2005 - 1) x -1 = -0.00433153
    { "short_losing", 1.2005, 1.2057, -52, "-1,20090105,20090107,-0.00433153" },
    { "long_winning", 1.2000, 1.2150, 150, "1,20090105,20090107,0.0125" },
    { "equal_prices_long", 1.2, 1.2, 0, "1,20090105,20090107,0.0000" },
    { "account_change", -1, -1, 0, "1,20090105,20090107,0.0000" },
};

class XpressAnalDealTest : public ::testing::TestWithParam<DealCase> { };

TEST_P(XpressAnalDealTest, DealLine)
{
    Chart chart = chartWithDeals("EUR/USD", "день");
    // Opened on candle 1 and closed on candle 3. The last value stays 100 even for losing deals,
    // so the expected direction can only come from the pips.
    chart.addPositionMark({ 1, GetParam().openPrice, 3, GetParam().closePrice, GetParam().pips, 100 });
    const auto lines = xpressAnalLines(chart, { "Trend", "kestrelon", 40000.5, {} });
    // Seven header lines and the one deal, which is therefore at index 7.
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[7], std::string("Trend,EUR/USD_D,") + GetParam().expectedTail);
}

INSTANTIATE_TEST_SUITE_P(Marks, XpressAnalDealTest, ::testing::ValuesIn(kDealCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(XpressAnalExportTest, HeaderLines)
{
    Chart chart = chartWithDeals("USD/JPY", "день");
    // The date is the whole part and the time the fraction of a day, so the two can be added.
    const double created = *encodeDate(2026, 12, 20) + *encodeTime(4, 5, 6);
    const auto lines = xpressAnalLines(chart, { "  Trend,v.1  ", "kestrelon", created, {} });
    ASSERT_EQ(lines.size(), 7U); // no closed positions: the header only
    EXPECT_EQ(lines[0], "; The file is created 20.12.2026 04:05:06 with the kestrelon Export to .CSV function");
    EXPECT_EQ(lines[1].substr(0, 2), "; ");
    EXPECT_EQ(lines[2], ";%A=Zemlo");
    // The outer spaces are trimmed, and the comma and the dot become underscores; a comma left in
    // the name would split the strategy field of the deal lines.
    EXPECT_EQ(lines[3], ";%S=Trend_v_1");
    EXPECT_EQ(lines[4], ";%T=USD/JPY_D");
    EXPECT_EQ(lines[5], ";%P=D");
    EXPECT_EQ(lines[6], "<Strategy>,<Ticker>,<Position>,<EnterDate>,<ExitDate>,<Gain>");
}

TEST(XpressAnalExportTest, StrategyIsCutBeforeReplacing)
{
    EXPECT_EQ(xpressAnalStrategy("Trend,v.1"), "Trend_v_1");
    // The first 20 characters are 19 letters and the dot, which then turns into the final
    // underscore.
    EXPECT_EQ(xpressAnalStrategy("ABCDEFGHIJKLMNOPQRS.TUVWXYZ"), "ABCDEFGHIJKLMNOPQRS_");
    // 20 characters, not bytes: Cyrillic letters are two bytes each in UTF-8.
    EXPECT_EQ(xpressAnalStrategy("Пробойная система, версия 2"), "Пробойная система_ в");
}

// The slash of the pair has to be replaced, since in a file name it would act as a folder
// separator.
TEST(XpressAnalExportTest, FileNameProposal)
{
    EXPECT_EQ(xpressAnalFileName("USD/JPY", "D"), "Zemlo_USD_JPY[D].csv");
    EXPECT_EQ(xpressAnalFileName("EUR/USD", "60"), "Zemlo_EUR_USD[60].csv");
    EXPECT_EQ(xpressAnalDate(*encodeDate(2009, 1, 5)), "20090105");
    EXPECT_EQ(xpressAnalDate(*encodeDate(2010, 11, 25)), "20101125");
}

TEST(XpressAnalExportTest, OpenPositionIsNotExported)
{
    Chart chart = chartWithDeals("EUR/USD", "1 час");
    chart.addPositionMark({ 1, 1.2, 2, 1.21, 100, 100 });
    // Closing candle 0 marks a position that is still open.
    chart.addPositionMark({ 2, 1.21, 0, 0, 0, 0 }); // still open
    const auto lines = xpressAnalLines(chart, { "S", "kestrelon", 40000, {} });
    ASSERT_EQ(lines.size(), 8U);
    // 1.21 / 1.20 - 1 = 0.00833333, and the period "1 час" becomes 60 in the ticker.
    EXPECT_EQ(lines[7], "S,EUR/USD_60,1,20090105,20090106,0.00833333");
}

// A Cyrillic strategy name is needed here: plain ASCII text has the same bytes in UTF-8 and
// Windows-1251 and would prove nothing about the encoding.
TEST(XpressAnalExportTest, WritesWindows1251WithCrLfAndOpensWorkbook)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder
        = std::filesystem::temp_directory_path() / ("kestrelon-xpressanal-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Chart chart = chartWithDeals("EUR/USD", "день");
    chart.addPositionMark({ 1, 1.2, 3, 1.185, -150, -150 });
    const std::string path = (folder / xpressAnalFileName("EUR/USD", "D")).string();
    RecordingOpener opener;
    // Succeeds although the opener answers false, because the file has already been written by
    // then.
    ASSERT_TRUE(exportXpressAnal(chart, { "Система", "kestrelon", 40000, {} }, path, folder.string(), opener));
    const auto bytes = readFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(decodeText(*bytes).encoding, TextEncoding::Windows1251);
    const std::string text = windows1251ToUtf8(*bytes);
    EXPECT_NE(text.find(";%S=Система\r\n"), std::string::npos);
    EXPECT_NE(text.find("Система,EUR/USD_D,1,20090105,20090107,-0.0125\r\n"), std::string::npos);
    ASSERT_EQ(opener.opened.size(), 1U);
    // The workbook is never created in this folder, so its path must be handed over without first
    // requiring that it exists.
    EXPECT_EQ(opener.opened[0], (folder / "XpressAnal" / "XpressAnal_v1.3_t1.31.xls").string());
    std::filesystem::remove_all(folder);
}

// Opening the workbook comes after writing, so a failed write must return before the opener is
// reached; the error names the file.
TEST(XpressAnalExportTest, UnwritableFileIsReportedAndNothingOpened)
{
    Chart chart = chartWithDeals("EUR/USD", "день");
    RecordingOpener opener;
    const auto result
        = exportXpressAnal(chart, { "S", "kestrelon", 40000, {} }, "/nonexistent-folder/x.csv", "/tmp", opener);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("x.csv"), std::string::npos);
    EXPECT_TRUE(opener.opened.empty());
}

TEST(DesktopOpenerTest, PassesThePathAsOneArgumentWithoutAShell)
{
    const auto folder = std::filesystem::temp_directory_path() / ("kestrelon-opener-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A stand-in opener that records its arguments, one per line.
    const auto script = folder / "fake-open";
    const auto record = folder / "args.txt";
    {
        FILE* file = std::fopen(script.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // The doubled percent signs leave a plain %s for the script's own printf. Appending with
        // >> lets both calls collect in one file.
        std::fprintf(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\" >> '%s'; done\n", record.c_str());
        // Must be closed before the script is started: the text may still sit in the buffer, and
        // Linux refuses to execute a file that is open for writing.
        std::fclose(file);
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopOpener opener(script.string());
    // A shell would split this name at the semicolon and the spaces and run the echo; it has to
    // arrive as one argument, unchanged.
    ASSERT_TRUE(opener.open("my file; rm -rf x $(echo y).xls"));
    // A name starting with a dash could be taken for an option, so it is expected with ./ in
    // front.
    ASSERT_TRUE(opener.open("-option.xls"));
    // The opener runs detached: its lines may come late on a busy machine.
    std::string recorded;
    // Tries up to 3000 times with pauses of 10 ms, about 30 seconds in all, and stops early once
    // 48 bytes have arrived.
    for (int attempt = 0; attempt < 3000 && recorded.size() < 48; ++attempt) {
        if (const auto bytes = readFileBytes(record.string()))
            recorded = *bytes;
        if (recorded.size() < 48)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Searches instead of comparing the whole text, as two detached processes may write their
    // lines in either order.
    EXPECT_NE(recorded.find("my file; rm -rf x $(echo y).xls\n"), std::string::npos);
    EXPECT_NE(recorded.find("./-option.xls\n"), std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
