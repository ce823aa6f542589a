#pragma once
// The pair conventions and the lot rules of the simulated dealer, as plain functions.
//
// Prices of a history are bid prices; a buy trades at the ask = bid + spread. One pip is
// 1 / pipFactor of the price: 100 for "USD/JPY", 10000 for every other pair. A pair is USD-based
// when it contains "USD/" or equals "CHF", "JPY" or "CAD": its results in the quote currency are
// converted to dollars by dividing by the closing rate. Lots are signed 64-bit integers.
//
// lotValid is the one gate every lot passes before it reaches an order line, a position or the
// deal list.

#include "core/trading/TradingConditions.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::core {

int pipFactor(std::string_view pair);
bool usdIsBased(std::string_view pair);

// AddItems: rate + items / pipFactor when items != 0, else rate.
double addItems(double rate, double items, std::string_view pair);
// ItemsBetween: (rate1 - rate2) * pipFactor rounded half away from zero; absolute with absItems.
// The product is first taken to 8 decimals, so a distance of exactly 9.5 pips written in decimal
// counts as 10 whatever the binary representation of the rates.
std::int32_t itemsBetween(double rate1, double rate2, bool absItems, std::string_view pair);
// Profit: dollars earned by lot bought at openRate and sold at closeRate.
double profit(double openRate, double closeRate, std::int64_t lot, std::string_view pair);
// TrimLot: truncated toward zero to a multiple of 1000.
std::int64_t trimLot(std::int64_t lot);
// Spread: rate converted from side price to side convertTo (true = bid, false = ask), rounded to
// 8 decimals, halves away from zero.
double spread(double rate, bool convertTo, bool price, std::string_view pair, const TradingConditions& conditions);
// The price of side s: + spread for a buy (lot > 0), unchanged for a sell.
double sidePrice(double bid, std::int64_t lot, std::string_view pair, const TradingConditions& conditions);
// SwapRate: the long (column 0) or short (column 1) swap of the pair's row; 0 for other pairs.
double swapRate(bool isLong, std::string_view pair, const TradingConditions& conditions);
// FormatRate: "0.0000##", or "0.00##" for "USD/JPY".
std::string formatRate(std::string_view pair, double rate);

// value rounded to 8 decimals, halves away from zero (SimpleRoundTo(value, -8)). Done in floating
// point, so a value of any size (or NaN) has no undefined integer conversion.
inline double roundTo8Decimals(double value)
{
    const double scaled = value * 1e8;
    const double whole = value >= 0 ? scaled + 0.5 : scaled - 0.5;
    return (std::trunc(whole) + 0.0) / 1e8; // + 0.0: a zero result is +0, as the integer path gave
}

// LotValid with the default request 255 meaning "the minimum lot".
inline constexpr std::int64_t kMinimumLotRequest = 255;
std::int64_t lotValid(std::int64_t lot, double account, std::int64_t openLot, const TradingConditions& conditions);

// GetMarginRate: the rate at which a position of lot opened at openRate has lost acc dollars;
// 0 for lot 0. For USD-based pairs walked pip by pip, never beyond 2000 pips from openRate.
double marginRate(double acc, double openRate, std::int64_t lot, std::string_view pair);

} // namespace kestrelon::core
