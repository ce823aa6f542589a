#pragma once
// Number <-> text and real -> whole conversions of the script runtime ('.' is always the decimal
// separator). Real-to-whole conversions round upward (ceil), the workbench's rounding for every
// Round and every conversion of a real to an integer; the processor's rounding mode is never
// touched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::engine {

// Upward rounding (ceil) to a 64-bit integer; nullopt for NaN, infinities and values outside the
// 64-bit range.
std::optional<std::int64_t> roundUpward(double value) noexcept;
// Truncation toward zero, same failure rule.
std::optional<std::int64_t> truncateToward0(double value) noexcept;

// FloatToStr: general format, up to 15 significant digits, "1.5E-7" / "1E20" when fixed notation
// does not fit or the magnitude is below 1E-5.
std::string formatReal(double value);

// StrToInt: optional blanks, optional sign, decimal digits or $hex / 0x hex, nothing trailing.
std::optional<std::int64_t> parseWhole(std::u32string_view text) noexcept;
// StrToFloat: blanks around, sign, digits, '.', optional exponent.
std::optional<double> parseFloat(std::u32string_view text) noexcept;

} // namespace kestrelon::engine
