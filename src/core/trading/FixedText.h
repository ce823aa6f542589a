#pragma once
// Fixed-point number texts of the trade log, order lines and status bar ("0.##", "0.0000##",
// "0.00##"), written without going through the general decimal formatter when that cannot change
// the result.
//
// formatFloat rounds the number's 15 significant decimal digits half away from zero. Scaling the
// binary value and rounding it gives the same digits unless the scaled value lies near a half
// (within 0.01 of the last kept place) or is too large for the 15 digits to cover the kept places;
// those cases, and anything not finite, go to formatFloat itself. So the text always equals
// formatFloat's.

#include <string>
#include <string_view>

namespace kestrelon::core {

// value with at least minDecimals and at most maxDecimals places (0 <= min <= max <= 8);
// pattern is the equivalent formatFloat pattern, used for the cases the direct path leaves.
void appendFixed(std::string& out, double value, int minDecimals, int maxDecimals, std::string_view pattern);
std::string fixedText(double value, int minDecimals, int maxDecimals, std::string_view pattern);

// "0.##": money amounts and pips.
inline std::string moneyText(double value)
{
    return fixedText(value, 0, 2, "0.##");
}

} // namespace kestrelon::core
