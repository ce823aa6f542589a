/*
 * Splits OLE date reals into calendar and clock fields and converts them to and from text by
 * pattern. The calendar arithmetic comes from the engine; the day split, the weekday and the
 * pattern handling are done here. Both directions go through tokenize: format writes a text for
 * each piece, while readFields pairs the non-literal pieces with the numbers in the input, and
 * parseDate and parseTime pass those numbers to the engine's encoders. The two default patterns
 * have a direct path in format that must give the same text as the general one.
 */
#include "core/common/OleDate.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kestrelon::core {

namespace {

// Floor, unlike truncation, puts a moment before day 0 into the day below: -1.25 gives -2. The
// added 1e-9 day is about 0.09 ms, so 44999.9999999999 counts as day 45000.
long long wholeDays(double oleDate)
{
    return static_cast<long long>(std::floor(oleDate + 1e-9));
}

// A number in a name is the width written with leading zeros; the names without one are written
// unpadded.
enum class Token {
    Literal,
    Day,
    Day2,
    Month,
    Month2,
    Year2,
    Year4,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    Milli,
    Milli3
};

// The literal text is filled only for Token::Literal and stays empty for fields.
struct Piece {
    Token token;
    std::string literal;
};

// Cuts the pattern into runs of one letter, where the length of a run selects the token. Longer
// runs fall into the widest form, so "dddd" is the same as "dd".
std::vector<Piece> tokenize(std::string_view pattern)
{
    std::vector<Piece> pieces;
    // Decides what a lowercase "m" means: minutes once an hour field has been seen, months
    // otherwise. Day, month and year letters reset it, so in "hh:mm dd.mm" the first is minutes
    // and the second months.
    bool afterHour = false;
    std::size_t i = 0;
    // Counts the run that starts at i, ignoring case except that 'M' and 'm' stay apart: "YYYY" is
    // one run, "Mm" is two. The count is at least 1 for the letter just read, which keeps the
    // outer loop moving.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < pattern.size()
               && (pattern[i + n] == c
                   || (c != 'M' && std::tolower(static_cast<unsigned char>(pattern[i + n])) == c && pattern[i + n] != 'M')))
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char raw = pattern[i];
        const char c = raw == 'M' ? 'M' : static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        std::size_t n = 0;
        Token token = Token::Literal;
        switch (c) {
        case 'd':
            n = run('d');
            token = n >= 2 ? Token::Day2 : Token::Day;
            afterHour = false;
            break;
        case 'M':
            n = run('M');
            token = n >= 2 ? Token::Month2 : Token::Month;
            afterHour = false;
            break;
        case 'y':
            n = run('y');
            token = n >= 3 ? Token::Year4 : Token::Year2;
            afterHour = false;
            break;
        case 'h':
            n = run('h');
            token = n >= 2 ? Token::Hour2 : Token::Hour;
            afterHour = true;
            break;
        case 'n':
            n = run('n');
            token = n >= 2 ? Token::Minute2 : Token::Minute;
            break;
        case 'm':
            n = run('m');
            if (afterHour)
                token = n >= 2 ? Token::Minute2 : Token::Minute;
            else
                token = n >= 2 ? Token::Month2 : Token::Month;
            break;
        case 's':
            n = run('s');
            token = n >= 2 ? Token::Second2 : Token::Second;
            break;
        case 'z':
            n = run('z');
            token = n >= 3 ? Token::Milli3 : Token::Milli;
            break;
        default:
            n = 1;
            // Neighbouring literal characters join into one piece, and the raw character is used
            // so that its case survives.
            if (!pieces.empty() && pieces.back().token == Token::Literal)
                pieces.back().literal += raw;
            else
                pieces.push_back(Piece { Token::Literal, std::string(1, raw) });
            i += n;
            continue;
        }
        pieces.push_back(Piece { token, {} });
        i += n;
    }
    return pieces;
}

std::string padded(int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

} // namespace

bool isValidDate(int year, int month, int day)
{
    // The month is tested before daysInMonth is called, so that call sees only months 1 to 12.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

CivilDate decodeDate(double oleDate)
{
    return engine::stdlib::civilDateOfDay(wholeDays(oleDate));
}

int dayOfWeek(double oleDate)
{
    const long long n = wholeDays(oleDate);
    // Day 1, 31 December 1899, was a Sunday and gives 1; day 0 gives (-1 + 7) % 7 + 1 = 7,
    // Saturday. The + 7 is needed because % keeps the sign of a negative dividend.
    return static_cast<int>(((n - 1) % 7 + 7) % 7) + 1;
}

int dayOfMonth(double oleDate)
{
    return decodeDate(oleDate).day;
}

int daysInMonthOf(double oleDate)
{
    const CivilDate d = decodeDate(oleDate);
    return daysInMonth(d.year, d.month);
}

DateTimeFormat::DateTimeFormat(std::string shortDate, std::string longTime)
    : m_shortDate(std::move(shortDate)), m_longTime(std::move(longTime))
{
}

namespace {

// Writes exactly two characters and no terminator. The value must not be negative, and anything
// above the tens is dropped.
void putTwoDigits(char* out, int value)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

std::string DateTimeFormat::format(std::string_view pattern, double oleDateTime)
{
    // The default formats are written directly: the trade log formats one date and one time for
    // every line it writes.
    if (pattern == "dd.MM.yyyy") {
        const CivilDate date = decodeDate(oleDateTime);
        // Other years do not fit into ten characters and fall through to the general path.
        if (date.year >= 0 && date.year <= 9999) {
            // Filling with dots sets the separators at indexes 2 and 5, which the digit writes
            // leave alone; the time branch does the same with colons.
            std::string text(10, '.');
            putTwoDigits(&text[0], date.day);
            putTwoDigits(&text[3], date.month);
            putTwoDigits(&text[6], date.year / 100);
            putTwoDigits(&text[8], date.year % 100);
            return text;
        }
    } else if (pattern == "hh:mm:ss") {
        const ClockTime time = decodeTime(oleDateTime);
        std::string text(8, ':');
        putTwoDigits(&text[0], time.hour);
        putTwoDigits(&text[3], time.minute);
        putTwoDigits(&text[6], time.second);
        return text;
    }
    const CivilDate date = decodeDate(oleDateTime);
    const ClockTime time = decodeTime(oleDateTime);
    std::string text;
    for (const Piece& piece : tokenize(pattern)) {
        switch (piece.token) {
        case Token::Literal: text += piece.literal; break;
        case Token::Day: text += std::to_string(date.day); break;
        case Token::Day2: text += padded(date.day, 2); break;
        case Token::Month: text += std::to_string(date.month); break;
        case Token::Month2: text += padded(date.month, 2); break;
        // Drops the century, which readFields later has to guess: 1949 is written as "49" and read
        // back as 2049.
        case Token::Year2: text += padded(date.year % 100, 2); break;
        case Token::Year4: text += padded(date.year, 4); break;
        case Token::Hour: text += std::to_string(time.hour); break;
        case Token::Hour2: text += padded(time.hour, 2); break;
        case Token::Minute: text += std::to_string(time.minute); break;
        case Token::Minute2: text += padded(time.minute, 2); break;
        case Token::Second: text += std::to_string(time.second); break;
        case Token::Second2: text += padded(time.second, 2); break;
        case Token::Milli: text += std::to_string(time.millisecond); break;
        case Token::Milli3: text += padded(time.millisecond, 3); break;
        }
    }
    return text;
}

std::string DateTimeFormat::formatDate(double oleDate) const
{
    return format(m_shortDate, oleDate);
}

std::string DateTimeFormat::formatTime(double oleDateTime) const
{
    return format(m_longTime, oleDateTime);
}

namespace {

// Reads the numbers of a date or time text in the order of the pattern's fields. Separators are
// matched loosely (any run of non-digits), as users type them.
std::optional<std::vector<std::pair<Token, int>>> readFields(std::string_view pattern, std::string_view text)
{
    std::vector<std::pair<Token, int>> fields;
    std::size_t pos = 0;
    // Passes over spaces, points, slashes, minus signs and colons; any other character makes the
    // whole read fail.
    const auto skipSeparators = [&] {
        while (pos < text.size() && (text[pos] < '0' || text[pos] > '9') && text[pos] != '\0') {
            if (text[pos] != ' ' && text[pos] != '.' && text[pos] != '/' && text[pos] != '-' && text[pos] != ':')
                return false;
            ++pos;
        }
        return true;
    };
    for (const Piece& piece : tokenize(pattern)) {
        // Literals are not compared with the text, so "1/2/2024" can be read with "dd.MM.yyyy".
        if (piece.token == Token::Literal)
            continue;
        if (!skipSeparators())
            return std::nullopt;
        // The limit also splits text typed without separators: "01022024" with "dd.MM.yyyy" gives
        // 1, 2 and 2024.
        const std::size_t maxDigits = piece.token == Token::Year4                                   ? 4
                                      : piece.token == Token::Milli3 || piece.token == Token::Milli ? 3
                                                                                                    : 2;
        std::size_t n = 0;
        int value = 0;
        while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++n;
        }
        // Each field of the pattern needs at least one digit, so "9:30" does not match "hh:mm:ss".
        if (n == 0)
            return std::nullopt;
        // A year typed with one or two digits gets a century: 24 becomes 2024 and 50 becomes 1950.
        // One typed as "0024" stays 24.
        if ((piece.token == Token::Year4 || piece.token == Token::Year2) && n <= 2)
            value += value < 50 ? 2000 : 1900;
        fields.emplace_back(piece.token, value);
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    // Only spaces may follow the last field.
    if (pos != text.size())
        return std::nullopt;
    return fields;
}

} // namespace

std::optional<double> DateTimeFormat::parseDate(std::string_view text) const
{
    auto fields = readFields(m_shortDate, text);
    if (!fields)
        return std::nullopt;
    int year = -1, month = -1, day = -1;
    // Values are assigned by token and not by position, so the pattern is free to order the
    // fields; if a field occurs twice, the last one counts.
    for (auto [token, value] : *fields) {
        if (token == Token::Day || token == Token::Day2)
            day = value;
        else if (token == Token::Month || token == Token::Month2)
            month = value;
        else if (token == Token::Year2 || token == Token::Year4)
            year = value;
    }
    return encodeDate(year, month, day);
}

std::optional<double> DateTimeFormat::parseTime(std::string_view text) const
{
    auto fields = readFields(m_longTime, text);
    if (!fields)
        return std::nullopt;
    // Fields that the pattern lacks stay zero, so with "hh:mm" the text "9:30" means 9:30:00.000.
    int hour = 0, minute = 0, second = 0, milli = 0;
    for (auto [token, value] : *fields) {
        if (token == Token::Hour || token == Token::Hour2)
            hour = value;
        else if (token == Token::Minute || token == Token::Minute2)
            minute = value;
        else if (token == Token::Second || token == Token::Second2)
            second = value;
        else if (token == Token::Milli || token == Token::Milli3)
            milli = value;
    }
    return encodeTime(hour, minute, second, milli);
}

} // namespace kestrelon::core
