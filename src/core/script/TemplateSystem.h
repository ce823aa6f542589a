#pragma once
// The template of a new trading system: a PascalScript skeleton the user fills in (places left
// to the user are marked "{...}"). It is also the script of a chart whose history has no
// trading-system file. The skeleton draws its moving average in layer 1, colours trend candles,
// marks signal candles in layer 2, computes the lot from LotParam and reports the signal count on
// the last candle; as it stands it places no orders.

#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

// The template, lines separated by "\r\n".
std::string_view templateScriptText();
std::vector<std::string> templateScriptLines();

} // namespace kestrelon::core

namespace kestrelon::core {

// The script that replaces, at compilation, a text of fewer than two lines: it stops the run on
// its first candle.
inline constexpr std::string_view kDefaultScriptText = "// Скрипт ТС отсутствует\r\nbegin\r\n  Terminate:= True;\r\nend.";

// Splits a text at "\r\n", "\n" or "\r".
std::vector<std::string> splitScriptLines(std::string_view text);

} // namespace kestrelon::core
