/*
 * Tests dates held as a double, where the whole part counts days from 30 December 1899 and the
 * fraction is the time of day. Encoding returns an optional that is empty for impossible input,
 * and a moment is built by adding an encoded date to an encoded time. The formatter tests build on
 * that: they write such moments by pattern and parse the text back to the same numbers.
 */
#include "core/common/OleDate.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kestrelon::core;

namespace {

struct DateCase {
    const char* name;
    int year, month, day;
    double ole;
    int weekday; // Sunday = 1
};

// The day count follows the real calendar, in which 1900 had no 29 February: 1 January 1900 is 2,
// 1 February is 33, and 1 March is 33 + 28 = 61.
const DateCase kDateCases[] = {
    { "epoch", 1899, 12, 30, 0, 7 },
    { "day_one_is_sunday", 1899, 12, 31, 1, 1 },
    { "leap_day_1900_absent_in_gregorian", 1900, 3, 1, 61, 5 },
    { "gbp_history_start", 1989, 6, 6, 32665, 3 },
    { "y2k", 2000, 1, 1, 36526, 7 },
    { "leap_day_2024", 2024, 2, 29, 45351, 5 },
    { "history_end", 2025, 11, 14, 45975, 6 },
};

class OleDateTest : public ::testing::TestWithParam<DateCase> { };

TEST_P(OleDateTest, EncodesDecodesAndNamesWeekday)
{
    const DateCase& c = GetParam();
    ASSERT_EQ(encodeDate(c.year, c.month, c.day), c.ole);
    // The added 0.75 is 18:00 on the same day. Rounding to the nearest whole day instead of
    // dropping the fraction would give the next date.
    const CivilDate d = decodeDate(c.ole + 0.75);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(dayOfWeek(c.ole + 0.5), c.weekday);
    EXPECT_EQ(dayOfMonth(c.ole), c.day);
}

INSTANTIATE_TEST_SUITE_P(Dates, OleDateTest, ::testing::ValuesIn(kDateCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(OleDateTest, RejectsImpossibleDates)
{
    EXPECT_FALSE(encodeDate(2023, 2, 29));
    EXPECT_FALSE(encodeDate(2024, 13, 1));
    EXPECT_FALSE(encodeDate(2024, 4, 31));
    EXPECT_FALSE(encodeTime(24, 0, 0));
    EXPECT_FALSE(encodeTime(12, 60, 0));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonthOf(*encodeDate(2025, 4, 10)), 30);
}

TEST(OleTimeTest, TimeRoundTripsToTheMillisecond)
{
    const double t = *encodeTime(23, 59, 59, 999);
    // Near 45000 neighbouring doubles lie about 7e-12 of a day apart, far less than a millisecond
    // (about 1.2e-8), so the time survives the addition.
    const ClockTime c = decodeTime(45000 + t);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.minute, 59);
    EXPECT_EQ(c.second, 59);
    EXPECT_EQ(c.millisecond, 999);
    // A moment a hair below midnight stays on its day.
    EXPECT_EQ(decodeTime(0.99999999999).hour, 23);
}

TEST(DateTimeFormatTest, DefaultFormatsWriteAndRead)
{
    DateTimeFormat format;
    const double moment = *encodeDate(2009, 11, 4) + *encodeTime(16, 5, 9);
    EXPECT_EQ(format.formatDate(moment), "04.11.2009");
    EXPECT_EQ(format.formatTime(moment), "16:05:09");
    EXPECT_EQ(format.parseDate("04.11.2009"), *encodeDate(2009, 11, 4));
    // Parsing is looser than writing: a one-digit day and a two-digit year are accepted, with 09
    // read as 2009.
    EXPECT_EQ(format.parseDate("4.11.09"), *encodeDate(2009, 11, 4));
    EXPECT_DOUBLE_EQ(*format.parseTime("16:05:09"), *encodeTime(16, 5, 9));
    EXPECT_FALSE(format.parseDate("31.02.2009"));
    EXPECT_FALSE(format.parseDate("04.11.2009x"));
    EXPECT_FALSE(format.parseTime("25:00:00"));
}

TEST(DateTimeFormatTest, DefaultFormatsMatchTheGeneralFormatter)
{
    // The default patterns have a direct writer; "d.M.yyyy"-style spellings take the general path.
    for (double moment : { 0.0, 1.5, 32665.0, 36526.999988, 45351.25, 45975.0 + 23.0 / 24 + 59.0 / 1440 }) {
        const CivilDate d = decodeDate(moment);
        const ClockTime t = decodeTime(moment);
        char date[16], time[16];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", d.day, d.month, d.year);
        // Seconds are cut, not rounded: 36526.999988 is about 23:59:58.96 and must print 58.
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        EXPECT_EQ(DateTimeFormat::format("dd.MM.yyyy", moment), date);
        EXPECT_EQ(DateTimeFormat::format("hh:mm:ss", moment), time);
        // The lone closing quote makes the pattern differ from the default, which forces the
        // general path, and it must come out as an ordinary character.
        EXPECT_EQ(DateTimeFormat::format("dd.MM.yyyy'", moment), std::string(date) + "'");
    }
}

TEST(DateTimeFormatTest, SettableFormats)
{
    DateTimeFormat format("yyyy-MM-dd", "h:nn");
    const double moment = *encodeDate(2024, 2, 9) + *encodeTime(7, 3, 0);
    EXPECT_EQ(format.formatDate(moment), "2024-02-09");
    EXPECT_EQ(format.formatTime(moment), "7:03");
    EXPECT_EQ(format.parseDate("2024-02-09"), *encodeDate(2024, 2, 9));
    // Lower-case mm means minutes, just as nn does above, while upper-case MM is the month.
    EXPECT_EQ(DateTimeFormat::format("dd.MM.yyyy hh:mm", moment), "09.02.2024 07:03");
}

} // namespace
