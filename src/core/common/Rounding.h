#pragma once
// The program's two roundings. The workbench rounds every real-to-whole conversion upward
// (Round(2.1) = 3, Round(-2.5) = -2); the explicit decimal rounding rounds halves away from zero.
// Both are plain functions: the processor's rounding mode is never changed.

#include <cstdint>

namespace kestrelon::core {

// Round: upward to a whole number (ceil). Values outside the 64-bit range saturate; NaN gives 0.
std::int64_t roundUp(double value);

// Round of a figure computed from prices (pips, averages, money): the binary noise of the
// arithmetic (75.0000000000006 pips for a 75-pip deal) is dropped at 8 decimals first, so that a
// whole figure is not pushed up to the next whole number.
std::int64_t roundUpFigure(double value);

// SimpleRoundTo(value, digit): rounds to a multiple of 10^digit, halves away from zero.
// digit -2 rounds to hundredths, 0 to whole numbers, 2 to hundreds.
double simpleRoundTo(double value, int digit = -2);

} // namespace kestrelon::core
