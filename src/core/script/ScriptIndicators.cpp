#include "core/script/ScriptIndicators.h"

#include "core/trading/PriceRules.h"

#include <cmath>
#include <cstring>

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

namespace {

// The value Move averages: the median price for _Time, else the field.
double moveValue(const TCandleRec& rec, int param)
{
    return param == 2 ? (rec.high + rec.low) / 2.0 : field(rec, param);
}

// The window's sum, newest candle first.
double windowSum(const CandleSeriesView& series, int candles, int param, int last)
{
    double sum = 0.0;
    for (int k = last; k > last - candles; --k)
        sum += moveValue(at(series, k), param);
    return sum;
}

} // namespace

double moveAverage(const CandleSeriesView& series, int candles, int param, int candle)
{
    const int last = windowEnd(series, candles, candle);
    if (last == 0 || param < 1 || param > 7)
        return 0.0;
    return roundTo4(windowSum(series, candles, param, last) / candles);
}

double MoveSums::average(const CandleSeriesView& series, int candles, int param, int candle)
{
    const int last = windowEnd(series, candles, candle);
    if (last == 0 || param < 1 || param > 7)
        return 0.0;
    Entry* entry = nullptr;
    for (Entry& e : m_entries) {
        if (e.last != 0 && e.data == series.candles.data() && e.size == series.candles.size() && e.candles == candles
            && e.param == param) {
            entry = &e;
            break;
        }
    }
    // The series is checked at the window's newest candle (bitwise: NaN and -0 included).
    auto sameNewest = [&](const Entry& e) {
        const double value = moveValue(at(series, e.last), param);
        return std::memcmp(&value, &e.newest, sizeof value) == 0;
    };
    if (entry != nullptr && !sameNewest(*entry)) {
        entry->last = 0;
        entry = nullptr;
    }
    if (entry != nullptr && entry->last == last)
        return entry->result;
    constexpr double u = 0x1p-53;     // unit roundoff
    constexpr int kResumAfter = 4096; // updates before the window is summed whole again
    // Bound of the error of the window's own sum (newest first, candles - 1 additions) relative
    // to the exact sum, from the sum of magnitudes (itself bounded generously).
    const double gamma = 1.01 * candles * u;
    if (entry != nullptr && entry->last + 1 == last && entry->steps < kResumAfter) {
        const double added = moveValue(at(series, last), param);
        const double dropped = moveValue(at(series, last - candles), param);
        const double grown = entry->sum + added;
        const double sum = grown - dropped;
        entry->sum = sum;
        entry->error += 1.01 * u * (std::fabs(grown) + std::fabs(sum));
        entry->last = last;
        entry->newest = added;
        ++entry->steps;
        entry->negatives += (added < 0 ? 1 : 0) - (dropped < 0 ? 1 : 0);
        // Without negative values the sum of magnitudes is the exact sum, within error of sum.
        const double magnitudes = std::fabs(sum) + 2.0 * entry->error;
        const double distance = entry->error + gamma * magnitudes; // |running - window's sum|
        const double margin = 2.0 * distance + 4.0 * u * std::fabs(sum);
        if (entry->negatives == 0 && std::isfinite(sum) && std::isfinite(margin)) {
            const double low = roundTo4((sum - margin) / candles);
            const double high = roundTo4((sum + margin) / candles);
            if (low == high && low != 0.0) {
                entry->result = low;
                return low;
            }
        }
        // At a rounding edge: the window's own sum decides (and restarts the running one).
    }
    if (entry == nullptr) {
        entry = &m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
    }
    const double sum = windowSum(series, candles, param, last);
    double magnitudes = 0.0;
    int negatives = 0;
    for (int k = last; k > last - candles; --k) {
        const double value = moveValue(at(series, k), param);
        magnitudes += std::fabs(value);
        negatives += value < 0 ? 1 : 0;
    }
    // The running sum starts as this window's own sum: off the exact sum by its summation error.
    *entry = Entry { series.candles.data(),
                     series.candles.size(),
                     candles,
                     param,
                     last,
                     sum,
                     1.01 * gamma * magnitudes,
                     0,
                     negatives,
                     roundTo4(sum / candles),
                     moveValue(at(series, last), param) };
    return entry->result;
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

std::int32_t crossMA(const CandleSeriesView& series, std::string_view pair, int period1, int period2, int itemsBefore,
                     int itemsAfter, int candle)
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
