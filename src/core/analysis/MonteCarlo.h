#pragma once
// Monte Carlo of deals: how much of a run's result is the order in which its deals happened to
// come. From the closed deals of one run (Deals.h) it builds many alternative deal sequences -
// permutations of the same deals (shuffle: the final account is the same, the path to it is not)
// or resamples with replacement (bootstrap: the deals drawn afresh, the total varies too) - replays
// each on the start deposit and reports the distribution of the final account, the maximal
// drawdown in dollars and percent (USDMIDD and PercMIDD: the largest fall of the account below its
// highest value so far, the account sampled at every close, in percent of the start deposit), the
// longest run of losing deals (a deal of 0 pips neither counts nor breaks it), and how often the
// account reached 0 or fell below the margin-call level.
//
// A sequence stops where the real account would have stopped trading: at an account of 0 or
// below, or below the margin-call level (the account that still carries the minimum lot,
// MinDeposit). The final account of a stopped sequence is the account at that deal.
//
// Deterministic: the sequences come from the core's seeded generator (RandomGenerator: xoshiro256**
// seeded through SplitMix64, integer arithmetic and an unbiased bounded draw of its own; none of
// the distributions of <random>, whose results differ between library implementations), so one
// seed gives the same report on every machine; percentiles are values of the sorted runs (nearest
// rank), never interpolated.
// Fewer deals than minimumDeals give no distribution but an error that says so.

#include "core/analysis/Deals.h"
#include "core/common/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace kestrelon::core {

enum class ResamplingMethod { Shuffle, Bootstrap };

inline constexpr std::array<int, 7> kMonteCarloPercentiles { 1, 5, 25, 50, 75, 95, 99 };
inline constexpr std::size_t kMinimumMonteCarloDeals = 30;

struct MonteCarloOptions {
    int runs = 10000;
    std::uint64_t seed = 1;
    ResamplingMethod method = ResamplingMethod::Shuffle;
    double startDeposit = 1000.0;
    double marginCallLevel = 0.0; // an account below it can no longer trade
    std::size_t minimumDeals = kMinimumMonteCarloDeals;
};

struct MonteCarloDistribution {
    std::array<double, kMonteCarloPercentiles.size()> percentiles {}; // in kMonteCarloPercentiles order
    double mean = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// One replayed sequence.
struct DealReplay {
    double finalAccount = 0.0;
    double usdMIDD = 0.0;
    double percMIDD = 0.0;
    std::int64_t maxLossStreak = 0;
    bool reachedZero = false;  // the account came to 0 or below
    bool marginCalled = false; // it fell below the margin-call level (or to 0)
};

struct MonteCarloResult {
    std::size_t deals = 0;
    int runs = 0;
    DealReplay actual; // the deals in the order the run closed them
    MonteCarloDistribution finalAccount;
    MonteCarloDistribution usdMIDD;
    MonteCarloDistribution percMIDD;
    MonteCarloDistribution maxLossStreak;
    double zeroProbability = 0.0;       // share of the runs that reached an account of 0
    double marginCallProbability = 0.0; // share that fell below the margin-call level
};

std::string_view resamplingName(ResamplingMethod method); // "shuffle", "bootstrap"

// Replays deals in the given order on the options' start deposit and margin-call level.
DealReplay replayDeals(std::span<const Deal> deals, const MonteCarloOptions& options);

// progress(runsDone) is called now and then from the calling thread; may be empty.
Result<MonteCarloResult> runMonteCarlo(std::span<const Deal> deals, const MonteCarloOptions& options,
                                       const std::function<void(int runsDone)>& progress = {});

} // namespace kestrelon::core
