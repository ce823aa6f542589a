/*
 * Writes a number by scaling it to a whole count of its last decimal place and splitting that
 * count into digits, leaving the hard cases to formatFloat.
 */
#include "core/trading/FixedText.h"

#include "core/common/NumberFormat.h"

#include <cmath>
#include <cstdint>

namespace kestrelon::core {

namespace {

constexpr double kPowers[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000 };

void appendUnsigned(std::string& out, std::uint64_t value, int minDigits)
{
    char buffer[24];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10U);
        value /= 10U;
    } while (value != 0U);
    // Pads with leading zeros, so that decimals of 5 with two places come out as 05, as in 1.05.
    for (int pad = length; pad < minDigits; ++pad)
        out += '0';
    while (length > 0)
        out += buffer[--length];
}

} // namespace

void appendFixed(std::string& out, double value, int minDecimals, int maxDecimals, std::string_view pattern)
{
    const double scaled = std::fabs(value) * kPowers[maxDecimals];
    const double fraction = scaled - std::floor(scaled);
    if (!std::isfinite(scaled) || scaled >= 1e12 || std::fabs(fraction - 0.5) < 0.01) {
        out += formatFloat(pattern, value);
        return;
    }
    std::uint64_t units = static_cast<std::uint64_t>(std::floor(scaled + 0.5));
    // The sign waits for the rounding, so -0.001 with two places is written as 0, not -0.
    if (units != 0U && value < 0)
        out += '-';
    const std::uint64_t scale = static_cast<std::uint64_t>(kPowers[maxDecimals]);
    appendUnsigned(out, units / scale, 1);
    std::uint64_t decimals = units % scale;
    int places = maxDecimals;
    // Drops trailing zeros down to minDecimals: with a minimum of 0, 1.50 becomes 1.5 and 2.00
    // loses its point as well.
    while (places > minDecimals && decimals % 10U == 0U) {
        decimals /= 10U;
        --places;
    }
    if (places == 0)
        return;
    out += '.';
    appendUnsigned(out, decimals, places);
}

std::string fixedText(double value, int minDecimals, int maxDecimals, std::string_view pattern)
{
    std::string text;
    appendFixed(text, value, minDecimals, maxDecimals, pattern);
    return text;
}

} // namespace kestrelon::core
