#pragma once
// Intrabar-path sensitivity: how much of a run's result rests on the path assumed inside a
// candle. A candle's history gives its open, high, low and close, not which extreme came first;
// when a linked order and its parent are reached in the same candle, the execution step assumes
// white O-L-H-C and black O-H-L-C (the program's path). This runs the trading system twice, with
// that path and with the opposite one (the program setting OppositeCandlePath), and reports every
// candle on which the assumption decided a linked order in either run, the deals that only one of
// the runs made, and both runs' statistics: the honest range of the result.
//
// The two runs start alike and part at the first decisive candle; later decisive candles of
// either run are listed with the run they belong to.

#include "core/analysis/Deals.h"
#include "core/common/Result.h"
#include "core/script/TradingSystemSession.h"
#include "core/trading/TradeStatistics.h"
#include "core/trading/TradingEvents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelon::core {

enum class CandlePath { Program, Opposite };

struct PathDecisionLine {
    IntrabarPathDecision decision;
    double date = 0.0; // of the candle
    double time = 0.0;
    std::string order; // the linked order's line at the end of the run (empty when deleted since)
};

struct PathRun {
    CandlePath path = CandlePath::Program;
    TradeStatistics statistics;
    double account = 0.0;
    std::int64_t openLot = 0;
    std::vector<Deal> deals;
    std::vector<PathDecisionLine> decisions;
};

struct PathReport {
    PathRun program;
    PathRun opposite;
    std::vector<Deal> onlyProgram; // deals of the program's run that the opposite run did not make
    std::vector<Deal> onlyOpposite;
    // The decisive candles of both runs, in candle order, each number once.
    std::vector<int> candles;
};

// The deals of a that b does not hold (each deal of b matches at most one of a), in a's order.
std::vector<Deal> dealsMissingFrom(const std::vector<Deal>& a, const std::vector<Deal>& b);

// Opens the history twice with options (the path setting overridden) and runs each to its end.
Result<PathReport> comparePaths(const SessionOptions& options);

} // namespace kestrelon::core
