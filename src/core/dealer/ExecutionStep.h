#pragma once
// The candle execution step (ProcessCandle) of a dealer: everything that happens on one candle -
// the candle shown, the start of the range, the margin call, the orders, the roll-over, the trading
// system's run with its read-back, and the end-of-range checks (ExecutionStep.cpp tells the order
// and the trigger rules; ExecutionScript.cpp the trading-system part).
//
// An ExecutionStep is a view over a Dealer, made for one candle; it keeps no state of its own.

#include <cstddef>
#include <cstdint>

namespace kestrelon::core {

class Chart;
class Dealer;
class TradingSystem;
struct DeskState;
struct TCandleRec;

class ExecutionStep {
public:
    explicit ExecutionStep(Dealer& dealer);

    // ProcessCandle for the chart's candle Num.
    void run();

private:
    // The chart's candle Num (as Dealer::currentCandle, read from the chart held here).
    const TCandleRec& currentCandle() const;
    void showStartOfRange();
    void checkMarginCall();
    void executeOrders();
    bool triggers(std::size_t index, std::int64_t lastParent) const;
    bool passesPathTest(std::size_t index, double rate, std::int64_t lastParent) const;
    bool executeOrder(std::size_t index, std::int64_t& lastParent);
    void rollOver();
    bool runSystem();
    bool readBack(TradingSystem& system, int layers);
    void recordOrderMarks();
    void storeLayers(int layers);
    void checkEndOfRange();

    Dealer& m_dealer;
    Chart& m_chart;
    DeskState& m_desk;
};

} // namespace kestrelon::core
