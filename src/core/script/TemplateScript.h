#pragma once
// The template of a new trading system: a PascalScript skeleton that draws a moving average,
// follows a trend state from candle to candle, colours trend candles, marks and counts signal
// candles, turns a signal into a lot from the LotParam setting and reports the number of signals on
// the last candle. The places a user fills in are marked "{...}". As it stands it trades nothing.

#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

std::string_view templateScriptText(); // lines separated by "\n"
std::vector<std::string> templateScriptLines();

} // namespace kestrelon::core
