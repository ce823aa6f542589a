#pragma once
// The scripts a trading system gets when it has none of its own: the template of a new trading
// system (TemplateScript.h: a PascalScript skeleton the user fills in, also the script of a chart
// whose history has no trading-system file) and the default script that replaces, at compilation,
// a text of fewer than two lines.

#include "core/script/TemplateScript.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

// Stops the run on its first candle; lines separated by CR LF.
inline constexpr std::string_view kDefaultScriptText
    = "// Скрипт ТС отсутствует\r\nbegin\r\n  Terminate:= True;\r\nend.";

// Splits a text at "\r\n", "\n" or "\r"; a final line break ends the last line.
std::vector<std::string> splitScriptLines(std::string_view text);

} // namespace kestrelon::core
