/*
 * Converts between script text and numbers and narrows doubles to 64-bit integers. Input that does
 * not fit comes back as nullopt. Both parsers first narrow their char32_t text to ASCII, settle
 * the sign and prefix or shape by hand, and leave the digits to std::from_chars. No state is kept
 * between calls.
 */
#include "engine/vm/Conversions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrelon::engine {

namespace {

// 2^63 as a double: the first value that no longer fits in int64.
constexpr double kTwo63 = 9223372036854775808.0;

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

// The returned view points into ascii, so the caller's string must outlive it and stay unchanged.
// Blank text and text with a character above 0x7F both give an empty view, which parseFloat turns
// into nullopt.
std::string_view trimBlanks(std::u32string_view text, std::string& ascii)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    ascii.clear();
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] > 0x7F)
            return {};
        ascii.push_back(static_cast<char>(text[i]));
    }
    return ascii;
}

} // namespace

std::optional<std::int64_t> roundUpward(double value) noexcept
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The range is checked on the rounded value, before the cast, because casting a double outside
    // int64 is undefined. -2^63 is exactly representable and passes, while 2^63 is refused. 2.1
    // gives 3 and -2.9 gives -2.
    double up = std::ceil(value);
    if (up >= kTwo63 || up < -kTwo63)
        return std::nullopt;
    return static_cast<std::int64_t>(up);
}

std::optional<std::int64_t> truncateToward0(double value) noexcept
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Drops the fraction on either side of zero, so 2.9 gives 2 and -2.9 gives -2.
    double t = std::trunc(value);
    if (t >= kTwo63 || t < -kTwo63)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::string formatReal(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Negative zero compares equal to 0.0, so it also prints as "0" where snprintf would give
    // "-0".
    if (value == 0.0)
        return "0";
    char buffer[64];
    // %g turns to exponent form when the decimal exponent is below -4 or at least 15: 0.0001 stays
    // fixed, 0.00001 becomes "1e-05".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text(buffer);
    std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20"
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    // For "-07", skipping the sign leaves "07" and dropping leading zeros leaves "7". The minus is
    // put back at the end; a plus is not.
    std::size_t digits = exponent.find_first_not_of("+-");
    std::string expDigits = digits == std::string::npos ? "0" : exponent.substr(digits);
    std::size_t nonZero = expDigits.find_first_not_of('0');
    expDigits = nonZero == std::string::npos ? "0" : expDigits.substr(nonZero);
    return mantissa + "E" + (negative ? "-" : "") + expDigits;
}

std::optional<std::int64_t> parseWhole(std::u32string_view text) noexcept
{
    std::string ascii;
    // Leading blanks only: trailing text (blanks included) is invalid.
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    for (std::size_t i = begin; i < text.size(); ++i) {
        if (text[i] > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(text[i]));
    }
    std::size_t pos = 0;
    bool negative = false;
    if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) {
        negative = ascii[pos] == '-';
        ++pos;
    }
    int base = 10;
    // The prefix is skipped here because from_chars accepts none for base 16. The sign comes
    // before it, so "-$10" gives -16.
    if (pos < ascii.size() && ascii[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < ascii.size() && ascii[pos] == '0' && (ascii[pos + 1] == 'x' || ascii[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= ascii.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const char* first = ascii.data() + pos;
    const char* last = ascii.data() + ascii.size();
    // Parsing as unsigned leaves room for the magnitude 2^63 and makes from_chars refuse a second
    // sign, as in "--5". Comparing ptr with last rejects "12a" and "12 ".
    auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    if (base == 16 && !negative)
        return static_cast<std::int64_t>(magnitude); // $FFFFFFFFFFFFFFFF wraps like Delphi
    if (negative) {
        if (magnitude > 9223372036854775808ULL)
            return std::nullopt;
        // 2^63 has no positive int64 to negate, so it is mapped directly.
        return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > 9223372036854775807ULL)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseFloat(std::u32string_view text) noexcept
{
    std::string ascii;
    std::string_view s = trimBlanks(text, ascii);
    if (s.empty())
        return std::nullopt;
    std::size_t pos = 0;
    bool negative = false;
    if (s[pos] == '+' || s[pos] == '-') {
        negative = s[pos] == '-';
        ++pos;
    }
    // Validate the shape: digits [. digits] [e [sign] digits]; from_chars alone would take "inf".
    std::size_t start = pos;
    std::size_t digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        ++pos;
        ++digits;
    }
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            ++pos;
            ++digits;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (digits == 0)
        return std::nullopt;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
            ++pos;
        std::size_t expDigits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            ++pos;
            ++expDigits;
        }
        // from_chars would read "1e+" as 1 and report success, and ptr is not compared below, so
        // an exponent without digits must be refused here.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    std::string body(s.substr(start));
    if (!body.empty() && body[0] == '.')
        body.insert(body.begin(), '0');
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Tiny values underflow to zero; huge ones are not valid floating point values.
        bool tiny = body.find("e-") != std::string::npos || body.find("E-") != std::string::npos;
        // "1e-400" becomes 0, "1e400" gives nullopt.
        if (!tiny)
            return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace kestrelon::engine
