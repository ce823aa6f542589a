// Trading systems run by the script engine over a whole history, end to end without the load.
//
// Workloads:
//  - BM_MaCrossover/<syntax>: the moving-average crossover system (two Move calls per candle,
//    the position reversed on every cross) in each of the four syntaxes, over the largest
//    1-minute history (EURUSD_1.txt). Timed: one run loop from the first candle to the end (the
//    reset, every candle's execution step with its script run, orders, deals and statistics).
//    Not timed: reading the file, attaching and compiling the system, one warm-up run. Counters
//    "candles/s" and "marks" (deal-list records of the run).
//
//  - BM_SmaRunningSums, BM_SmaMove: the reversal system of a 10- and a 30-candle simple average
//    of the closes (bench/systems): the script keeping its own running sums from one Get(_Close)
//    per candle, and the same through Move(10, _Close) and Move(30, _Close).
//
//  - BM_EmptySystem: the same loop with a trading system that does nothing ("begin end."), the
//    share of the execution step, variable publishing and read-back without script work.
//
// The target is at least one million candles per second on one core for PascalScript, and the
// other syntaxes within 10 % of it; for the SMA systems 4 M (running sums) and 3 M (Move) candles
// per second, for the empty system 6 M.
//
// Instructions per candle of the run loop (callgrind, kestrelon-cli run over EURUSD_1.txt with a
// deposit of 1,000,000, Release), before and after publishing only the variables a script names,
// the cheaper host calls (Get of a plain field, coding fields parsed once, defaults as one
// MoveRange converted at compile time, constant arguments read in place by CallHostConst), the
// compare-and-jump conditions, no clock read per run and Move from running sums:
//     running sums  7,824 -> 3,474      Move 10/30  6,441 -> 3,456      empty  3,974 -> 1,660
// One Get(_Close) about 1,960 -> 234 instructions. Side by side in a quieter minute of the shared
// machine: empty 4.2 -> 8.7 M candles/s, running sums 1.4 -> 4.2 M/s, Move 1.8 -> 3.6 M/s.
// What is left per candle for the running-sum system: the VM (the Get call 68 of it now, see below), the variables kept
// and written and the read-back about 570 (the copy of the published values and of the Layers array kept for reads by
// name is most of it), the layer store 220, the execution step and the Dealer made per candle about 600 (position
// profits, margin check, order marks, roll-over, the start deposit parsed).
//
// The cost of one host call is measured by tools/call-cost.sh: two PascalScript systems looping 100
// times a candle over EURUSD_D.txt under callgrind, one with the statement as the loop's body and
// one with an empty body; (instructions with - without) / (100 x 5,015 candles), the store of the
// result included. `bash tools/call-cost.sh build/src/cli/kestrelon-cli 'C:= Get(_Close);'`.
// C:= Get(_Close) cost 255 (the 234 above is the same less the 22 that storing a constant costs),
// 230 with the script functions registered as direct handlers (a plain function per function, no
// std::function and no switch), 68 with the host's reader for constant calls (CallHostConst
// without arguments calls it, the result written straight into C: the reader tests for a chart
// and reads the field, about 36, the instruction about 30). Likewise C:= Move(10, _Close)
// 224 -> 142, C:= PriceChannel(10, _High) 269 -> 161, the general C:= Get(_Close, 1, I) 681 -> 657;
// a library call such as C:= Sqrt(I) 215 -> 214. The whole kestrelon-cli run over EURUSD_1.txt:
// running sums 4,676 -> 4,491 instructions a candle, Move 10/30 4,643 -> 4,432, empty unchanged
// (1,128).

#include "core/dealer/RunDriver.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"
#include "core/script/ScriptHostHooks.h"
#include "core/script/ScriptLines.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kestrelon::core;
using kestrelon::engine::Syntax;

const std::string kSystems = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/systems/";
// Enough money for the SMA systems to trade to the end of the history (no margin call).
const char* const kLargeDeposit = "1000000";
const std::string kBenchSystems = std::string(KESTRELON_SOURCE_DIR) + "/bench/systems/";

void runSystem(benchmark::State& state, Syntax syntax, std::vector<std::string> lines, const char* deposit = nullptr);

void runMaCrossover(benchmark::State& state, Syntax syntax, const char* file)
{
    Result<std::vector<std::string>> lines = readScriptLines(kSystems + file);
    if (!lines) {
        state.SkipWithError(lines.error().message.c_str());
        return;
    }
    runSystem(state, syntax, *lines);
}

void runSystem(benchmark::State& state, Syntax syntax, std::vector<std::string> lines, const char* deposit)
{
    Workbench bench;
    if (deposit != nullptr)
        bench.desk.startAccount = deposit;
    RunDriver driver(bench);
    ScriptHostHooks hooks(bench);
    bench.hooks = HistoryHooks { &hooks, &driver, nullptr };
    bench.startupComplete = true;
    Chart& chart = bench.createChart();
    bench.makeCurrent(chart);
    chart.profile.loopAfterHistoryLoaded = false; // the load processes the first candle only
    Result<void> loaded = loadHistory(bench, LoadMode::Interactive, std::string(KESTRELON_SHARED_DATA) + "/EURUSD_1.txt");
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    ScriptTradingSystem& system = scriptSystemOf(chart);
    system.setSyntax(syntax);
    system.setLines(std::move(lines));
    if (!hooks.compileScript(chart)) {
        state.SkipWithError(hooks.lastCompileMessage().c_str());
        return;
    }
    // One untimed run first: the chart's per-candle layer storage is created on first use, and the
    // page faults of that first touch would otherwise land on whichever benchmark runs first.
    driver.runLoop(LoopKind::Loop);
    std::int64_t candles = 0;
    for (auto _ : state) {
        driver.runLoop(LoopKind::Loop);
        candles += chart.num - chart.minCandle() + 1;
    }
    if (!chart.trading.lastRunError.empty())
        state.SkipWithError(chart.trading.lastRunError.c_str());
    state.counters["candles/s"] = benchmark::Counter(static_cast<double>(candles), benchmark::Counter::kIsRate);
    state.counters["marks"] = static_cast<double>(chart.positionMarks().size());
}

void BM_MaCrossover_Pascal(benchmark::State& state)
{
    runMaCrossover(state, Syntax::PascalScript, "ma_cross.pas");
}
void BM_MaCrossover_Cpp(benchmark::State& state)
{
    runMaCrossover(state, Syntax::CppScript, "ma_cross.cpps");
}
void BM_MaCrossover_JScript(benchmark::State& state)
{
    runMaCrossover(state, Syntax::JScript, "ma_cross.js");
}
void BM_MaCrossover_Basic(benchmark::State& state)
{
    runMaCrossover(state, Syntax::BasicScript, "ma_cross.vb");
}

// The reversal system of two simple moving averages (10 and 30 closes): with the sums kept by
// the script itself (one Get(_Close) per candle), and through Move(10, _Close) and Move(30, _Close).
void BM_SmaRunningSums(benchmark::State& state)
{
    Result<std::vector<std::string>> lines = readScriptLines(kBenchSystems + "sma_sums.pas");
    if (!lines) {
        state.SkipWithError(lines.error().message.c_str());
        return;
    }
    runSystem(state, Syntax::PascalScript, *lines, kLargeDeposit);
}

void BM_SmaMove(benchmark::State& state)
{
    Result<std::vector<std::string>> lines = readScriptLines(kBenchSystems + "sma_move.pas");
    if (!lines) {
        state.SkipWithError(lines.error().message.c_str());
        return;
    }
    runSystem(state, Syntax::PascalScript, *lines, kLargeDeposit);
}

void BM_EmptySystem(benchmark::State& state)
{
    runSystem(state, Syntax::PascalScript, { "// empty", "begin", "end.", "" });
}

BENCHMARK(BM_EmptySystem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmaRunningSums)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmaMove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaCrossover_Pascal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaCrossover_Cpp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaCrossover_JScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaCrossover_Basic)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
