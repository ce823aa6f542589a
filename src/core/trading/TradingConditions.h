#pragma once
// The dealer's trading conditions as numbers: lot limits, the two-step leverage, swaps and spreads
// of the seven pairs with a row in the settings grid, and whether roll-overs are logged.
//
// The program settings keep these as the texts the user typed; they are converted once, when the
// settings are read or changed (tradingConditionsFrom), so the per-candle rules never parse text.
// A text that is no number takes the rule of its settings field (Marga 100, Marga2 20, Marga2Depo
// 200000, swaps 0, spreads 4; a lot text that is not a list item the list's default), so it can
// never break a run.

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrelon::core {

struct PairTerms {
    double longSwap = 0.0; // pips per day, positive = income
    double shortSwap = 0.0;
    double spreadPips = 4.0;
};

inline constexpr int kPairRows = 7;
// Rows of the swap and spread grid.
inline constexpr std::array<std::string_view, kPairRows> kPairRowNames = {
    "USD/CHF", "EUR/USD", "GBP/USD", "USD/JPY", "USD/CAD", "NZD/USD", "AUD/USD",
};

struct TradingConditions {
    std::int64_t minLot = 1000;
    std::int64_t maxLot = 10000000;
    std::int64_t marga = 100; // leverage 1:marga up to marga2Depo
    std::int64_t marga2Depo = 200000;
    std::int64_t marga2 = 20; // leverage above marga2Depo
    bool swapToLog = false;
    // The path assumed inside a candle for a linked order and its parent reached together: false
    // white O-L-H-C and black O-H-L-C, true the opposite (white O-H-L-C, black O-L-H-C).
    bool oppositeCandlePath = false;
    std::array<PairTerms, kPairRows> pairs {};
};

// Row 0..6 of a pair in the grid, or -1 (no spread, no swap).
int pairRow(std::string_view pair);

struct ProgramSettings;
TradingConditions tradingConditionsFrom(const ProgramSettings& settings);

} // namespace kestrelon::core
