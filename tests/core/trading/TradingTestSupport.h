#pragma once
// Shared pieces of the trading tests: a chart built from candles written inline, a desk, and a
// trading system written in C++ (a function called once per candle).

#include "core/common/OleDate.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/TradeLog.h"
#include "core/trading/TradingSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core::testing {

struct CandleText {
    int year, month, day, hour, minute;
    double open, high, low, close;
};

inline TCandleRec makeCandle(const CandleText& c)
{
    TCandleRec candle;
    candle.date = *encodeDate(c.year, c.month, c.day);
    candle.time = *encodeTime(c.hour, c.minute, 0);
    candle.open = c.open;
    candle.high = c.high;
    candle.low = c.low;
    candle.close = c.close;
    candle.candleColor = -1;
    return candle;
}

inline void setCandles(Chart& chart, const std::vector<CandleText>& candles)
{
    std::vector<TCandleRec> series(1);
    for (const CandleText& c : candles)
        series.push_back(makeCandle(c));
    chart.setSeries(std::move(series));
}

// What a C++ trading system hands back after a run.
struct SystemOutputs {
    bool terminate = false;
    std::int64_t setLot = 0;
    double candleColor = -1;
    std::optional<std::string> runError;
};

// A trading system whose run is a C++ function.
class CppSystem final : public TradingSystem {
public:
    using Body = std::function<void(Dealer&, const ScriptVariables&, SystemOutputs&, LayersArray&)>;

    explicit CppSystem(Body body) : m_body(std::move(body)) { }

    std::optional<CompileError> error;
    int lines = 10;
    std::vector<std::pair<std::string, double>> updates; // updateVariable calls
    ScriptVariables seen;                                // the last variables (views expire)
    std::string seenPrevState;

    int lineCount() const override { return lines; }
    const CompileError* compileError() const override { return error ? &*error : nullptr; }
    void writeVariables(const ScriptVariables& variables, const LayersArray& layers) override
    {
        seen = variables;
        seenPrevState = std::string(variables.prevState);
        seen.prevState = seenPrevState; // the workbench empties its text after the hand-over
        m_layers = layers;
        m_out = SystemOutputs {};
        m_out.setLot = variables.setLot;
        m_out.candleColor = variables.candleColor;
    }
    Result<void> run(Dealer& dealer) override
    {
        m_body(dealer, seen, m_out, m_layers);
        if (m_out.runError)
            return makeError("script.run", *m_out.runError);
        return {};
    }
    void updateVariable(std::string_view name, double value) override { updates.emplace_back(name, value); }
    void updateVariable(std::string_view name, bool value) override { updates.emplace_back(name, value ? 1 : 0); }
    Result<bool> readTerminate() override { return m_out.terminate; }
    Result<void> readLayers(LayersArray& layers) override
    {
        layers = m_layers;
        return {};
    }
    Result<double> readCandleColor() override { return m_out.candleColor; }
    Result<std::int64_t> readSetLot() override { return m_out.setLot; }

private:
    Body m_body;
    SystemOutputs m_out;
    LayersArray m_layers;
};

// A chart with a desk around it, positioned on candle num by hand (no run driver).
struct DealerBench {
    Chart chart;
    DeskState desk;
    LogPrefix prefix;
    bool loopRunning = true;

    explicit DealerBench(const std::string& pair = "EUR/USD")
    {
        chart.currency = pair;
        chart.period = "день";
        chart.historyPeriod = "день";
    }
    Dealer dealer() { return Dealer(chart, desk, prefix, loopRunning); }
    // Resets the run (start deposit desk.startAccount) and stands on candle num.
    void start(int num = 1)
    {
        chart.num = num;
        dealer().clearStatistic(0);
        stand(num);
    }
    void stand(int num)
    {
        chart.num = num;
        prefix.setCandle(chart.candle(num).date, chart.candle(num).time);
    }
    // Applies a script lot change at rate, dated with the current candle.
    void trade(std::int64_t lot, double rate)
    {
        const TCandleRec& candle = chart.candle(chart.num);
        dealer().positions().apply(LotChange { lot, chart.currency, rate, candle.time, candle.date });
    }
    std::vector<std::string> lines() const { return chart.log.shownLines(); }
    CppSystem& attach(CppSystem::Body body)
    {
        auto system = std::make_unique<CppSystem>(std::move(body));
        CppSystem& ref = *system;
        chart.trading.system = std::move(system);
        return ref;
    }
};

} // namespace kestrelon::core::testing
