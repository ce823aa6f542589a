#pragma once
// Walk-forward analysis: the parameter search judged on candles it has not seen. The run range
// (MinCandle .. LastCandle, or the end of the history) is cut into windows of an in-sample part
// of N candles followed by an out-of-sample part of M candles; the next window starts K candles
// later (rolling: the in-sample part moves on; anchored: it keeps its first candle and grows by
// K). Only whole windows are made.
//
// For each window: every combination of the search (searchCombinations) runs over the in-sample
// candles and drops its row into a fresh statistics journal; the journal's best row (its own
// rule: comparable rows, the largest FV less one, then the largest net profit above 0) names the
// chosen combination, which then runs from a fresh start over the out-of-sample candles. When no
// row qualifies the window is flat out of sample: no run, no deals.
//
// Overall: the out-of-sample deals of all windows chained on one account from the start deposit
// (Deals.h), their statistics, and the walk-forward efficiency: out-of-sample profit per candle
// divided by in-sample profit per candle (USDProfit; flat windows count their candles with a
// profit of 0), none when the in-sample profit is not above 0.
//
// The in-sample searches of all windows run as one batch on the workers, then the chosen
// combinations in and out of sample as a second one: the windows do not wait for each other.
// Everything runs through SessionWorkers, so the report is the same for any number of workers.

#include "core/analysis/Deals.h"
#include "core/analysis/SessionWorkers.h"
#include "core/common/Result.h"
#include "core/trading/TradeStatistics.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

struct WalkForwardOptions {
    int inSample = 0;    // N candles
    int outOfSample = 0; // M candles
    int step = 0;        // K candles; 0 means M
    bool anchored = false;
    bool profitOnly = true; // the journal's ProfitOnly
};

struct WindowRange {
    int inFrom = 0;
    int inTo = 0;
    int outFrom = 0;
    int outTo = 0;
    bool operator==(const WindowRange&) const = default;
};

// The windows over the candles first .. last; an error when the options are not whole numbers
// above 0 or no window fits.
Result<std::vector<WindowRange>> planWindows(int first, int last, const WalkForwardOptions& options);

struct WalkForwardWindow {
    WindowRange range;
    std::size_t rows = 0;                  // journal rows the in-sample search dropped
    std::optional<std::string> parameters; // the best row's parameter text; none: flat
    std::string status;                    // the journal's status text (the best row's summary)
    TradeStatistics inSample;              // the chosen combination over the in-sample candles
    TradeStatistics outOfSample;           // ... and over the out-of-sample ones
    std::vector<Deal> outOfSampleDeals;
    std::optional<double> efficiency;
};

struct WalkForwardReport {
    int first = 0; // the run range
    int last = 0;
    std::size_t combinations = 0; // per window
    double startDeposit = 0.0;
    std::vector<WalkForwardWindow> windows;
    std::vector<Deal> chainedDeals;
    TradeStatistics chained;
    std::optional<double> efficiency;
    bool stopped = false; // a stop ended it early; the windows finished are reported
};

struct WalkForwardProgress {
    // Called from worker threads after every run (thread-safe): runs done so far and in all.
    std::function<void(std::size_t done, std::size_t total)> runDone;
    const std::atomic<bool>* stop = nullptr; // besides the process-wide stop (StopRequest.h)
};

// workers must be open.
Result<WalkForwardReport> runWalkForward(SessionWorkers& workers, const WalkForwardOptions& options,
                                         const WalkForwardProgress& progress = {});

// Profit per candle out of sample over profit per candle in sample; none unless the in-sample
// profit is above 0.
std::optional<double> walkForwardEfficiency(double inSampleProfit, long long inSampleCandles, double outOfSampleProfit,
                                            long long outOfSampleCandles);

} // namespace kestrelon::core
