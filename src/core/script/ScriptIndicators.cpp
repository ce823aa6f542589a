#include "core/script/ScriptIndicators.h"

#include "core/trading/PriceRules.h"

#include <cmath>

namespace kestrelon::core {

namespace {

// Last candle of a window, or 0 when the window of `count` candles does not fit.
int windowEnd(const CandleSeriesView& series, int count, int candle)
{
    int last = candle == 0 ? series.current : candle;
    if (last > series.current)
        last = series.current;
    if (last > series.cnt())
        last = series.cnt();
    if (count <= 0 || last < count)
        return 0;
    return last;
}

double field(const TCandleRec& rec, int param)
{
    switch (param) {
    case 1: return rec.date;
    case 2: return rec.time;
    case 3: return rec.open;
    case 4: return rec.high;
    case 5: return rec.low;
    case 6: return rec.close;
    case 7: return rec.volume;
    default: return 0.0;
    }
}

// SimpleRoundTo(value, -4) without the power computation per call: the same formula with the
// factor 10^4, which is exact in binary.
double roundTo4(double value)
{
    const double scaled = value * 10000.0;
    return (value >= 0 ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5)) / 10000.0;
}

const TCandleRec& at(const CandleSeriesView& series, int index)
{
    return series.candles[static_cast<std::size_t>(index)];
}

} // namespace

std::int8_t scriptSign(double value)
{
    if (value < 0.0)
        return -1;
    if (value > 0.0)
        return 1;
    return 0;
}

double moveAverage(const CandleSeriesView& series, int candles, int param, int candle)
{
    const int last = windowEnd(series, candles, candle);
    if (last == 0 || param < 1 || param > 7)
        return 0.0;
    double sum = 0.0;
    for (int k = last; k > last - candles; --k) {
        const TCandleRec& rec = at(series, k);
        sum += param == 2 ? (rec.high + rec.low) / 2.0 : field(rec, param);
    }
    return roundTo4(sum / candles);
}

double priceChannel(const CandleSeriesView& series, int candles, int param, int candle)
{
    const int last = windowEnd(series, candles, candle);
    if (last == 0 || param < 1 || param > 7)
        return 0.0;
    double result = field(at(series, last), param);
    if (param == 4) {
        for (int k = last - 1; k > last - candles; --k)
            if (at(series, k).high > result)
                result = at(series, k).high;
    } else if (param == 5) {
        for (int k = last - 1; k > last - candles; --k)
            if (at(series, k).low < result)
                result = at(series, k).low;
    }
    return result;
}

double fiboLevel(double beginRate, double endRate, double level)
{
    return roundTo4(beginRate + (endRate - beginRate) * level);
}

std::int32_t crossMA(const CandleSeriesView& series, std::string_view pair, int period1, int period2,
                     int itemsBefore, int itemsAfter, int candle)
{
    const int last = candle == 0 ? series.current : candle;
    if (period1 > last || period2 > last)
        return 0;
    // Signed distance in pips of the Period1 average above the Period2 average at candle k; Move
    // applies its own window rules to k (k = 0 is the current candle).
    auto distance = [&](int k) {
        return itemsBetween(moveAverage(series, period1, 2, k), moveAverage(series, period2, 2, k), false, pair);
    };
    const std::int32_t now = distance(last);
    const std::int32_t before = distance(last - 1);
    std::int32_t result = 0;
    if (now >= itemsAfter && before < -itemsBefore)
        result = 1;
    if (now <= -itemsAfter && before > itemsBefore)
        result = -1;
    return result;
}

} // namespace kestrelon::core
