#pragma once
// Reading a trading-system file as script lines only: the lines before the first line equal to
// "[Config]" (without regard to letter case); that line and everything after it are the file's
// settings, which this reader ignores. The trading-system file loader replaces this when a
// history's settings are needed too.

#include "core/common/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

std::vector<std::string> scriptLinesOf(std::string_view text); // UTF-8 text, any line ends
Result<std::vector<std::string>> readScriptLines(const std::string& path);

} // namespace kestrelon::core
