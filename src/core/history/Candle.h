#pragma once
// One candle of a history and the per-candle records a chart keeps beside its series.
//
// TCandleRec is eight packed 64-bit reals in the order the program has always stored them. Candles
// are numbered from 1; entry 0 of every per-candle array holds zeros.

#include <cstddef>

namespace kestrelon::core {

struct TCandleRec {
    double date = 0; // whole days since 30 December 1899, no time part
    double time = 0; // time of day as a fraction of a day, 0 <= time < 1
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;      // a whole number stored as a real
    double candleColor = 0; // colour the script asked for; -1 = none (profile's white/black)
};
static_assert(sizeof(TCandleRec) == 8 * sizeof(double), "TCandleRec is eight packed reals");

// One record of the deal list: a position segment or an account change (deposit or withdrawal:
// both candles the current candle, both prices -1, 0 pips, the amount in dollars).
struct TPositionMarkRec {
    double openCandle = 0;
    double openPrice = 0;
    double closeCandle = 0; // 0 while the position is open
    double closePrice = 0;
    double pips = 0;
    double dollars = 0;
};

// One pending order shown on a candle.
struct TOrderMarkRec {
    double candle = 0;
    double rate = 0;
    double waiting = 0; // 1 when the order was still waiting
    double lot = 0;
    double orderNumber = 0;
};

// Field numbers shared by the candle parameter operation, the period candle and the scripts
// (_Date = 1 ... _Volume = 7).
enum class CandleField { Locate = 0, Date = 1, Time = 2, Open = 3, High = 4, Low = 5, Close = 6, Volume = 7 };

} // namespace kestrelon::core
