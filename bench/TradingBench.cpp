// Trading simulator benchmarks. Workloads:
//  - StopOrderAndReversals: the run loop (acLoop from the first candle) over the largest 1-minute
//    history of the shared data (EURUSD_1.txt, 745077 candles) with a trading system written in C++
//    that reverses its position every 50 candles and keeps one stop order on it most of the time
//    (placed 5 candles after the reversal, moved 20 candles later, deleted 5 candles before the next
//    reversal: alive on 80% of the candles), draws into all 5 layers of the chart (a rate on every
//    candle, a width and a colour per layer, as scripts usually set them) and logs every trade.
//    Times the whole loop including the reset at its start; the history is loaded once outside the
//    timed loop.
//    Counters: candles per second, and the chart's heap bytes per candle after a run (series,
//    layers, marks, order list, trade log), counted by a global allocation hook.
//  - ProcessCandleOnly: the same, stepping candles by hand without the run loop around them.
//
// Memory after a run, per candle: the candle 64 bytes; layers 5 x (8 + 4 + 4) = 80 bytes (a real
// column for each rate, whole-number columns for the widths and colours, see Chart); order marks
// 40 bytes for each candle with a live order (32 here); the deal list and the trade log the rest.
//
// Instructions per candle (callgrind, Release, the first loop): about 4000 with 25 reals per candle
// stored through Chart::setLayerValue, about 2390 with the layer columns and the row store (of
// which about 160 zero-fill the new columns on the chart's first run only). Still to go for
// 5 M candles/s: the layer store (about 450 a candle), the trade events (order and position texts,
// log lines: about 600 spread over the candles), the script variables and the Dealer made per step
// (a few hundred), the order scan, margin call and order marks.
// Memory per candle after a run: 311 bytes with reals for every layer value, 191 now.
// Averaged over two loops (the first with the zero-fill): about 2420 instructions per candle before
// the layer columns were written through data pointers, the per-step caches and order-text
// searches made cheaper and the script variables kept between steps; about 2230 after. The layer
// store is still the largest item (about 330 a candle: two pointer tests and a compare per
// attribute); the copies of the Layers array into and out of this system's own members cost
// about 60.

#include "core/dealer/Dealer.h"
#include "core/dealer/RunDriver.h"
#include "core/history/Chart.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Workbench.h"
#include "core/trading/TradingSystem.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>

namespace {

std::atomic<long long> g_liveBytes { 0 };

} // namespace

void* operator new(std::size_t size)
{
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    g_liveBytes += static_cast<long long>(malloc_usable_size(pointer));
    return pointer;
}
void operator delete(void* pointer) noexcept
{
    if (pointer != nullptr)
        g_liveBytes -= static_cast<long long>(malloc_usable_size(pointer));
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

namespace kestrelon::core {
namespace {

// Reverses every 50 candles and keeps one stop order on the position.
class ReversalSystem final : public TradingSystem {
public:
    int lineCount() const override { return 40; }
    const CompileError* compileError() const override { return nullptr; }
    void writeVariables(const ScriptVariables& variables, const LayersArray& layers) override
    {
        m_num = variables.num;
        m_openLot = variables.openLot;
        m_layers = layers;
        m_setLot = 0;
    }
    Result<void> run(Dealer& dealer) override
    {
        const double close = dealer.currentCandle().close;
        for (int layer = 1; layer <= 5; ++layer) {
            m_layers.setValue(layer, 1, close + layer * 0.0001);
            m_layers.setValue(layer, 2, 2);                // lrWidth
            m_layers.setValue(layer, 3, 0x808000 + layer); // lrColor
        }
        const int phase = m_num % 50;
        if (phase == 0) {
            m_setLot = m_openLot == 0 ? 10000 : -2 * m_openLot;
        } else if (m_openLot != 0 && phase == 5) {
            m_order = placeStop(dealer, 30, 0);
        } else if (m_openLot != 0 && phase == 25 && m_order != 0) {
            placeStop(dealer, 20, m_order);
        } else if (phase == 45 && m_order != 0) {
            dealer.orders().deleteOrders(m_order);
            m_order = 0;
        }
        return {};
    }
    Result<bool> readTerminate() override { return false; }
    Result<void> readLayers(LayersArray& layers) override
    {
        layers = m_layers;
        return {};
    }
    Result<double> readCandleColor() override { return -1.0; }
    Result<std::int64_t> readSetLot() override { return m_setLot; }

private:
    // A stop that closes the position, pips away from the current price on the losing side.
    std::int32_t placeStop(Dealer& dealer, int pips, std::int32_t id)
    {
        const std::int64_t lot = -m_openLot;
        const double current = dealer.currentPrice(lot);
        const double rate = dealer.addItems(current, lot > 0 ? pips : -pips);
        const Result<OrderResult> placed = dealer.orders().setOrder(rate, lot, 0, {}, id);
        if (!placed.ok() || !accepted(*placed))
            return id;
        const OrderValue number
            = dealer.orders().getOrder(6, static_cast<std::int32_t>(dealer.chart().trading.orders.size() - 1));
        return id != 0 ? id : std::get<std::int32_t>(number);
    }

    int m_num = 0;
    std::int64_t m_openLot = 0;
    std::int64_t m_setLot = 0;
    std::int32_t m_order = 0;
    LayersArray m_layers;
};

struct LoadedHistory {
    Workbench workbench;
    Chart* chart = nullptr;
    long long bytesBefore = 0;

    LoadedHistory()
    {
        workbench.desk.layers.reset(5);
        workbench.desk.startAccount = "1000000"; // the spread of 15000 reversals must not drain it
        bytesBefore = g_liveBytes.load();
        Chart& created = workbench.createChart();
        workbench.makeCurrent(created);
        const Result<void> loaded
            = loadHistory(workbench, LoadMode::Interactive, std::string(KESTRELON_SHARED_DATA) + "/EURUSD_1.txt");
        if (!loaded.ok())
            return;
        chart = workbench.currentChart();
        chart->trading.system = std::make_unique<ReversalSystem>();
    }
};

void StopOrderAndReversals(benchmark::State& state)
{
    LoadedHistory history;
    if (history.chart == nullptr) {
        state.SkipWithError("EURUSD_1.txt could not be loaded");
        return;
    }
    RunDriver driver(history.workbench);
    for (auto _ : state) {
        driver.runLoop(LoopKind::Loop);
        benchmark::DoNotOptimize(history.chart->trading.statistics.tradeCount);
    }
    const double candles = history.chart->cnt();
    state.counters["candles_per_second"]
        = benchmark::Counter(candles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_candle"] = static_cast<double>(g_liveBytes.load() - history.bytesBefore) / candles;
    state.counters["deals"] = static_cast<double>(history.chart->trading.statistics.tradeCount);
    state.counters["log_lines"] = static_cast<double>(history.chart->log.size());
    state.counters["order_marks"] = static_cast<double>(history.chart->orderMarkCount());
}
BENCHMARK(StopOrderAndReversals)->Unit(benchmark::kMillisecond);

void ProcessCandleOnly(benchmark::State& state)
{
    LoadedHistory history;
    if (history.chart == nullptr) {
        state.SkipWithError("EURUSD_1.txt could not be loaded");
        return;
    }
    Workbench& workbench = history.workbench;
    Chart& chart = *history.chart;
    for (auto _ : state) {
        Dealer(chart, workbench.desk, workbench.logPrefix, workbench.loopRunning).clearStatistic(0);
        chart.log.clear();
        for (int num = 1; num <= chart.cnt(); ++num) {
            chart.num = num;
            Dealer(chart, workbench.desk, workbench.logPrefix, workbench.loopRunning).processCandle();
        }
    }
    state.counters["candles_per_second"] = benchmark::Counter(
        static_cast<double>(chart.cnt()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ProcessCandleOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrelon::core
