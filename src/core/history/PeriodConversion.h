#pragma once
// The period candle: gathering the candles of a history into one candle of a larger period, and
// the conversion of a whole series to a larger period.
//
// A bucket is located from a source candle Num1 and a target period T:
// - intraday T of n minutes: the day of Num1 is cut into buckets of n x 0.0006948888888 days (a
//   "minute" slightly longer than 1/1440, so every bound lies up to 55 s after the true minute
//   boundary and a candle stamped exactly at a boundary belongs to the bucket that ends there);
//   the bounds are accumulated by repeated addition from the day's start;
// - "день", "неделя", "месяц", "год": calendar buckets in which a Sunday counts with the following
//   Monday ("день" runs from Sunday, or Saturday for a Sunday, to Tuesday for a Monday's bucket).
// The first source candle is found by scanning back from Num1 (no further than the lower bound),
// the last by scanning forward up to the limit; an intraday bucket also ends where the day of
// month grows. A converted candle carries the date (and for intraday periods the time) of its last
// source candle; non-intraday candles get time 0.
//
// Known limits of the rules, handled here:
// - a candle outside its own bucket (a Saturday for "неделя", whose bucket ends on Saturday 00:00)
//   gives last < Num1; the conversion then takes that candle alone, so it always advances;
// - the bucket of a day's 00:00 candle at a month boundary (and a Sunday's "день" bucket after a
//   Saturday candle) reaches back into the previous bucket; the conversion starts each converted
//   candle at the first source candle not yet used, so no candle is counted twice;
// - the conversion reads every field of a bucket before it writes the converted candle.

#include "core/history/Candle.h"

#include <string_view>

namespace kestrelon::core {

class Chart;

inline constexpr double kPeriodMinute = 0.0006948888888;

struct PeriodBucket {
    int first = 0; // first and last source candle of the bucket, 0 when there is none
    int last = 0;
    int count = 0; // last - first + 1
    bool located = false;
};

// Locates the bucket of candle num1 in period target, scanning back no further than lowerBound
// and forward no further than limit (0 = cnt). Nothing is located for "1 мин", an unknown target
// or num1 outside 1..limit.
PeriodBucket locatePeriodBucket(const Chart& chart, int num1, std::string_view target, int limit, int lowerBound);

struct PeriodCandleResult {
    double value = 0;
    PeriodBucket bucket; // the three side results the chart drawing and scripts read
};

// PeriodCandle: field 0 only locates; 1 Date, 2 Time (0 for non-intraday targets), 3 Open, 4 High,
// 5 Low, 6 Close, 7 Volume of the bucket, computed by the candle parameter operation over the
// bucket's candles. The lower bound of the scan is the chart's MinCandle. 0 when nothing can be
// computed.
PeriodCandleResult periodCandle(const Chart& chart, int num1, std::string_view target, int limit, int field);

// Converts the chart's series in place to the period target (a name into which the series' period
// can be converted; the caller checks that) and cuts the series to the converted count. The scan
// back uses candle 1 as its bound, so every bucket is complete whatever MinCandle says.
// Returns the new cnt.
int convertSeries(Chart& chart, std::string_view target);

} // namespace kestrelon::core
