#pragma once
// What one chart owns of the simulated dealer: its order list, position, account and statistics.
// (Filled in by the trading simulator.)

namespace kestrelon::core {

struct TradingState { };

} // namespace kestrelon::core
