/*
 * Runs the info command in-process on shared history files and small fixtures, and looks for
 * expected fragments in the text or JSON it prints. A table of data files drives the parameterised
 * test for plain loading, while the single tests cover JSON output, period conversion and the
 * limits on candles. The last test walks a table of failures and checks that they leave standard
 * output empty. Calls go through one helper that gathers the exit status and both streams, so a
 * failed check can show what the command reported.
 */
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using kestrelon::cli::runCli;

namespace {

// KESTRELON_SHARED_DATA is a path literal supplied by the build. The resulting path is also
// compared with the command's log, so it must be passed to the command in exactly this form.
std::string dataFile(const std::string& name)
{
    return std::string(KESTRELON_SHARED_DATA) + "/" + name;
}

// Fixtures are found from the source folder, not the working directory, so the tests can be
// started from anywhere.
std::string fixture(const std::string& name)
{
    return std::string(KESTRELON_SOURCE_DIR) + "/tests/core/history/fixtures/" + name;
}

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

// The streams are local to the call, so output of one command cannot leak into the checks of the
// next, even inside a loop.
CliRun run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    CliRun result;
    result.status = runCli(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// A plain substring test: it says nothing about position or repetition. Checks that depend on
// order therefore put neighbouring lines into one fragment, joined by a newline.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts, pairs, periods and first and last dates as the data folder's description lists them.
struct DataFileCase {
    const char* name;
    const char* file;
    // The number of candles after loading without a limit. The tests below with --load-candles
    // rely on the same files, for example 5014 for USDCAD_D.
    int cnt;
    const char* currency;
    const char* period;
    // The currency shown in the caption. In these rows it is the side of the pair that is not USD,
    // so USD/JPY gives JPY and EUR/USD gives EUR.
    const char* shortName;
    // Daily rows give the date alone, intraday rows add the time. The first ten characters must be
    // the date in either case, because the test cuts them out for the caption.
    const char* first; // "dd.MM.yyyy hh:mm:ss"
    const char* last;
};

// The period words must match the program's Russian output letter for letter. Changing a shared
// data file means updating its count and its dates here.
constexpr DataFileCase kDataFiles[] = {
    { "EURUSD_D", "EURUSD_D.txt", 5015, "EUR/USD", "день", "EUR", "04.11.2009", "14.11.2025" },
    { "GBPUSD_D", "GBPUSD_D.txt", 5014, "GBP/USD", "день", "GBP", "03.11.2009", "14.11.2025" },
    { "USDJPY_D", "USDJPY_D.txt", 5017, "USD/JPY", "день", "JPY", "30.10.2009", "14.11.2025" },
    { "USDCHF_D", "USDCHF_D.txt", 5014, "USD/CHF", "день", "CHF", "04.11.2009", "14.11.2025" },
    { "AUDUSD_D", "AUDUSD_D.txt", 5019, "AUD/USD", "день", "AUD", "28.10.2009", "14.11.2025" },
    { "USDCAD_D", "USDCAD_D.txt", 5014, "USD/CAD", "день", "CAD", "04.11.2009", "14.11.2025" },
    { "EURUSD_240", "EURUSD_240.txt", 25848, "EUR/USD", "4 часа", "EUR", "04.11.2009 16:00:00", "14.11.2025 20:00:00" },
    { "GBPUSD_240", "GBPUSD_240.txt", 25849, "GBP/USD", "4 часа", "GBP", "03.11.2009 20:00:00", "14.11.2025 20:00:00" },
    { "USDJPY_240", "USDJPY_240.txt", 25854, "USD/JPY", "4 часа", "JPY", "30.10.2009 04:00:00", "14.11.2025 20:00:00" },
    { "USDCHF_240", "USDCHF_240.txt", 25850, "USD/CHF", "4 часа", "CHF", "04.11.2009 00:00:00", "14.11.2025 20:00:00" },
    { "AUDUSD_240", "AUDUSD_240.txt", 25868, "AUD/USD", "4 часа", "AUD", "28.10.2009 12:00:00", "14.11.2025 20:00:00" },
    { "USDCAD_240", "USDCAD_240.txt", 25849, "USD/CAD", "4 часа", "CAD", "04.11.2009 00:00:00", "14.11.2025 20:00:00" },
    { "EURUSD_60", "EURUSD_60.txt", 32668, "EUR/USD", "1 час", "EUR", "04.01.2021 00:00:00", "08.04.2026 02:00:00" },
    { "GBPUSD_60", "GBPUSD_60.txt", 32723, "GBP/USD", "1 час", "GBP", "04.01.2021 00:00:00", "08.04.2026 10:00:00" },
    { "USDJPY_60", "USDJPY_60.txt", 29279, "USD/JPY", "1 час", "JPY", "04.01.2021 00:00:00", "08.04.2026 22:00:00" },
    { "EURUSD_15", "EURUSD_15.txt", 65534, "EUR/USD", "15 мин", "EUR", "13.03.2023 21:00:00", "31.10.2025 08:15:00" },
    { "USDJPY_15", "USDJPY_15.txt", 65000, "USD/JPY", "15 мин", "JPY", "02.02.2023 15:30:00", "08.04.2026 22:30:00" },
    { "EURUSD_1", "EURUSD_1.txt", 745077, "EUR/USD", "1 мин", "EUR", "01.01.2018 17:00:00", "31.12.2019 16:59:00" },
    { "USDJPY_1", "USDJPY_1.txt", 372525, "USD/JPY", "1 мин", "JPY", "01.01.2019 17:00:00", "31.12.2019 16:58:00" },
};

class InfoDataFileTest : public ::testing::TestWithParam<DataFileCase> { };

TEST_P(InfoDataFileTest, DescribesTheHistory)
{
    const DataFileCase& c = GetParam();
    const std::string path = dataFile(c.file);
    const CliRun result = run({ "info", path });
    // A failed load stops the test here, so the checks below do not bury the real reason under a
    // row of missing fragments.
    ASSERT_EQ(result.status, 0) << result.err;
    // The caption shows dates without times: "04.11.2009 16:00:00" becomes "04.11.2009", and a
    // daily value of ten characters stays whole.
    const std::string firstDate = std::string(c.first).substr(0, 10);
    const std::string lastDate = std::string(c.last).substr(0, 10);
    // The closing newline matters: without it an expected 5014 would also match a longer number
    // such as 50140.
    EXPECT_TRUE(contains(result.out, "Cnt: " + std::to_string(c.cnt) + "\n")) << result.out;
    EXPECT_TRUE(contains(result.out, std::string("Currency: ") + c.currency + "\n"));
    // Without --period the history is not converted, so both lines carry the same period. Joining
    // them in one fragment also checks that they are adjacent.
    EXPECT_TRUE(contains(result.out, std::string("HistoryPeriod: ") + c.period + "\nPeriod: " + c.period + "\n"));
    EXPECT_TRUE(contains(result.out, std::string("Caption: История по ") + c.shortName + " (" + c.period
                                         + ") за период с " + firstDate + "г. по " + lastDate + "г.\n"));
    // No newline is expected after the date, so a daily row matches whatever follows it on the
    // line, while an intraday row also pins the time.
    EXPECT_TRUE(contains(result.out, std::string("First: ") + c.first));
    EXPECT_TRUE(contains(result.out, std::string("Last: ") + c.last));
    // The three log entries are checked as one block, which fixes their order as settings, trading
    // system, then history. The trading system entry expects the fallback to the default one.
    EXPECT_TRUE(contains(result.out, "Log:\n> - Настройки загружены.\n> - ТС не найдена, будет использована ТС по "
                                     "умолчанию.\n> - Загрузка данных истории: "
                                         + path + "... ОК!\n"));
}

INSTANTIATE_TEST_SUITE_P(SharedData, InfoDataFileTest, ::testing::ValuesIn(kDataFiles),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(InfoCommandTest, JsonHasEveryKey)
{
    const std::string path = dataFile("GBPUSD_D.txt");
    // Two candles are enough to show that the limit keeps the newest end of the file: Cnt is 2
    // while Last is still 14.11.2025.
    const CliRun result = run({ "info", path, "--load-candles", "2", "--json" });
    ASSERT_EQ(result.status, 0) << result.err;
    // The last two lines of the file (the description lists 2025-11-14 as the last candle).
    EXPECT_TRUE(contains(result.out,
                         "{\"Cnt\":2,\"Currency\":\"GBP/USD\",\"HistoryPeriod\":\"день\",\"Period\":\"день\","
                         "\"Caption\":\"История по GBP (день) за период с "))
        << result.out;
    // JSON writes the time of a daily candle as 00:00:00, although the file's period has no time
    // of day.
    EXPECT_TRUE(contains(result.out, "\"Last\":{\"Date\":\"14.11.2025\",\"Time\":\"00:00:00\",\"Open\":"));
    EXPECT_TRUE(contains(result.out, "\"Log\":[\"> - Настройки загружены.\""));
    // The closing "]}" shows that the load message is the last log entry and that Log is the last
    // key of the object.
    EXPECT_TRUE(contains(result.out, "\"> - Загрузка данных истории: " + path + "... ОК!\"]}"));
}

TEST(InfoCommandTest, PeriodConvertsAsAReloadWithThePeriodChangedFlag)
{
    const std::string path = dataFile("EURUSD_D.txt");
    const CliRun result = run({ "info", path, "--period", "неделя" });
    ASSERT_EQ(result.status, 0) << result.err;
    // HistoryPeriod keeps the period found in the file, and only Period takes the requested one.
    // The caption below shows both, joined by ">>".
    EXPECT_TRUE(contains(result.out, "HistoryPeriod: день\nPeriod: неделя\n"));
    EXPECT_TRUE(contains(result.out, "Caption: История по EUR (день >> неделя) за период с "));
    EXPECT_TRUE(contains(result.out, "> - Преобразование периода истории день >> неделя... ОК!\n"));
}

TEST(InfoCommandTest, OneMinuteHistoryToOneHour)
{
    const CliRun result = run({ "info", dataFile("EURUSD_1.txt"), "--period", "1 час", "--json" });
    ASSERT_EQ(result.status, 0) << result.err;
    // Both periods are checked in JSON form, where the source stays at one minute after
    // conversion.
    EXPECT_TRUE(contains(result.out, "\"HistoryPeriod\":\"1 мин\",\"Period\":\"1 час\""));
    // The first candle is 01.01.2018 17:00, the first bucket ends at 17:00 (candles stamped at a
    // bucket boundary belong to the bucket that ends there).
    EXPECT_TRUE(contains(result.out, "\"First\":{\"Date\":\"01.01.2018\",\"Time\":\"17:00:00\""));
}

TEST(InfoCommandTest, LimitAboveTheCountIsWrittenBack)
{
    // The limit is far above the 5014 candles in the file, so the load takes them all and
    // LoadCandles must report the real count instead of 999999.
    const CliRun result = run({ "info", dataFile("USDCAD_D.txt"), "--load-candles", "999999" });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Cnt: 5014\n"));
    EXPECT_TRUE(contains(result.out, "LoadCandles: 5014\n"));
}

TEST(InfoCommandTest, MinCandleAboveTheCountIsLowered)
{
    // The two limits act in turn: --load-candles cuts the 5015 candles to 10, then the minimum of
    // 50 exceeds that count and drops to 10.
    const CliRun result = run({ "info", dataFile("EURUSD_D.txt"), "--load-candles", "10", "--min-candle", "50" });
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Cnt: 10\n"));
    EXPECT_TRUE(contains(result.out, "MinCandle: 10\nLoadCandles: 10\n"));
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    // 1 when the history cannot be opened or understood, 2 when the command line itself is wrong.
    int status;
    const char* message;
};

TEST(InfoCommandTest, ErrorsGoToStandardErrorWithTheProgramsText)
{
    // The last two rows name x.txt, which this test does not create. They expect status 2 with a
    // message about the option, not the status 1 of a missing file, so options must be checked
    // before the history is opened.
    const ErrorCase cases[] = {
        { "unrecognised", { "info", fixture("unknown_ticker.txt") }, 1, "Сведения по валюте / периоду не распознаны...\n" },
        { "unknown_period_code",
          { "info", fixture("unknown_period_code.txt") },
          1,
          "Сведения по валюте / периоду не распознаны...\n" },
        { "header_only", { "info", fixture("header_only.txt") }, 1, "Сведения по валюте / периоду не распознаны...\n" },
        { "bad_line", { "info", fixture("pager_debris_line.txt") }, 1, "строка 4, поле DTYYMMDD: \"1.15715\" не является датой.\n" },
        { "missing_file", { "info", "no-such-file.txt" }, 1, "Не удается открыть файл истории \"no-such-file.txt\"" },
        { "no_file", { "info" }, 2, "usage: kestrelon-cli info HISTORY" },
        { "bad_period", { "info", "x.txt", "--period", "неделька" }, 2, "unknown period" },
        { "bad_limit", { "info", "x.txt", "--load-candles", "-1" }, 2, "--load-candles" },
    };
    // The checks do not stop the loop, so one run reports every failing row. The row name is added
    // to each message because all rows share one test.
    for (const ErrorCase& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name;
        // Nothing may reach standard output on failure, or a script reading it could take a
        // partial description for a result.
        EXPECT_TRUE(result.out.empty()) << c.name;
        EXPECT_TRUE(contains(result.err, c.message)) << c.name << ": " << result.err;
    }
}

} // namespace
