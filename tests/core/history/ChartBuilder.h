#pragma once
// Small charts for the history tests: candles given by date, time and prices.

#include "core/common/OleDate.h"
#include "core/history/Chart.h"

#include <vector>

namespace kestrelon::core::testing {

struct CandleSpec {
    int year, month, day, hour, minute;
    double open, high, low, close, volume;
};

inline TCandleRec makeCandle(const CandleSpec& s)
{
    TCandleRec candle;
    candle.date = *encodeDate(s.year, s.month, s.day);
    candle.time = *encodeTime(s.hour, s.minute, 0);
    candle.open = s.open;
    candle.high = s.high;
    candle.low = s.low;
    candle.close = s.close;
    candle.volume = s.volume;
    candle.candleColor = -1;
    return candle;
}

inline void setCandles(Chart& chart, const std::vector<CandleSpec>& specs)
{
    std::vector<TCandleRec> candles(1);
    for (const CandleSpec& row : specs)
        candles.push_back(makeCandle(row));
    chart.setSeries(std::move(candles));
}

// n candles with open i, high i + 0.5, low i - 0.5, close i + 0.25 and volume i (i = 1..n), one a day.
inline void setNumberedCandles(Chart& chart, int n)
{
    std::vector<TCandleRec> candles(1);
    for (int i = 1; i <= n; ++i) {
        TCandleRec candle;
        candle.date = *encodeDate(2020, 1, 1) + i;
        candle.open = i;
        candle.high = i + 0.5;
        candle.low = i - 0.5;
        candle.close = i + 0.25;
        candle.volume = i;
        candle.candleColor = -1;
        candles.push_back(candle);
    }
    chart.setSeries(std::move(candles));
}

} // namespace kestrelon::core::testing
