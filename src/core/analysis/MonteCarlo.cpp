/*
 * Replays the deals of one run many times, reordered or drawn with replacement, and condenses the
 * outcomes into distributions. runMonteCarlo reduces the deals to pips and dollars, replays the
 * original order once as the actual result, then rearranges a working sequence for each run,
 * passes it to replay and stores four figures that distributionOf sorts at the end. All draws come
 * from one generator seeded once, so changing the number or order of draws changes the report for
 * a given seed. replayDeals applies the same replay to a single given order.
 */
#include "core/analysis/MonteCarlo.h"

#include "core/common/StopRequest.h"
#include "core/history/RandomHistory.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kestrelon::core {

namespace {

struct Outcome {
    double pips;
    double dollars;
};

// The replay of one sequence; the loop every run goes through, so kept free of allocation.
DealReplay replay(const Outcome* deals, std::size_t count, double startDeposit, double marginCallLevel)
{
    DealReplay result;
    double account = startDeposit;
    // Starting the peak at the deposit makes a loss on the very first deal count as drawdown.
    double peak = startDeposit;
    double drawdown = 0.0;
    std::int64_t streak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Outcome& deal = deals[i];
        account += deal.dollars;
        // From 1000, deals of +100, -300 and +50 lead to 1100, 800 and 850: the peak stays 1100
        // and the drawdown is 300, reported as 30 percent because it is measured against the start
        // deposit, not the peak.
        if (account > peak)
            peak = account;
        else if (peak - account > drawdown)
            drawdown = peak - account;
        // The streak goes by pips while the account moves by dollars, so a deal that loses dollars
        // but not pips does not lengthen it.
        if (deal.pips < 0.0) {
            if (++streak > result.maxLossStreak)
                result.maxLossStreak = streak;
        } else if (deal.pips > 0.0) {
            streak = 0;
        }
        // Tested after drawdown and streak are updated, so the deal that ends the sequence is
        // still in the result. With a level of 0 only the first condition can stop it.
        if (account <= 0.0 || account < marginCallLevel) {
            result.reachedZero = account <= 0.0;
            result.marginCalled = true;
            break;
        }
    }
    result.finalAccount = account;
    result.usdMIDD = drawdown;
    result.percMIDD = drawdown / (startDeposit / 100.0);
    return result;
}

std::size_t draw(RandomGenerator& random, std::size_t bound)
{
    return static_cast<std::size_t>(random.below(static_cast<std::int64_t>(bound)));
}

// Sorts values in place, so their run order is lost. values must not be empty, because the mean
// divides by its size and the extremes are its ends; runMonteCarlo ensures this by refusing fewer
// than 1 run.
MonteCarloDistribution distributionOf(std::vector<double>& values)
{
    MonteCarloDistribution distribution;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < kMonteCarloPercentiles.size(); ++i) {
        // nearest rank: the smallest value with at least p percent of the runs at or below it
        const std::size_t rank = (static_cast<std::size_t>(kMonteCarloPercentiles[i]) * n + 99) / 100;
        // The 99 added above rounds up: for 5 percent of 30 runs, (150 + 99) / 100 gives rank 2,
        // the second smallest value. Ranks count from 1, subscripts from 0.
        distribution.percentiles[i] = values[std::max<std::size_t>(rank, 1) - 1];
    }
    double sum = 0.0;
    for (double value : values)
        sum += value;
    distribution.mean = sum / static_cast<double>(n);
    distribution.minimum = values.front();
    distribution.maximum = values.back();
    return distribution;
}

} // namespace

std::string_view resamplingName(ResamplingMethod method)
{
    return method == ResamplingMethod::Shuffle ? "shuffle" : "bootstrap";
}

DealReplay replayDeals(std::span<const Deal> deals, const MonteCarloOptions& options)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(deals.size());
    for (const Deal& deal : deals)
        outcomes.push_back(Outcome { deal.pips, deal.dollars });
    return replay(outcomes.data(), outcomes.size(), options.startDeposit, options.marginCallLevel);
}

Result<MonteCarloResult> runMonteCarlo(std::span<const Deal> deals, const MonteCarloOptions& options,
                                       const std::function<void(int runsDone)>& progress)
{
    // Emptiness is tested on its own because minimumDeals may be 0; with no deals, n - 1 in the
    // shuffle would wrap around to a huge index.
    if (deals.size() < options.minimumDeals || deals.empty())
        return makeError("montecarlo.deals", "the run closed " + std::to_string(deals.size())
                                                 + " deals; a distribution needs at least "
                                                 + std::to_string(std::max<std::size_t>(options.minimumDeals, 1))
                                                 + " (TradeCount counts full closes only)");
    if (options.runs < 1)
        return makeError("montecarlo.runs", "--runs needs at least 1 run");

    std::vector<Outcome> original;
    original.reserve(deals.size());
    for (const Deal& deal : deals)
        original.push_back(Outcome { deal.pips, deal.dollars });
    MonteCarloResult result;
    result.deals = deals.size();
    result.runs = options.runs;
    result.actual = replay(original.data(), original.size(), options.startDeposit, options.marginCallLevel);

    const std::size_t runs = static_cast<std::size_t>(options.runs);
    std::vector<double> finals(runs);
    std::vector<double> drawdowns(runs);
    std::vector<double> percents(runs);
    // Held as double so that distributionOf serves the streaks as well.
    std::vector<double> streaks(runs);
    std::size_t zero = 0;
    std::size_t called = 0;
    RandomGenerator random(options.seed);
    // Shuffling goes on from the previous run's order: a uniform permutation of any order is
    // again uniform, and no copy is needed.
    std::vector<Outcome> sequence = original;
    const std::size_t n = original.size();
    for (std::size_t run = 0; run < runs; ++run) {
        if (options.method == ResamplingMethod::Shuffle) {
            // Fisher-Yates from the back: place i swaps with one of the places 0 to i. Place i
            // itself must be among them, or the orders would not be equally likely.
            for (std::size_t i = n - 1; i > 0; --i)
                std::swap(sequence[i], sequence[draw(random, i + 1)]);
        } else {
            // Draws from original and not from the previous sequence; resampling a resample would
            // lose more deals with each run.
            for (std::size_t i = 0; i < n; ++i)
                sequence[i] = original[draw(random, n)];
        }
        const DealReplay one = replay(sequence.data(), n, options.startDeposit, options.marginCallLevel);
        finals[run] = one.finalAccount;
        drawdowns[run] = one.usdMIDD;
        percents[run] = one.percMIDD;
        streaks[run] = static_cast<double>(one.maxLossStreak);
        // replay sets marginCalled whenever it sets reachedZero, so called includes the runs
        // counted in zero.
        zero += one.reachedZero ? 1 : 0;
        called += one.marginCalled ? 1 : 0;
        // A stop request is noticed only at multiples of 256 runs and gives an error, not a
        // partial distribution.
        if ((run + 1) % 256 == 0) {
            if (stopRequested())
                return makeError("montecarlo.stopped", "stopped after " + std::to_string(run + 1) + " runs");
            if (progress)
                progress(static_cast<int>(run + 1));
        }
    }
    // The loop reports only multiples of 256, for 10000 runs 9984 at the last, so the full count
    // is reported here. When runs is itself such a multiple, that number comes twice.
    if (progress)
        progress(options.runs);
    result.finalAccount = distributionOf(finals);
    result.usdMIDD = distributionOf(drawdowns);
    result.percMIDD = distributionOf(percents);
    result.maxLossStreak = distributionOf(streaks);
    result.zeroProbability = static_cast<double>(zero) / static_cast<double>(runs);
    result.marginCallProbability = static_cast<double>(called) / static_cast<double>(runs);
    return result;
}

} // namespace kestrelon::core
