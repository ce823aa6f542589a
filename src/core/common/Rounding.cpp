/*
 * Rounds reals up to whole numbers, saturating where the cast would be undefined, and to decimal
 * steps with halves away from zero; roundUpFigure chains the two.
 */
#include "core/common/Rounding.h"

#include <cmath>
#include <limits>

namespace kestrelon::core {

std::int64_t roundUp(double value)
{
    if (std::isnan(value))
        return 0;
    const double up = std::ceil(value);
    // As a double this literal is 2^63, the first value that no longer fits, hence the >=.
    if (up >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (up <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(up);
}

std::int64_t roundUpFigure(double value)
{
    return roundUp(simpleRoundTo(value, -8));
}

double simpleRoundTo(double value, int digit)
{
    // The factor is built from 10^|digit| so that 10^-2 is not a binary approximation multiplied in.
    const double scale = std::pow(10.0, std::abs(digit));
    if (digit < 0) {
        const double scaled = value * scale;
        // Truncation drops toward zero, so the half is added with the value's sign.
        return (value >= 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5)) / scale;
    }
    const double scaled = value / scale;
    return (value >= 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5)) * scale;
}

} // namespace kestrelon::core
