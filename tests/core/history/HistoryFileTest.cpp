/*
 * Checks how history text becomes candles, and what is reported when it cannot. Text reaches the
 * parser either from a fixture through readHistoryFile or as a string through parseHistoryText,
 * and both give a Result holding a ParsedHistory or an error. The tables drive parameterised tests
 * for malformed lines, line ends and prices, while the single tests cover the loading limit,
 * progress reports, the echo of bad fields and files that cannot be opened. Error texts are mostly
 * compared whole, so a change of wording in the parser has to be made here as well.
 */
#include "core/history/HistoryFile.h"

#include "core/common/OleDate.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrelon::core {
namespace {

// Built from KESTRELON_SOURCE_DIR, so the fixtures are found whatever directory the tests are
// started in.
std::string fixture(const char* name)
{
    return std::string(KESTRELON_SOURCE_DIR) + "/tests/core/history/fixtures/" + name;
}

const char* const kHeader = "<TICKER>,<PER>,<DTYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOLUME>";

struct BadFileCase {
    const char* name;
    const char* file;
    const char* lineAndField; // the part of the message that names the place
};

// Line numbers count from 1 and include the header. The comma_decimal row shows that VOLUME takes
// the whole rest of the line: the echoed text "1.5760,0" still holds a comma. One final line break
// is accepted, but a second one makes an empty line, which is an error.
constexpr BadFileCase kBadFiles[] = {
    { "missing_volume", "missing_volume_column.txt", "строка 3, поле VOLUME: поле отсутствует." },
    { "missing_close", "missing_close_column.txt", "строка 2, поле CLOSE: поле отсутствует." },
    { "empty_line", "empty_line_between_candles.txt", "строка 3: пустая строка." },
    { "impossible_date", "impossible_date.txt", "строка 3, поле DTYYMMDD: \"19890231\" не является датой." },
    { "short_date", "short_date_field.txt", "строка 2, поле DTYYMMDD: \"1989066\" не является датой." },
    { "hour_24", "time_out_of_range.txt", "строка 2, поле TIME: \"246000\" не является временем." },
    { "comma_decimal", "comma_as_decimal_point.txt", "строка 2, поле VOLUME: \"1.5760,0\" не является целым числом." },
    { "fractional_volume", "fractional_volume.txt", "строка 2, поле VOLUME: \"12.5\" не является целым числом." },
    { "pager_debris", "pager_debris_line.txt", "строка 4, поле DTYYMMDD: \"1.15715\" не является датой." },
    { "two_final_breaks", "two_final_line_breaks.txt", "строка 4: пустая строка." },
};

class HistoryFileBadInputTest : public ::testing::TestWithParam<BadFileCase> { };

TEST_P(HistoryFileBadInputTest, NamesFileLineAndField)
{
    const BadFileCase& c = GetParam();
    const std::string path = fixture(c.file);
    // Limit 0 makes the parser convert each line; with a small limit a bad line near the top would
    // be skipped and not reported.
    const Result<ParsedHistory> parsed = readHistoryFile(path, 0);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, "Ошибка в файле истории \"" + path + "\", " + c.lineAndField);
}

// The name column becomes part of the test name, so it must be unique within its table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(HistoryFile, HistoryFileBadInputTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& row) { return std::string(row.param.name); });

struct GoodFileCase {
    const char* name;
    const char* file;
    // Expected number of candles; rows with 2 are also checked field by field, so their fixtures
    // must end with the same candle.
    int cnt;
};

constexpr GoodFileCase kGoodFiles[] = {
    { "crlf", "crlf_line_ends.txt", 2 },       { "no_final_break", "no_final_line_break.txt", 2 },
    { "cr_only", "cr_only_line_ends.txt", 2 }, { "header_only", "header_only.txt", 0 },
    { "empty_file", "empty_file.txt", 0 },
};

class HistoryFileLineEndTest : public ::testing::TestWithParam<GoodFileCase> { };

TEST_P(HistoryFileLineEndTest, ReadsEveryCandleLine)
{
    const GoodFileCase& c = GetParam();
    const Result<ParsedHistory> parsed = readHistoryFile(fixture(c.file), 0);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed->cnt(), c.cnt);
    // Candles are numbered from 1, and slot 0 is a placeholder. The vector is therefore one longer
    // than the count, even for an empty file.
    EXPECT_EQ(parsed->candles.size(), static_cast<std::size_t>(c.cnt) + 1);
    if (c.cnt == 2) {
        const TCandleRec& last = parsed->candles[2];
        EXPECT_EQ(last.date, *encodeDate(1989, 6, 7));
        EXPECT_EQ(last.time, *encodeTime(9, 30, 0)); // 093000
        EXPECT_EQ(last.close, 1.5725);
        EXPECT_EQ(last.volume, 17); // no CR left in the volume
        EXPECT_EQ(last.candleColor, -1);
        EXPECT_EQ(parsed->ticker, "GBP_D");
        EXPECT_EQ(parsed->periodCode, "D");
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryFile, HistoryFileLineEndTest, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& row) { return std::string(row.param.name); });

std::string thousandLines()
{
    std::string text = std::string(kHeader) + "\n";
    for (int i = 1; i <= 1000; ++i) {
        const CivilDate day = decodeDate(*encodeDate(2000, 1, 1) + i - 1);
        char line[128];
        std::snprintf(line, sizeof line, "eurusd,d,%04d%02d%02d,000000,1.%04d,1.9999,1.0000,1.5000,%d\n", day.year,
                      day.month, day.day, i, i);
        text += line;
    }
    return text;
}

TEST(HistoryFileTest, LoadCandlesKeepsTheNewestLines)
{
    // 1000 candle lines, limit 100: lines 901..1000 become candles 1..100.
    const Result<ParsedHistory> parsed = parseHistoryText(thousandLines(), "h.txt", 100);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->cnt(), 100);
    EXPECT_EQ(parsed->fileCandles, 1000);
    // The skipped lines and the loaded ones add up to fileCandles: 900 + 100 = 1000.
    EXPECT_EQ(parsed->skipped, 900);
    EXPECT_EQ(parsed->candles[1].volume, 901);
    EXPECT_EQ(parsed->candles[100].volume, 1000);
    EXPECT_FALSE(parsed->limitAboveCount);
    EXPECT_EQ(parsed->ticker, "EURUSD"); // upper-cased
    EXPECT_EQ(parsed->periodCode, "D");
}

TEST(HistoryFileTest, ProgressIsToldAboutEveryPercentOfTheText)
{
    // 1000 lines of one length: about 100 reports, rising, each of the 1000 candles to convert.
    std::vector<std::pair<int, int>> reports;
    const Result<ParsedHistory> parsed = parseHistoryText(
        thousandLines(), "h.txt", 0, [&](int converted, int total) { reports.emplace_back(converted, total); });
    ASSERT_TRUE(parsed.ok());
    ASSERT_GE(reports.size(), 95u);
    // No report is made for completion, so there are at most 100, and the converted count stays
    // below the total.
    ASSERT_LE(reports.size(), 100u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, 1000);
        EXPECT_LT(reports[i].first, 1000);
        if (i > 0) {
            // Strictly greater: a count must not be reported twice.
            EXPECT_GT(reports[i].first, reports[i - 1].first);
        }
    }
    // The first report has to come within the first 2% of the candles and the last one within the
    // final 2%.
    EXPECT_LE(reports.front().first, 20);
    EXPECT_GE(reports.back().first, 980);

    // With a loading limit the count is that of the lines loaded, told while they are converted.
    reports.clear();
    ASSERT_TRUE(parseHistoryText(thousandLines(), "h.txt", 100, [&](int converted, int total) {
                    reports.emplace_back(converted, total);
                }).ok());
    ASSERT_FALSE(reports.empty());
    // Reports follow percents of the whole text. The last 100 of 1000 lines are about a tenth of
    // it, so about ten reports are the most to expect, although the total given is 100.
    EXPECT_LE(reports.size(), 10u);
    for (const auto& [converted, total] : reports) {
        EXPECT_EQ(total, 100);
        EXPECT_LT(converted, 100);
    }
}

TEST(HistoryFileTest, LimitAboveTheCountLoadsEverything)
{
    const Result<ParsedHistory> parsed = parseHistoryText(thousandLines(), "h.txt", 5000);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->cnt(), 1000);
    // The flag tells a caller that the limit exceeded what the file holds; the limit of 100 above
    // leaves it false.
    EXPECT_TRUE(parsed->limitAboveCount);
}

TEST(HistoryFileTest, SkippedLinesAreNotConverted)
{
    std::string text = std::string(kHeader) + "\nbroken line\n" + "GBP_D,D,19890606,000000,1.5675,1.5760,1.5585,1.5760,0\n";
    EXPECT_TRUE(parseHistoryText(text, "h.txt", 1).ok());
    const Result<ParsedHistory> all = parseHistoryText(text, "h.txt", 0);
    ASSERT_FALSE(all.ok());
    EXPECT_EQ(all.error().where, "h.txt:2:PER");
}

// Lines with different tickers or periods are not an error; the last line decides for the whole
// history.
TEST(HistoryFileTest, LastLineGivesTickerAndPeriod)
{
    const std::string text
        = std::string(kHeader) + "\nGBP_D,D,19890606,000000,1,1,1,1,0\n" + "usdjpy,w,19890607,000000,1,1,1,1,0\n";
    const Result<ParsedHistory> parsed = parseHistoryText(text, "h.txt", 0);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->ticker, "USDJPY");
    EXPECT_EQ(parsed->periodCode, "W");
}

struct PriceCase {
    const char* name;
    const char* text;
    double expected;
};

// The expected values are compared exactly, not within a tolerance. The many_digits row has 18
// significant digits, more than a double can hold, so it passes only if the parser rounds as the
// compiler does for the literal.
constexpr PriceCase kPrices[] = {
    { "five_decimals", "1.20037", 1.20037 },
    { "trailing_zeros", "108.660000", 108.66 },
    { "integer", "150", 150.0 },
    { "leading_plus", "+1.5", 1.5 },
    { "exponent", "1.5e-1", 0.15 },
    { "many_digits", "1.23456789012345678", 1.23456789012345678 },
    { "blank_around", " 1.25 ", 1.25 },
};

class HistoryFilePriceTest : public ::testing::TestWithParam<PriceCase> { };

TEST_P(HistoryFilePriceTest, ReadsTheSameDoubleAsTheStandardParser)
{
    // The tested price goes into OPEN while HIGH stays 2. The row with 150 therefore also relies
    // on the parser accepting an open above the high.
    const std::string text = std::string(kHeader) + "\nGBP_D,D,19890606,000000," + GetParam().text + ",2,0.5,1,0\n";
    const Result<ParsedHistory> parsed = parseHistoryText(text, "h.txt", 0);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed->candles[1].open, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(HistoryFile, HistoryFilePriceTest, ::testing::ValuesIn(kPrices),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadPriceCase {
    const char* name;
    const char* text;
    const char* reason;
};

// Two refusals are told apart. 1e309 lies beyond the range of a double and counts as no number at
// all, as do nan and inf. 1e308 is a valid double but far too large for a price. The last two rows
// hold the bound near a billion, with and without a decimal point.
constexpr BadPriceCase kBadPrices[] = {
    { "nan", "nan", "\"nan\" не является числом." },
    { "inf", "inf", "\"inf\" не является числом." },
    { "minus_infinity", "-infinity", "\"-infinity\" не является числом." },
    { "overflow", "1e309", "\"1e309\" не является числом." },
    { "huge", "1e308", "\"1e308\" не является допустимой ценой." },
    { "beyond_a_billion", "1000000000.5", "\"1000000000.5\" не является допустимой ценой." },
    { "plain_digits_beyond_a_billion", "99999999999", "\"99999999999\" не является допустимой ценой." },
};

class HistoryFileBadPriceTest : public ::testing::TestWithParam<BadPriceCase> { };

TEST_P(HistoryFileBadPriceTest, IsAnErrorNamingTheLine)
{
    const std::string text = std::string(kHeader) + "\nGBP_D,D,19890606,000000,1,2,0.5,1,0\nGBP_D,D,19890607,000000,1,"
                             + GetParam().text + ",0.5,1,0\n";
    const Result<ParsedHistory> parsed = parseHistoryText(text, "h.txt", 0);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message,
              std::string("Ошибка в файле истории \"h.txt\", строка 3, поле HIGH: ") + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(HistoryFile, HistoryFileBadPriceTest, ::testing::ValuesIn(kBadPrices),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HistoryFileTest, ABadFieldIsEchoedWithAtMostEightyCharacters)
{
    // A field of a million characters must not end up whole in a message shown to the user; 80
    // characters and an ellipsis remain.
    const std::string field = std::string(1000000, 'x');
    const std::string text = std::string(kHeader) + "\nGBP_D,D,19890606,000000,1,1,1,1," + field + "\n";
    const Result<ParsedHistory> parsed = parseHistoryText(text, "h.txt", 0);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, "Ошибка в файле истории \"h.txt\", строка 2, поле VOLUME: \""
                                          + std::string(80, 'x') + "…\" не является целым числом.");
    // Cut at a character, not inside one.
    const std::string cyrillic = std::string(kHeader) + "\nGBP_D,D,19890606,000000,1,1,1,1,"
                                 + std::string(200, 'x').replace(0, 158, std::string(79, 'x') + "яяя") + "\n";
    // The field starts with 79 'x' and then "яяя", each я taking two bytes in UTF-8. Eighty
    // characters are 81 bytes here, so a cut at 80 bytes would split the first я.
    const Result<ParsedHistory> cut = parseHistoryText(cyrillic, "h.txt", 0);
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().message.find("\"" + std::string(79, 'x') + "я…\""), std::string::npos) << cut.error().message;
}

TEST(HistoryFileTest, OnlyARegularFileIsAHistory)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it plainly would hang this test. The unlink removes a leftover of the same name, on which
    // mkfifo would fail.
    const std::string fifo = ::testing::TempDir() + "kestrelon-history-fifo-" + std::to_string(::getpid());
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    // Reading /dev/zero would never reach an end, while /dev/null would pass for an empty history,
    // so both have to be refused by file type. A directory gets a reason of its own.
    for (const Case& c : { Case { fifo, "это не обычный файл" }, Case { "/dev/zero", "это не обычный файл" },
                           Case { "/dev/null", "это не обычный файл" }, Case { "/tmp", "это каталог" } }) {
        const Result<ParsedHistory> parsed = readHistoryFile(c.path, 0); // returns at once, no writer needed
        ASSERT_FALSE(parsed.ok()) << c.path;
        EXPECT_EQ(parsed.error().message, "Не удается открыть файл истории \"" + c.path + "\": " + c.reason + ".");
    }
    ::unlink(fifo.c_str());
}

TEST(HistoryFileTest, MissingFileIsNamed)
{
    const Result<ParsedHistory> parsed = readHistoryFile("no/such/history.txt", 0);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, "history.cannot-open");
    // Only the quoted path is checked in the message.
    EXPECT_NE(parsed.error().message.find("\"no/such/history.txt\""), std::string::npos);
}

TEST(HistoryFileTest, CountsLinesAsTheLineListDoes)
{
    EXPECT_EQ(countTextLines(""), 0u);
    EXPECT_EQ(countTextLines("a"), 1u);
    EXPECT_EQ(countTextLines("a\n"), 1u);
    EXPECT_EQ(countTextLines("a\n\n"), 2u);
    // "\r\n" is one break, not two, which would give 3 here. A lone '\r' also ends a line, and a
    // break at the very end does not start another.
    EXPECT_EQ(countTextLines("a\r\nb"), 2u);
    EXPECT_EQ(countTextLines("a\rb\r"), 2u);
}

} // namespace
} // namespace kestrelon::core
