#pragma once
// Numbers as text, always with "." as the decimal separator whatever the locale.
//
// formatFloat understands the patterns the program uses: an integer part of "0" and "#" places, an
// optional "." and decimal places where "0" is always written and "#" only when it is not a
// trailing zero ("0", "0.##", "0.00##", "0.0000##", "0.0000####"). The last place is rounded half
// away from zero; no thousands separator; a result that rounds to zero carries no minus sign.
//
// floatToStr is the general format: up to 15 significant digits, no trailing zeros, exponent form
// ("1E20", "1.5E-7") only where the plain form would need more than 15 digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::core {

std::string formatFloat(std::string_view pattern, double value);
std::string floatToStr(double value);
std::string intToStr(std::int64_t value);

// Whole text must be a number; leading and trailing blanks are allowed. "." is the only separator.
// parseReal accepts an optional sign, digits with an optional fraction, an optional exponent.
std::optional<double> parseReal(std::string_view text);
// parseInteger accepts an optional sign and decimal digits (or "$" hex as Delphi does) within 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

// Trims blanks (space, tab, CR, LF) on both sides.
std::string_view trimmed(std::string_view text);

} // namespace kestrelon::core
