#pragma once
// What one chart owns of the simulated dealer: its order list, its one net position, its account,
// the statistics of the current run, the status bar texts and the trading system attached to it.
// (The deal list, the order marks and the layer values are per-candle arrays of the chart itself.)
//
// All of it lives as long as the chart. The reset of a run (ClearStatistic) empties the order
// list, flattens the position and sets the account back to the start deposit.

#include "core/trading/OrderBook.h"
#include "core/trading/TradeStatistics.h"
#include "core/trading/TradingSystem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrelon::core {

// The net position of the chart. All fields are 0 when flat, except positionPips, which keeps the
// last deal's result until the next opening.
struct PositionState {
    std::int64_t openLot = 0; // positive long, negative short
    double openDate = 0.0;    // candle of the last position change
    double openTime = 0.0;
    double carryDate = 0.0; // last position change or roll-over
    double carryTime = 0.0;
    double openRate = 0.0;  // average open rate, shifted by swaps
    double carryRate = 0.0; // rate from which the unrealised result is counted
    double positionPips = 0.0;

    bool isOpen() const { return openLot != 0; }
};

struct AccountState {
    double account = 0.0; // deposit in dollars
    double removal = 0.0; // total withdrawn
    double payment = 0.0; // start deposit plus all deposits
};

// The chart status bar panels 0..7: deals, advantage, pips, dollars, percent, drawdown, DPF, FV.
using StatusBarTexts = std::array<std::string, 8>;

struct TradingState {
    OrderBook orders;
    PositionState position;
    AccountState account;
    TradeStatistics statistics;
    StatusBarTexts statusBar { "0", "0", "0п.", "0$", "0%", "0$", "0", "0" };
    // Working values of the external parameters, written to the script last before every run;
    // kept up to date by the owner of the parameter table (names and values in table order).
    std::vector<std::string> parameterNames;
    std::vector<double> parameterValues;
    // Column 0 of a journal row ("Name=Value; ..."); provided by the parameter table's owner,
    // called with the chart's optimisation flag. Empty text when not provided.
    std::function<std::string(bool optimising)> parametersForJournal;
    std::uint64_t positionChanges = 0;     // raised by every position change (acNextPos stops on it)
    std::unique_ptr<TradingSystem> system; // may be empty: nothing attached
    // The text of the last run-time error of the trading system (empty when the last run was clean).
    std::string lastRunError;
    std::string lastRunErrorPosition; // "line:column" of that error, empty when unknown

    // Caches of the execution step, not state: the parameters as views for the script variables,
    // and the last margin-call rate with the inputs it was computed from.
    std::vector<ExternalParameter> parameterViews;
    ScriptVariables variables; // the variables handed to the system, rewritten every step
    // Reused buffers for the texts of order operations (no allocation once they have grown).
    struct TextScratch {
        std::string text;
        std::string type;
        std::string state;
        std::string line;
        std::string message;
        std::vector<std::int64_t> executed; // orders executed in the current step
    } scratch;
    struct PairCache {
        std::string currency;
        int pipFactor = 10000;
        bool usdBased = false;
        int row = -1;
        bool valid = false;
    } pairCache;
    struct MinCandleCache {
        std::string text;
        int value = 1;
        bool valid = false;
    } minCandleCache;
    struct MarginRateCache {
        double account = 0.0;
        double carryRate = 0.0;
        std::int64_t openLot = 0;
        double rate = 0.0;
        bool valid = false;
    } marginRateCache;
};

} // namespace kestrelon::core
