/*
 * Converts between dates held as a double, whose whole part counts days from 1899-12-30 and whose
 * fraction is the time of day, and calendar fields or text. Encoding and parsing check their
 * ranges and return nullopt for bad input, while decoding falls back to default fields. Parsers
 * read numbers from the text and leave range checks to encodeDate and encodeTime; formatters start
 * from decodeDate and decodeTime. Day arithmetic runs on a count from 1970 that is shifted to the
 * OLE day number. The functions keep no state between calls, and separators and names are fixed,
 * not taken from the locale.
 */
#include "engine/stdlib/DateTime.h"

#include "engine/vm/Value.h"

#include <cmath>
#include <cstdio>

namespace kestrelon::engine::stdlib {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the end; January and February
    // therefore belong to the previous year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, through the same March-based years and eras.
CivilDate civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year: doe 135080
    // becomes 134991, and the year of the era is 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 to 9 are March to December, and 10 and 11 are January and
    // February of the next calendar year, which the return line adds.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return { static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d) };
}

constexpr std::int64_t kOleEpochFrom1970 = 25569; // 1970-01-01 as an OLE date

const char* const kShortMonths[12]
    = { "янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек" };
const char* const kLongMonths[12] = { "Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь" };
// Sunday comes first, to match dayOfWeek(date) - 1 as the index.
const char* const kShortDays[7] = { "Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб" };
const char* const kLongDays[7] = { "воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота" };

std::string twoDigits(int v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Reads at most maxDigits digits and leaves pos on the first character not taken; no digit at all
// is a failure. With a limit of 2, "2024" yields 20 and the caller's separator check then fails on
// the next 2. The callers' limits of 2 and 4 keep the int from overflowing.
bool readNumber(std::u32string_view s, std::size_t& pos, int& out, int maxDigits)
{
    int digits = 0;
    int v = 0;
    while (pos < s.size() && s[pos] >= U'0' && s[pos] <= U'9' && digits < maxDigits) {
        v = v * 10 + static_cast<int>(s[pos] - U'0');
        ++pos;
        ++digits;
    }
    out = v;
    return digits > 0;
}

// Drops control characters such as tabs and line breaks as well as spaces. The result is a view
// into the caller's text.
std::u32string_view trimmed(std::u32string_view s)
{
    while (!s.empty() && s.front() <= U' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() <= U' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<double> encodeDate(int year, int month, int day)
{
    // The month is checked before daysInMonth is asked, and leap years count: 29 February passes
    // for 2024 and fails for 2023.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
                               + kOleEpochFrom1970);
}

std::optional<double> encodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0
        || millisecond > 999)
        return std::nullopt;
    // Milliseconds divided by those of a whole day: 18:00 is 64800000 / 86400000 = 0.75. The
    // accepted ranges keep the result below 1, so adding it to a date never changes the day.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

CivilDate civilDateOfDay(std::int64_t oleDay)
{
    return civilFromDays(oleDay - kOleEpochFrom1970);
}

CivilDate decodeDate(double date)
{
    // The bound has to come before the cast, since converting a NaN or an oversized double to an
    // integer is undefined. It leaves room for 9999-12-31, which is day 2958465.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6)
        return {};
    return civilDateOfDay(static_cast<std::int64_t>(std::floor(date)));
}

ClockTime decodeTime(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6)
        return {};
    double fraction = std::fabs(date - std::trunc(date));
    // Rounds to the nearest millisecond because a double rarely holds a time exactly; truncating
    // could show a time one millisecond early.
    auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
    // A fraction just below 1 can round up to a full day; it is held at 23:59:59.999 so the hour
    // never becomes 24.
    if (ms >= 86400000)
        ms = 86399999;
    ClockTime t;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

int dayOfWeek(double date)
{
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6)
        return 7;
    auto days = static_cast<std::int64_t>(std::floor(date));
    // Gives 1 for Sunday to 7 for Saturday. Day 0 was a Saturday: (0 + 6) % 7 is 6, plus 1 is 7.
    // The second modulo keeps days before it in range: day -1 gives 6, Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

std::string dateToText(double date)
{
    CivilDate d = decodeDate(date);
    char b[32];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", d.day, d.month, d.year);
    return b;
}

std::string timeToText(double date)
{
    ClockTime t = decodeTime(date);
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return b;
}

std::string dateTimeToText(double date)
{
    ClockTime t = decodeTime(date);
    // Midnight prints the date alone. Milliseconds count as well, so half a second past midnight
    // still prints 00:00:00 after the date.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0)
        return dateToText(date);
    return dateToText(date) + " " + timeToText(date);
}

std::optional<double> parseDate(std::u32string_view text)
{
    std::u32string_view s = trimmed(text);
    std::size_t pos = 0;
    int day = 0, month = 0, year = 0;
    // Day and month take one or two digits, and either separator may be a dot, slash or hyphen.
    if (!readNumber(s, pos, day, 2) || pos >= s.size() || (s[pos] != U'.' && s[pos] != U'/' && s[pos] != U'-'))
        return std::nullopt;
    ++pos;
    if (!readNumber(s, pos, month, 2) || pos >= s.size() || (s[pos] != U'.' && s[pos] != U'/' && s[pos] != U'-'))
        return std::nullopt;
    ++pos;
    std::size_t yearStart = pos;
    if (!readNumber(s, pos, year, 4) || pos != s.size())
        return std::nullopt;
    // Decided by the digits written, not by the value: 24 becomes 2024 and 75 becomes 1975, while
    // 0050 stays year 50.
    if (pos - yearStart <= 2)
        year += year < 50 ? 2000 : 1900;
    return encodeDate(year, month, day);
}

std::optional<double> parseTime(std::u32string_view text)
{
    std::u32string_view s = trimmed(text);
    std::size_t pos = 0;
    int hour = 0, minute = 0, second = 0;
    if (!readNumber(s, pos, hour, 2) || pos >= s.size() || s[pos] != U':')
        return std::nullopt;
    ++pos;
    if (!readNumber(s, pos, minute, 2))
        return std::nullopt;
    // Seconds are optional, but a second colon must be followed by digits.
    if (pos < s.size() && s[pos] == U':') {
        ++pos;
        if (!readNumber(s, pos, second, 2))
            return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    // Values such as 24:00 or 12:60 get this far and are refused by the range check.
    return encodeTime(hour, minute, second, 0);
}

std::optional<double> parseDateTime(std::u32string_view text)
{
    std::u32string_view s = trimmed(text);
    std::size_t space = s.find(U' ');
    // Without a space the text is a date or a time, never both, since one needs a date separator
    // after the first number and the other a colon. A time alone gives just the fraction.
    if (space == std::u32string_view::npos) {
        if (auto d = parseDate(s))
            return d;
        return parseTime(s);
    }
    auto d = parseDate(s.substr(0, space));
    auto t = parseTime(s.substr(space + 1));
    if (!d || !t)
        return std::nullopt;
    // "01.01.1970 18:00" gives 25569 + 0.75.
    return *d + *t;
}

// Delphi date picture: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, c, am/pm, a/p, ampm, / and :, quoted literals.
std::string formatDateTime(std::u32string_view pattern, double date)
{
    CivilDate d = decodeDate(date);
    ClockTime t = decodeTime(date);
    std::string out;
    bool afterHour = false;
    bool twelveHour = false;
    {
        std::string lower = nameKey(pattern);
        // Looked up before the loop because the hour usually stands before the marker that makes
        // it a 12-hour one.
        twelveHour = lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos
                     || lower.find("ampm") != std::string::npos;
    }
    // Length of the run of one letter from i, ignoring case; c must already be folded.
    auto run = [&](std::size_t i, char32_t c) {
        std::size_t n = 0;
        while (i + n < pattern.size() && foldCase(pattern[i + n]) == c)
            ++n;
        return n;
    };
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    int hour = twelveHour ? (t.hour % 12 == 0 ? 12 : t.hour % 12) : t.hour;
    for (std::size_t i = 0; i < pattern.size();) {
        char32_t c = pattern[i];
        char32_t lc = foldCase(c);
        if (c == U'"' || c == U'\'') {
            std::size_t end = pattern.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            if (end == std::u32string_view::npos)
                end = pattern.size();
            out += encodeUtf8(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (lc == U'a') {
            std::string rest = nameKey(pattern.substr(i, 5));
            if (rest.rfind("am/pm", 0) == 0) {
                out += t.hour < 12 ? "am" : "pm";
                i += 5;
                continue;
            }
            if (rest.rfind("a/p", 0) == 0) {
                out += t.hour < 12 ? "a" : "p";
                i += 3;
                continue;
            }
            if (rest.rfind("ampm", 0) == 0) {
                out += t.hour < 12 ? "AM" : "PM";
                i += 4;
                continue;
            }
        }
        std::size_t n = run(i, lc);
        switch (lc) {
        case U'd':
            if (n == 1)
                out += std::to_string(d.day);
            else if (n == 2)
                out += twoDigits(d.day);
            else if (n == 3)
                out += kShortDays[dayOfWeek(date) - 1];
            else if (n == 4)
                out += kLongDays[dayOfWeek(date) - 1];
            else if (n == 5)
                out += dateToText(date);
            else
                out += std::to_string(d.day) + " " + kLongMonths[d.month - 1] + " " + std::to_string(d.year);
            afterHour = false;
            break;
        case U'm':
            // One or two m right after an hour mean minutes, otherwise the month. Separators leave
            // afterHour set and the fields that follow clear it, so in "hh:mm dd.mm" the first mm
            // is minutes and the second the month.
            if (afterHour && n <= 2) {
                out += n == 1 ? std::to_string(t.minute) : twoDigits(t.minute);
            } else if (n == 1) {
                out += std::to_string(d.month);
            } else if (n == 2) {
                out += twoDigits(d.month);
            } else if (n == 3) {
                out += kShortMonths[d.month - 1];
            } else {
                out += kLongMonths[d.month - 1];
            }
            afterHour = false;
            break;
        case U'y': {
            char b[16];
            if (n <= 2)
                std::snprintf(b, sizeof b, "%02d", d.year % 100);
            else
                std::snprintf(b, sizeof b, "%04d", d.year);
            out += b;
            afterHour = false;
            break;
        }
        case U'h':
            out += n == 1 ? std::to_string(hour) : twoDigits(hour);
            afterHour = true;
            break;
        case U'n':
            out += n == 1 ? std::to_string(t.minute) : twoDigits(t.minute);
            afterHour = false;
            break;
        case U's':
            out += n == 1 ? std::to_string(t.second) : twoDigits(t.second);
            afterHour = false;
            break;
        case U'z': {
            char b[16];
            if (n >= 3)
                std::snprintf(b, sizeof b, "%03d", t.millisecond);
            else
                std::snprintf(b, sizeof b, "%d", t.millisecond);
            out += b;
            break;
        }
        // A single t cuts the seconds off: 18:05:00 becomes 18:05.
        case U't': out += n == 1 ? timeToText(date).substr(0, 5) : timeToText(date); break;
        case U'c': out += dateTimeToText(date); break;
        case U'/':
            // The slash stands for the date separator, a dot here as in dateToText.
            out += ".";
            n = 1;
            break;
        case U':':
            out += ":";
            n = 1;
            break;
        default:
            out += encodeUtf8(std::u32string(1, c));
            // Steps by one so that repeated characters are each copied, in their own case.
            n = 1;
            break;
        }
        i += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace kestrelon::engine::stdlib
