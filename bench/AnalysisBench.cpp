// The robustness analyses.
//
// Monte Carlo of deals: 1 000 deals (pips drawn from the seeded generator, -40 .. +60, one dollar
// a pip), 10 000 shuffled or bootstrapped sequences replayed on a deposit of 10 000$ and the four
// distributions sorted - everything runMonteCarlo does, on one core. Target: under 0.5 s.
//
// Walk-forward: the sample system samples/MABracket.pas (Fast 5..25 step 5, Slow 50..150 step
// 25: 25 combinations) over the first 12 000 candles of the hourly EUR/USD history of the shared
// data, in-sample 2 000 and out-of-sample 1 000 candles: 10 windows, each 25 in-sample runs of
// 2 000 candles plus the chosen combination in and out of sample. Timed with 1, 4 and 8 jobs;
// not timed: opening the sessions (an untimed warm-up analysis opens every worker's).
// Parallel efficiency = time(1) / (N x time(N)).
//
// Measured (Release, the 15-core build machine shared with seven other builds, load 26 to 46):
// Monte Carlo 140-170 ms for shuffle and bootstrap alike (about 70 million replayed deals a
// second); walk-forward 374-608 ms with 1 job, 163-267 ms with 4, 131-287 ms with 8 (the
// optimiser's own benchmark on the same machine at the same time: 1.69 s, 0.53 s, 0.59 s).

#include "core/analysis/MonteCarlo.h"
#include "core/analysis/WalkForward.h"
#include "core/history/RandomHistory.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

using namespace kestrelon::core;

std::vector<Deal> syntheticDeals(std::size_t count)
{
    RandomGenerator random(2026);
    std::vector<Deal> deals;
    for (std::size_t i = 0; i < count; ++i) {
        const double pips = static_cast<double>(random.below(101)) - 40.0;
        deals.push_back(Deal { static_cast<int>(i), static_cast<int>(i) + 1, 1.1, 1.1, pips, pips });
    }
    return deals;
}

void monteCarlo(benchmark::State& state, ResamplingMethod method)
{
    const std::vector<Deal> deals = syntheticDeals(1000);
    MonteCarloOptions options;
    options.runs = 10000;
    options.method = method;
    options.startDeposit = 10000;
    options.marginCallLevel = 10;
    for (auto _ : state) {
        auto result = runMonteCarlo(deals, options);
        if (!result)
            throw std::runtime_error(result.error().message);
        benchmark::DoNotOptimize(result->usdMIDD.mean);
    }
    state.counters["deals/s"] = benchmark::Counter(1000.0 * 10000.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MonteCarloShuffle(benchmark::State& state)
{
    monteCarlo(state, ResamplingMethod::Shuffle);
}
void BM_MonteCarloBootstrap(benchmark::State& state)
{
    monteCarlo(state, ResamplingMethod::Bootstrap);
}
BENCHMARK(BM_MonteCarloShuffle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonteCarloBootstrap)->Unit(benchmark::kMillisecond);

SessionWorkers& workersFor(int jobs)
{
    static std::map<int, std::unique_ptr<SessionWorkers>> pool;
    auto& workers = pool[jobs];
    if (!workers) {
        SessionOptions options;
        options.history = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_60.txt";
        options.tradingSystem = std::string(KESTRELON_SOURCE_DIR) + "/samples/MABracket.pas";
        options.deposit = "10000";
        options.lastCandle = "12000";
        workers = std::make_unique<SessionWorkers>(options, jobs);
        if (Result<void> opened = workers->open(); !opened)
            throw std::runtime_error(opened.error().message);
        // every worker opens its session on its first task: one untimed analysis opens them all
        WalkForwardOptions warmUp;
        warmUp.inSample = 2000;
        warmUp.outOfSample = 1000;
        if (auto report = runWalkForward(*workers, warmUp); !report)
            throw std::runtime_error(report.error().message);
    }
    return *workers;
}

void BM_WalkForward(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    SessionWorkers& workers = workersFor(jobs);
    WalkForwardOptions options;
    options.inSample = 2000;
    options.outOfSample = 1000;
    std::size_t windows = 0;
    for (auto _ : state) {
        auto report = runWalkForward(workers, options);
        if (!report)
            throw std::runtime_error(report.error().message);
        windows = report->windows.size();
        benchmark::DoNotOptimize(report->chained.usdProfit);
    }
    state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BM_WalkForward)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
