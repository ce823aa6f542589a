#pragma once
// The four script syntaxes and their names as users see them ("#language PascalScript").

#include <optional>
#include <string_view>

namespace kestrelon::engine {

enum class Syntax : unsigned char { PascalScript, CppScript, JScript, BasicScript };

std::string_view syntaxName(Syntax syntax);                  // "PascalScript", "C++Script", "JScript", "BasicScript"
std::optional<Syntax> syntaxFromName(std::string_view name); // case-insensitive

} // namespace kestrelon::engine
