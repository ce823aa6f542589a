#pragma once
// The indicator functions scripts call (Move, PriceChannel, CrossMA, Fibo) and the two general
// ones (Sign, SimpleRoundTo's caller lives in core/common), computed over a chart's series.
//
// Candle windows: the last candle C of a window is the Candle argument, where 0 means the current
// candle, a value above the current candle is lowered to it, and a value above the last candle of
// the chart is lowered to that. A window of N candles that would reach candle 0 or below (N <= 0
// or C < N) gives 0; so a script can never see a candle after the current one, and the indicator
// functions never fail on candle numbers.

#include "core/history/Candle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrelon::core {

// The series as the indicators see it: candles[0] is the zero entry, candles[1..cnt] the history;
// current is the candle being processed (Num).
struct CandleSeriesView {
    std::span<const TCandleRec> candles;
    int current = 0;
    int cnt() const { return static_cast<int>(candles.size()) - 1; }
};

// Sign: -1, 0 (both zeros, and NaN) or 1.
std::int8_t scriptSign(double value);

// Move(Candles, Param, Candle): simple moving average of field Param (_Time = 2 stands for the
// median price (high + low) / 2) over the window, rounded to four decimals. Codes outside 1..7
// give 0.
double moveAverage(const CandleSeriesView& series, int candles, int param, int candle);

// Move over a window that advances one candle at a time (a script calling Move on every candle),
// from running sums: the same result as moveAverage to the bit, without reading the whole window
// each time. The running sum differs from the window's sum in its last bits; both are within a
// bound of the exact sum, and the rounding to four decimals is monotonic, so when both ends of
// that interval round alike the window's sum rounds alike too. Otherwise (a sum at a rounding
// edge, a window that jumped, a value that is no finite number) the window is summed as
// moveAverage sums it. One per chart's running script; the series must not change while it is
// used (clear() when it may have).
class MoveSums {
public:
    double average(const CandleSeriesView& series, int candles, int param, int candle);
    void clear() { m_entries = {}; }

private:
    struct Entry {
        const TCandleRec* data = nullptr;
        std::size_t size = 0;
        int candles = 0;
        int param = 0;
        int last = 0;      // last candle of the window summed, 0 = none
        double sum = 0;    // the running sum
        double error = 0;  // bound of |sum - exact sum of the window|
        int steps = 0;     // running updates since the window was last summed whole
        int negatives = 0; // values below 0 in the window
        double result = 0; // the average of the window ending at last
        double newest = 0; // the value of candle last (a check that the series is the same)
    };
    std::array<Entry, 8> m_entries {};
    std::size_t m_next = 0;
};

// PriceChannel(Candles, Param, Candle): the highest high (_High) or lowest low (_Low) of the
// window; for any other field code 1..7 that field of the window's last candle; 0 for codes
// outside 1..7. Not rounded.
double priceChannel(const CandleSeriesView& series, int candles, int param, int candle);

// Fibo(BeginRate, EndRate, Level): BeginRate + (EndRate - BeginRate) * Level, rounded to four
// decimals.
double fiboLevel(double beginRate, double endRate, double level);

// CrossMA(Period1, Period2, ItemsBefore, ItemsAfter, Candle): 1 on an upward cross of the
// Period1 average of the median price over the Period2 average, -1 on a downward one, else 0.
// The distances are counted in whole pips of pair.
std::int32_t crossMA(const CandleSeriesView& series, std::string_view pair, int period1, int period2, int itemsBefore,
                     int itemsAfter, int candle);

} // namespace kestrelon::core
