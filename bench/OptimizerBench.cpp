// The optimiser over a real history.
//
// Workload: the moving-average crossover trading system (PascalScript, tests/core/script/fixtures/
// ma_crossover.pas) over the hourly EUR/USD history of the shared data (32 668 candles), a grid of
// two parameters, Fast 2..11 step 1 and Slow 12..30 step 2: 10 x 10 = 100 combinations. Each
// combination is compiled afresh, run from the first candle to the end and dropped into the
// journal, exactly as kestrelon-cli optimize does.
//
// Timed: one whole optimisation (dry run, the combinations on the workers, the replay into the
// journal). Not timed: opening the sessions (loading the history and compiling, once per worker).
// Reported: combinations per second, for one job and for one job per core.
//
// Parallel efficiency = (combinations/s with N jobs) / (N x combinations/s with one job).
// Also reported: the CPU time of one combination on its worker thread ("cpu_ms/combination"); when
// it stays the same for every N, the workers do not slow each other down, and a lower efficiency
// comes from cores that are not free (other processes) or from the last, partial round of the grid.
//
// After the per-candle work of the script host was cut (variables a script names only, cheaper
// host calls, Move from running sums), on the shared 15-core machine (load 28-35 from the other
// builds, so the figures move by a third from run to run), before -> after, the same hour:
//   cpu_ms/combination  1 job 25.6 -> 11.2-15.4   4 jobs 25.5 -> 15.1-16.1   15 jobs 20.5 -> 15.3-17.2
//   combinations/s      1 job 35 -> 42-64        4 jobs 98 -> 79-243        15 jobs 126 -> 121-463
// The parallel efficiency cannot be read on cores that other processes hold (84-94 % with 4 and 8
// jobs in the quieter run, 48 % with 15: 100 combinations in 7 rounds of 15); the CPU time per
// combination no longer rises from 17 to 23-26 ms as it did with 4-15 workers. Compiling the
// system per combination costs well under 1 % of a combination here (callgrind), so the sessions
// still compile afresh for each one.

#include "core/results/StatisticsJournal.h"
#include "core/script/Optimizer.h"
#include "core/script/TradingSystemSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace {

using namespace kestrelon::core;

class JournalAdapter final : public OptimizationJournal {
public:
    void clear() override { journal.clear(); }
    void addRow(const JournalRow& row) override { journal.addRow(row); }
    std::string status() const override { return journal.statusText(); }
    bool hasRows() const override { return journal.hasRuns(); }
    StatisticsJournal journal;
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class SessionRunner final : public CombinationRunner {
public:
    SessionRunner(TradingSystemSession& session, std::atomic<double>& cpuSeconds)
        : m_session(session), m_cpuSeconds(cpuSeconds)
    {
    }
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        const double start = threadCpuSeconds();
        auto row = m_session.runCombination(table, false);
        if (!row)
            throw std::runtime_error(row.error().message);
        const double used = threadCpuSeconds() - start;
        double total = m_cpuSeconds.load();
        while (!m_cpuSeconds.compare_exchange_weak(total, total + used)) { }
        return *row;
    }

private:
    TradingSystemSession& m_session;
    std::atomic<double>& m_cpuSeconds;
};

// Sessions stay open for all benchmarks (opening is setup).
std::vector<std::unique_ptr<TradingSystemSession>>& sessions(std::size_t count)
{
    static std::vector<std::unique_ptr<TradingSystemSession>> open;
    SessionOptions options;
    options.history = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_60.txt";
    options.tradingSystem = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/ma_crossover.pas";
    options.runAfterLoad = false;
    while (open.size() < count) {
        auto session = TradingSystemSession::open(options);
        if (!session)
            throw std::runtime_error(session.error().message);
        open.push_back(std::move(*session));
    }
    return open;
}

void optimizeGrid(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    auto& open = sessions(static_cast<std::size_t>(jobs));
    const ExternalParameterTable grid = open.front()->document().settings.parameters;
    int runs = 0;
    std::atomic<double> cpuSeconds { 0.0 };
    for (auto _ : state) {
        ExternalParameterTable table = grid;
        JournalAdapter journal;
        TradeLog log;
        std::size_t next = 0;
        auto makeRunner = [&] { return std::make_unique<SessionRunner>(*open[next++], cpuSeconds); };
        const OptimizationResult result
            = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false });
        runs += result.runs;
        benchmark::DoNotOptimize(journal.journal.statusText());
    }
    state.counters["combinations/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
    state.counters["jobs"] = jobs;
    state.counters["cpu_ms/combination"] = runs > 0 ? 1000.0 * cpuSeconds.load() / runs : 0.0;
}

int cores()
{
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

} // namespace

BENCHMARK(optimizeGrid)->Arg(1)->Arg(4)->Arg(8)->Arg(cores())->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
