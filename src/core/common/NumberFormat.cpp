// Decimal formatting works on the number's 15 significant decimal digits (as the program's
// original number formatting does), so 2.675 formats as "2.68" with "0.00" even though the binary
// value lies a hair below. Rounding is then done on the decimal digits, half away from zero.

#include "core/common/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrelon::core {

namespace {

// value = 0.d1 d2 d3 ... x 10^exponent, digits without trailing zeros; empty digits mean zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // The point lies this many places into the digits: 123.45 is "12345" with exponent 3, and 0.05
    // is "5" with exponent -1.
    int exponent = 0;
};

Decimal toDecimal(double value, int precision = 15)
{
    Decimal result;
    result.negative = std::signbit(value);
    // Zero leaves with empty digits but keeps the sign bit of -0.0, so a caller has to look at the
    // digits before it writes a minus sign.
    if (value == 0)
        return result;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
    // buffer: d.ddddde[+-]xx
    std::string text(buffer);
    const auto ePos = text.find('e');
    // The separator at index 1 is skipped by position, so a locale that prints a comma there gives
    // the same digits.
    result.digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    // The printed form has one digit before the point and Decimal has none, hence the + 1.
    result.exponent = std::atoi(text.c_str() + ePos + 1) + 1;
    while (!result.digits.empty() && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

// Rounds the decimal to `decimals` places after the point, half away from zero.
void roundDecimal(Decimal& d, int decimals)
{
    // For 2.675 at two decimals this is 1 + 2 = 3: the '5' at index 3 decides, and "267" becomes
    // "268".
    const int keep = d.exponent + decimals; // digits kept
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The first digit lies beyond the deciding place, so the value is under half a unit and
    // vanishes: 0.004 at one decimal has keep = -2 + 1 = -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        // The carry ran off the front: 9.99 at one decimal goes from "99" to "00" and then to
        // "100" with exponent 2, which is 10. With keep = 0 the same branch turns 0.05 into 0.1.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    // The cut or the carry can leave zeros at the end (1.04 at one decimal leaves "10"); dropping
    // them restores the rule that digits has no trailing zeros.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Places outside the stored digits read as zero: on the left for 0.05, on the right for 1200,
// which is stored as "12" with exponent 4.
char digitAt(const Decimal& d, int position) // position 0 = first digit after "0."
{
    if (position < 0 || position >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[static_cast<std::size_t>(position)];
}

} // namespace

std::string formatFloat(std::string_view pattern, double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const auto point = pattern.find('.');
    const std::string_view integerPart = pattern.substr(0, point);
    const std::string_view fractionPart = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    // Only '0' counts here. A "#" before the point has no effect, and integer digits are written
    // in full however short the pattern is.
    int minInteger = 0;
    for (char c : integerPart)
        minInteger += c == '0';
    int minDecimals = 0;
    int maxDecimals = 0;
    for (char c : fractionPart) {
        // A '0' also forces the places before it, so the minimum jumps to the current count:
        // "0.#0" needs two decimals.
        if (c == '0')
            minDecimals = ++maxDecimals;
        else if (c == '#')
            ++maxDecimals;
    }

    Decimal d = toDecimal(value);
    roundDecimal(d, maxDecimals);
    std::string text;
    if (d.exponent > 0) {
        for (int i = 0; i < d.exponent; ++i)
            text += digitAt(d, i);
    }
    // Below 1 there are no integer digits, and the padding supplies what the pattern asks for: 0.5
    // is "0.5" with "0.0" but ".5" with "#.0".
    if (d.digits.empty() || d.exponent <= 0)
        text.clear();
    while (static_cast<int>(text.size()) < minInteger)
        text.insert(text.begin(), '0');
    std::string fraction;
    // The fraction begins at digit index d.exponent, which may be negative: for 0.05 the indexes
    // -1 and 0 give "05".
    for (int i = 0; i < maxDecimals; ++i)
        fraction += d.digits.empty() ? '0' : digitAt(d, d.exponent + i);
    // Only zeros in "#" places go: 1.5 with "0.00##" shrinks from "5000" to "50".
    while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    // Reached when the pattern forces no place at all, as for zero with "#.##".
    if (text.empty())
        text = "0";
    if (d.negative && !d.digits.empty())
        text.insert(text.begin(), '-');
    return text;
}

std::string floatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    Decimal d = toDecimal(value);
    if (d.digits.empty())
        return "0";
    std::string text = d.negative ? "-" : "";
    // The exponent equals the count of integer digits when positive. 123456789012345 has 15 and
    // stays plain, 1e15 has 16 and becomes "1E15"; 0.0001 has -3 and stays plain, 0.00001 has -4
    // and becomes "1E-5".
    if (d.exponent > 15 || d.exponent < -3) {
        text += d.digits[0];
        if (d.digits.size() > 1)
            text += "." + d.digits.substr(1);
        text += "E" + std::to_string(d.exponent - 1);
        return text;
    }
    if (d.exponent <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
        return text;
    }
    for (int i = 0; i < d.exponent; ++i)
        text += digitAt(d, i);
    if (static_cast<int>(d.digits.size()) > d.exponent)
        text += "." + d.digits.substr(static_cast<std::size_t>(d.exponent));
    return text;
}

std::string intToStr(std::int64_t value)
{
    return std::to_string(value);
}

// The result points into the caller's buffer and must not outlive it; a text of blanks gives an
// empty view.
std::string_view trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parseReal(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    // Validate the shape first: from_chars alone would accept "inf", "nan" and hex forms. The
    // decimal exponent of the first significant digit is kept to tell overflow from underflow.
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    std::size_t digits = 0;
    long long magnitude = 0; // decimal exponent of the first significant digit, before the exponent part
    bool significant = false;
    long long integerDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        significant = significant || text[i] != '0';
        integerDigits += significant ? 1 : 0;
        ++i, ++digits;
    }
    // "12.5" gives 1. Without a significant integer digit this is -1 until the fraction loop
    // replaces it, with -3 for "0.005".
    magnitude = integerDigits - 1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long position = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            --position;
            if (!significant && text[i] != '0') {
                significant = true;
                magnitude = position;
            }
            ++i, ++digits;
        }
    }
    // Rejects a lone sign or point, while "5." and ".5" pass.
    if (digits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        std::size_t exponentDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Stops accumulating once the exponent is huge, so that a long run of digits cannot
            // overflow; the digits are still consumed and counted.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i] - '0');
            ++i, ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
        exponent = negative ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;
    std::string_view body = text;
    // from_chars accepts a leading minus but not a plus.
    if (body.front() == '+')
        body.remove_prefix(1);
    double result = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    // The written exponent alone does not decide: "0.001e400" sums to -3 + 400 = 397 and is
    // rejected, while "1e-400" sums to -400 and yields zero.
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves result as it was: too small underflows to zero, too large ("1e309") is
        // not a number we can hold.
        if (magnitude + exponent < 0)
            return 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    // The sign comes before the "$", so "-$10" is -16.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // Parsing into an unsigned type leaves room for 2^63, the magnitude of the smallest result,
    // and makes a second sign as in "--5" fail.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        if (magnitude > 9223372036854775808ULL)
            return std::nullopt;
        // Unsigned subtraction wraps, so 2^63 maps to the smallest 64-bit value without a signed
        // overflow.
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > 9223372036854775807ULL)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

} // namespace kestrelon::core
