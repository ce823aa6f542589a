// History benchmarks.
//
// Workloads:
// - HistoryLoad/EURUSD_1: read and parse the largest 1-minute history of the shared data
//   (745,077 lines) from disk; reports lines per second and the bytes the loaded series takes per
//   candle (the series and its per-candle arrays as a chart holds them after the load).
// - HistoryParse/EURUSD_1: the same parse from text already in memory (no file reading).
// - HistoryLoad/EURUSD_1Cached: the same candles read from the binary history cache (41.7 MB for
//   745,077 candles): about 50 ms against 120 ms for the text load (shared machine, CPU time).
// - HistoryConvert/MillionMinutesToHour: convert 1,000,000 one-minute candles (continuous minutes)
//   to "1 час" in place; the series is rebuilt outside the timed part of each iteration.
// - HistoryConvert/EURUSD_1ToDay: the real 1-minute history to "день" (Sunday rules, holidays).

#include "core/history/Chart.h"
#include "core/history/HistoryCache.h"
#include "core/history/HistoryFile.h"
#include "core/history/PeriodConversion.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace kestrelon::core;

const std::string kEurUsd1 = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_1.txt";

void HistoryLoad(benchmark::State& state)
{
    std::size_t lines = 0;
    double bytesPerCandle = 0;
    for (auto _ : state) {
        Result<ParsedHistory> parsed = readHistoryFile(kEurUsd1, 0);
        if (!parsed) {
            state.SkipWithError(parsed.error().message.c_str());
            return;
        }
        lines += static_cast<std::size_t>(parsed->cnt());
        Chart chart;
        chart.setSeries(std::move(parsed->candles));
        bytesPerCandle = static_cast<double>(chart.seriesBytes()) / chart.cnt();
        benchmark::DoNotOptimize(chart.candle(chart.cnt()).close);
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["bytes/candle"] = bytesPerCandle;
}
BENCHMARK(HistoryLoad)->Name("HistoryLoad/EURUSD_1")->Unit(benchmark::kMillisecond)->UseRealTime();

void HistoryParse(benchmark::State& state)
{
    std::ifstream file(kEurUsd1, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    std::size_t lines = 0;
    for (auto _ : state) {
        Result<ParsedHistory> parsed = parseHistoryText(text, kEurUsd1, 0);
        if (!parsed) {
            state.SkipWithError("the history does not parse");
            return;
        }
        lines += static_cast<std::size_t>(parsed->cnt());
        benchmark::DoNotOptimize(parsed->candles.data());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(HistoryParse)->Name("HistoryParse/EURUSD_1")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same candles from the binary history cache (written once, outside the timed loop, into a
// cache folder of the benchmark's own under the system's temporary folder).
void HistoryCachedLoad(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrelon-bench-cache";
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    {
        HistoryFileText file;
        if (!file.open(kEurUsd1).ok()) {
            state.SkipWithError("the history does not open");
            return;
        }
        Result<ParsedHistory> parsed = parseHistoryText(file.text(), kEurUsd1, 0);
        if (!parsed) {
            state.SkipWithError("the history does not parse");
            return;
        }
        storeCachedHistory(kEurUsd1, file.text(), *parsed);
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        std::optional<ParsedHistory> cached = loadCachedHistory(kEurUsd1, 0);
        if (!cached) {
            state.SkipWithError("no cached copy");
            break;
        }
        lines += static_cast<std::size_t>(cached->cnt());
        benchmark::DoNotOptimize(cached->candles.data());
    }
    std::filesystem::remove_all(folder);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(HistoryCachedLoad)->Name("HistoryLoad/EURUSD_1Cached")->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<TCandleRec> continuousMinutes(int count)
{
    std::vector<TCandleRec> candles(static_cast<std::size_t>(count) + 1);
    const double start = 43831; // 1 January 2020
    for (int i = 1; i <= count; ++i) {
        TCandleRec& c = candles[static_cast<std::size_t>(i)];
        const int minute = i - 1;
        c.date = start + minute / 1440;
        c.time = (minute % 1440) * 60000.0 / 86400000.0;
        c.open = 1.1 + (i % 97) * 0.0001;
        c.high = c.open + 0.0003;
        c.low = c.open - 0.0002;
        c.close = c.open + 0.0001;
        c.volume = i % 13;
        c.candleColor = -1;
    }
    return candles;
}

void ConvertMinutesToHour(benchmark::State& state)
{
    const std::vector<TCandleRec> source = continuousMinutes(1000000);
    for (auto _ : state) {
        state.PauseTiming();
        Chart chart;
        chart.setSeries(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(convertSeries(chart, "1 час"));
    }
    state.counters["candles/s"]
        = benchmark::Counter(1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ConvertMinutesToHour)->Name("HistoryConvert/MillionMinutesToHour")->Unit(benchmark::kMillisecond);

void ConvertEurUsdToDay(benchmark::State& state)
{
    Result<ParsedHistory> parsed = readHistoryFile(kEurUsd1, 0);
    if (!parsed) {
        state.SkipWithError(parsed.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Chart chart;
        chart.setSeries(parsed->candles);
        state.ResumeTiming();
        benchmark::DoNotOptimize(convertSeries(chart, "день"));
    }
}
BENCHMARK(ConvertEurUsdToDay)->Name("HistoryConvert/EURUSD_1ToDay")->Unit(benchmark::kMillisecond);

} // namespace
