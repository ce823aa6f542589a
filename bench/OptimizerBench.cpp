// The optimiser over a real history.
//
// Workload: the moving-average crossover trading system (PascalScript, tests/core/script/fixtures/
// ma_crossover.pas) over the hourly EUR/USD history of the shared data (32 668 candles), a grid of
// two parameters, Fast 2..16 step 1 and Slow 12..30 step 2: 15 x 10 = 150 combinations (ten full
// rounds for 15 workers). Each worker compiles the system once; every combination restores the
// state right after that compilation, runs from the first candle to the end and is dropped into
// the journal, exactly as kestrelon-cli optimize does.
//
// optimizeGrid/N: one whole optimisation with N jobs (dry run, the combinations on the workers,
// the in-order replay into the journal). Not timed: opening the sessions (loading the history and
// compiling, once per worker).
// independentWorkers/N: the control. N threads run the same combinations on their own sessions,
// taking the next one from a shared counter, with no result window, replay or journal. What
// optimizeGrid loses against it is the optimiser's own cost.
//
// Reported: combinations per second, the CPU time of one combination on its worker thread
// ("cpu_ms/combination"), the parallel efficiency, (combinations/s with N jobs) / (N x
// combinations/s with one job of the same benchmark in the same process), and for optimizeGrid
// the calling thread's CPU time per combination (the dry run and the replay, "replay_ms").
//
// What made the workers slow each other down, and what is left (15-core KVM guest, AMD EPYC,
// shared with other work; the guest has no hardware counters, so CPU time per combination, page
// faults and allocations are the evidence):
//  - string storage shared between the workers' programs: a string default of a host function
//    (Profit's Currency, SetOrder's OrderType) or a string constant of the global scope was the
//    scope's own storage in every program, so each such call on every worker counted references
//    on one cache line. A system calling Profit(rate, rate) ten times a candle took 2-4 times the
//    CPU per combination with 15 workers as with one; its programs now own their constants and it
//    takes the same (kestrelon-cli optimize, 30 combinations, --jobs 1 against --jobs 15);
//  - compiling per combination (under 1 % of a combination, about a quarter of its allocations):
//    the workers compile once and restore the state right after compiling;
//  - left: a combination allocates about 1 600 small blocks (a few per deal) and takes no page
//    faults, and the calling thread's dry run and replay cost 0.02-0.05 ms per combination. The
//    CPU time per combination of this system still rises with the number of busy cores, by as
//    much when the 15 workers are 15 separate processes (no shared heap, atomics or cache lines)
//    as when they are threads, and by as much for the control as for the optimiser (run in
//    turns, optimizeGrid/15 gives 2-3 % fewer combinations/s than independentWorkers/15),
//    while a fixed integer loop keeps its CPU time at any number of threads: what is left is the
//    cores and caches the workers share, not contention inside the program.
//    tools/optimizer-scaling.sh takes these figures.

#include "core/results/StatisticsJournal.h"
#include "core/script/Optimizer.h"
#include "core/script/TradingSystemSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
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

// The file's table with Fast searched up to 16: 150 combinations.
ExternalParameterTable grid(TradingSystemSession& session)
{
    ExternalParameterTable table = session.document().settings.parameters;
    for (int row = 1; row < table.rowCount(); ++row)
        if (table.cell(row, ParameterColumn::Name) == "Fast")
            table.setCell(row, ParameterColumn::Max, "16");
    return table;
}

// Combinations per second of the one-job run of each benchmark, for the efficiency of the others.
double& oneJobRate(const std::string& benchmark)
{
    static std::map<std::string, double> rates;
    return rates[benchmark];
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every run reports every counter (the CSV output needs the same columns in each row).
void report(benchmark::State& state, const std::string& benchmark, int jobs, int runs, double cpuSeconds, double wall,
            double replaySeconds)
{
    state.counters["combinations/s"] = benchmark::Counter(runs, benchmark::Counter::kIsRate);
    state.counters["jobs"] = jobs;
    state.counters["cpu_ms/combination"] = runs > 0 ? 1000.0 * cpuSeconds / runs : 0.0;
    const double rate = wall > 0 ? runs / wall : 0.0;
    if (jobs == 1)
        oneJobRate(benchmark) = rate;
    state.counters["efficiency_%"]
        = oneJobRate(benchmark) > 0 ? 100.0 * rate / (jobs * oneJobRate(benchmark)) : 0.0; // 0: no one-job run
    // The calling thread's own work with several jobs (the dry run and the in-order replay); 0 with
    // one job (the calling thread runs the combinations) and for the control (no replay).
    state.counters["replay_ms/combination"] = runs > 0 ? 1000.0 * replaySeconds / runs : 0.0;
}

void optimizeGrid(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    auto& open = sessions(static_cast<std::size_t>(jobs));
    const ExternalParameterTable table0 = grid(*open.front());
    int runs = 0;
    std::atomic<double> cpuSeconds { 0.0 };
    double wall = 0.0;
    double replaySeconds = 0.0;
    for (auto _ : state) {
        const double start = wallSeconds();
        ExternalParameterTable table = table0;
        JournalAdapter journal;
        TradeLog log;
        std::size_t next = 0;
        auto makeRunner = [&] { return std::make_unique<SessionRunner>(*open[next++], cpuSeconds); };
        const double replayStart = threadCpuSeconds();
        const OptimizationResult result
            = optimizeInParallel(table, journal, log, makeRunner, ParallelOptions { jobs, false });
        if (jobs > 1)
            replaySeconds += threadCpuSeconds() - replayStart;
        runs += result.runs;
        benchmark::DoNotOptimize(journal.journal.statusText());
        wall += wallSeconds() - start;
    }
    report(state, "optimizeGrid", jobs, runs, cpuSeconds.load(), wall, replaySeconds);
}

void independentWorkers(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    auto& open = sessions(static_cast<std::size_t>(jobs));
    const std::vector<ExternalParameterTable> combinations = listCombinations(grid(*open.front()));
    int runs = 0;
    std::atomic<double> cpuSeconds { 0.0 };
    double wall = 0.0;
    for (auto _ : state) {
        const double start = wallSeconds();
        std::atomic<std::size_t> next { 0 };
        std::vector<std::thread> threads;
        for (int i = 0; i < jobs; ++i) {
            threads.emplace_back([&, i] {
                SessionRunner runner(*open[static_cast<std::size_t>(i)], cpuSeconds);
                for (std::size_t k = next++; k < combinations.size(); k = next++)
                    benchmark::DoNotOptimize(runner.run(combinations[k]));
            });
        }
        for (auto& thread : threads)
            thread.join();
        runs += static_cast<int>(combinations.size());
        wall += wallSeconds() - start;
    }
    report(state, "independentWorkers", jobs, runs, cpuSeconds.load(), wall, 0.0);
}

int cores()
{
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

} // namespace

BENCHMARK(optimizeGrid)->Arg(1)->Arg(4)->Arg(8)->Arg(cores())->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(independentWorkers)->Arg(1)->Arg(4)->Arg(8)->Arg(cores())->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
