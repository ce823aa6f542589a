#pragma once
// Windows-1251 code <-> character, for Chr/Ord and the #nnn character codes of string literals:
// trading-system files are Windows-1251 text, so code 200 means 'И'. Codes above 255 are taken as
// Unicode code points.

#include <cstdint>
#include <optional>

namespace kestrelon::engine {

char32_t charFromCode(std::int64_t code) noexcept;
std::int64_t codeFromChar(char32_t c) noexcept;

} // namespace kestrelon::engine
