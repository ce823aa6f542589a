#pragma once
// Format and FormatFloat of the script library ('.' as the decimal point, no thousands separator
// unless the picture asks for one). Failures throw ScriptError.

#include "engine/vm/Value.h"

#include <span>
#include <string>

namespace kestrelon::engine::stdlib {

// Delphi FormatFloat picture: 0 # . , E+ E- e+ e- 'literal' "literal" and ; sections. The last
// shown place is rounded half away from zero.
std::string formatFloat(std::u32string_view picture, double value);

// Delphi Format: %[index:][-][width][.prec]type with d u x e f g n m s p and %%. Numbers are
// converted between the integer and real specifiers instead of failing.
std::string formatText(std::u32string_view format, std::span<const Value> args);

} // namespace kestrelon::engine::stdlib
