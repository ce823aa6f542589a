#include "core/trading/DateText.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

// The direct writer must give exactly what DateTimeFormat gives, over dates and times that cover
// leap years, month ends and every second of a day's edges.
TEST(DateText, WritesWhatDateTimeFormatWrites)
{
    const DateTimeFormat usual;
    const DateTimeFormat other("yyyy-MM-dd", "hh:mm");
    for (double date = 1.0; date < 80000.0; date += 37.0) {
        std::string fast;
        appendDate(fast, date, usual);
        EXPECT_EQ(fast, usual.formatDate(date)) << date;
        std::string slow;
        appendDate(slow, date, other);
        EXPECT_EQ(slow, other.formatDate(date)) << date;
    }
    for (int second = 0; second < 86400; second += 7) {
        const double time = second / 86400.0;
        std::string fast;
        appendTime(fast, time, usual);
        EXPECT_EQ(fast, usual.formatTime(time)) << second;
    }
    std::string text;
    appendDate(text, *encodeDate(2024, 2, 29), usual);
    text += ' ';
    appendTime(text, *encodeTime(23, 59, 59), usual);
    EXPECT_EQ(text, "29.02.2024 23:59:59");
}

} // namespace
} // namespace kestrelon::core
