/*
 * Checks how log lines are stored and shown. Each test hands writeLog a TradeLog and a LogPrefix,
 * which carries the date and time of the current candle, and then compares the shown lines. The
 * prefix that counts is the one in force at the moment of writing, so moving on to another candle
 * must leave earlier lines alone. Lines written without a candle or during optimisation, and a
 * suffix added to an empty log, are covered too.
 */
#include "core/trading/TradeLog.h"

#include "core/common/OleDate.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

struct ShownCase {
    const char* name;
    bool withPrefix;
    LogColour colour;
    bool highlight;
    const char* expectedText;
    // Blue whenever highlight is set, whatever colour was passed; otherwise the colour passed.
    LogColour expectedColour;
};

// The prefix is "06.06.1989 09:30:00 " for every row.
constexpr ShownCase kShownCases[] = {
    { "add_to_log_black_with_prefix", true, kLogBlack, false, "06.06.1989 09:30:00 text", kLogBlack },
    { "order_refused_red", true, kLogRed, false, "06.06.1989 09:30:00 text", kLogRed },
    { "program_message_no_prefix", false, kLogBlack, true, "> text", kLogBlue },
    { "highlight_with_prefix_is_blue", true, kLogGreen, true, "06.06.1989 09:30:00 > text", kLogBlue },
    { "position_line_no_prefix", false, kLogGreen, false, "text", kLogGreen },
};

class TradeLogShownTest : public ::testing::TestWithParam<ShownCase> { };

TEST_P(TradeLogShownTest, ShowsPrefixMarkAndColour)
{
    const ShownCase& c = GetParam();
    LogPrefix prefix;
    prefix.setCandle(*encodeDate(1989, 6, 6), *encodeTime(9, 30, 0));
    TradeLog log;
    writeLog(log, false, prefix, "text", c.withPrefix, c.colour, c.highlight);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].shownText(), c.expectedText);
    EXPECT_EQ(log.entries()[0].shownColour(), c.expectedColour);
    // The entry keeps the colour it was given. The blue of a highlighted line appears only in
    // shownColour.
    EXPECT_EQ(log.entries()[0].colour, c.colour);
}

INSTANTIATE_TEST_SUITE_P(TradeLog, TradeLogShownTest, ::testing::ValuesIn(kShownCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TradeLogTest, AddToLogBeforeAnyCandleHasNoDate)
{
    LogPrefix prefix; // no candle processed yet
    TradeLog log;
    writeLog(log, false, prefix, "hello", true, kLogBlack, false);
    EXPECT_EQ(log.shownLines(), std::vector<std::string> { "hello" });
}

TEST(TradeLogTest, LineKeepsThePrefixOfItsCandle)
{
    LogPrefix prefix;
    TradeLog log;
    prefix.setCandle(*encodeDate(2020, 1, 2), 0.0);
    writeLog(log, false, prefix, "a", true, kLogBlack, false);
    // A time of 0.5 is half a day, hence 12:00:00 in the second line.
    prefix.setCandle(*encodeDate(2020, 1, 3), 0.5);
    writeLog(log, false, prefix, "b", true, kLogBlack, false);
    EXPECT_EQ(log.shownLines(), (std::vector<std::string> { "02.01.2020 00:00:00 a", "03.01.2020 12:00:00 b" }));
}

TEST(TradeLogTest, NothingIsWrittenWhileTheChartIsOptimised)
{
    LogPrefix prefix;
    TradeLog log;
    // The true in second place marks the chart as being optimised, and the line is then not stored
    // at all.
    writeLog(log, true, prefix, "dropped", false, kLogBlack, true);
    EXPECT_TRUE(log.empty());
}

TEST(TradeLogTest, OkIsAppendedToTheLastLineOnly)
{
    LogPrefix prefix;
    TradeLog log;
    log.appendToLastLine(" ОК!"); // empty log: nothing happens
    EXPECT_TRUE(log.empty());
    writeLog(log, false, prefix, "- Настройки загружены.", false, kLogBlack, true);
    writeLog(log, false, prefix, "- Загрузка данных истории: a.txt...", false, kLogBlack, true);
    // The suffix goes into the text of the last entry, so the log still has two lines, joined by
    // one line feed.
    log.appendToLastLine(" ОК!");
    EXPECT_EQ(log.shownText(), "> - Настройки загружены.\n> - Загрузка данных истории: a.txt... ОК!");
}

} // namespace
} // namespace kestrelon::core
