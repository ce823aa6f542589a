/*
 * Finds which source candles share one larger period and combines them, for a single field or for
 * a whole series. Bounds are computed first from the candle's date and time, then the series is
 * scanned outwards from that candle until a moment falls outside them, which requires candles in
 * ascending time order. periodCandle passes the resulting range to the candle parameter code,
 * while convertSeries walks from range to range and overwrites the series from its front.
 */
#include "core/history/PeriodConversion.h"

#include "core/common/OleDate.h"
#include "core/common/Rounding.h"
#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/history/Periods.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

// Moments in days; start belongs to the bucket and end does not.
struct Bounds {
    double start = 0;
    double end = 0;
};

double momentOf(const TCandleRec& candle)
{
    return candle.date + candle.time;
}

// Requires minutes above 0, since a zero length would never get past the moment. For 60 minutes
// and 01:30, which is 0.0625 of a day, the first end is about 0.0417 and the second about 0.0834,
// so the second step gives the bucket.
Bounds intradayBounds(double day, double moment, int minutes)
{
    const double length = minutes * kPeriodMinute;
    Bounds bounds;
    bounds.end = day;
    do {
        bounds.start = bounds.end;
        bounds.end = bounds.end + length;
    } while (!(bounds.end > moment));
    return bounds;
}

// Sunday is handled by moving end to Monday, and the later branches take week, month and year from
// end. Sunday 30 April therefore gets the bounds 1 May to 1 June, and a Wednesday's week runs from
// Sunday up to Saturday 00:00.
Bounds calendarBounds(double day, std::string_view name)
{
    constexpr int kSunday = 1;
    constexpr int kMonday = 2;
    Bounds bounds { day, day };
    if (dayOfWeek(day) == kSunday)
        bounds.end = day + 1;
    if (dayOfWeek(bounds.end) == kMonday)
        bounds.start = bounds.start - 1;
    if (name == "день") {
        bounds.end = bounds.end + 1;
    } else if (name == "неделя") {
        const int w = dayOfWeek(bounds.end);
        bounds.start = bounds.end - (w - 2) - 1;
        bounds.end = bounds.end - (w - 2) + 5;
    } else if (name == "месяц") {
        bounds.start = bounds.end - dayOfMonth(bounds.end) + 1;
        bounds.end = bounds.start + daysInMonthOf(bounds.end);
    } else if (name == "год") {
        const int year = decodeDate(bounds.end).year;
        bounds.start = *encodeDate(year, 1, 1);
        bounds.end = *encodeDate(year, 12, 31) + 1;
    }
    return bounds;
}

} // namespace

PeriodBucket locatePeriodBucket(const Chart& chart, int num1, std::string_view target, int limit, int lowerBound)
{
    PeriodBucket bucket;
    const PeriodInfo* period = findPeriod(target);
    if (!period || period->minutes == 1)
        return bucket;
    const int cnt = chart.cnt();
    if (limit == 0 || limit > cnt)
        limit = cnt;
    if (num1 < 1 || num1 > limit)
        return bucket;

    const double moment = momentOf(chart.candle(num1));
    const double day = static_cast<double>(roundUp(chart.candle(num1).date));
    const Bounds bounds
        = period->intraday ? intradayBounds(day, moment, period->minutes) : calendarBounds(day, period->name);

    const int lo = std::max(lowerBound, 1);
    // The loop stops at lo by equality, so starting below it could run past candle 1; first then
    // stays 0.
    if (num1 >= lo) {
        for (int i = num1;; --i) {
            const double m = momentOf(chart.candle(i));
            if (m == bounds.start) {
                bucket.first = i;
                break;
            }
            if (m < bounds.start) {
                bucket.first = i + 1;
                break;
            }
            if (i == lo) {
                bucket.first = lo;
                break;
            }
        }
    }

    // The forward scan ends at the limit when no rule stops it earlier: a script's bucket is cut
    // at its current candle.
    bucket.last = limit;
    const int startDay = dayOfMonth(bounds.start);
    const double startWholeDay = static_cast<double>(static_cast<long long>(bounds.start));
    for (int j = num1; j <= limit; ++j) {
        const double m = momentOf(chart.candle(j));
        // Because the minute is slightly long, the last bucket of a day ends after midnight; this
        // test keeps the next day's 00:00 candle out of it within a month.
        if (period->intraday && static_cast<double>(static_cast<long long>(m)) != startWholeDay
            && dayOfMonth(m) > startDay) {
            bucket.last = j - 1;
            break;
        }
        if (m >= bounds.end) {
            bucket.last = j - 1;
            break;
        }
        if (j == cnt) {
            bucket.last = j;
            break;
        }
    }
    bucket.count = bucket.last - bucket.first + 1;
    bucket.located = true;
    return bucket;
}

PeriodCandleResult periodCandle(const Chart& chart, int num1, std::string_view target, int limit, int field)
{
    PeriodCandleResult result;
    result.bucket = locatePeriodBucket(chart, num1, target, limit, chart.minCandle());
    const PeriodBucket& bucket = result.bucket;
    if (field < 1 || field > 7 || !bucket.located || bucket.count <= 0 || bucket.last < 1)
        return result;
    if (field == static_cast<int>(CandleField::Time) && !periodIntraday(target))
        return result;
    CandleParamArgs args;
    args.param = field;
    args.candlesCnt = bucket.count;
    args.candle = bucket.last;
    args.clampToCurrent = false;
    const double value = candleParam(chart, args);
    result.value = value == kNothingComputed ? 0 : value;
    return result;
}

int convertSeries(Chart& chart, std::string_view target)
{
    const int total = chart.cnt();
    const bool intraday = periodIntraday(target);
    int i = 1;
    int p = 1;
    while (p <= total) {
        // The scan back may meet candles already overwritten, but that affects only bucket.first,
        // which is not used here.
        const PeriodBucket bucket = locatePeriodBucket(chart, p, target, 0, 1);
        const int first = p;
        const int last = bucket.located && bucket.last >= p ? bucket.last : p;
        TCandleRec converted;
        converted.date = chart.candle(last).date;
        converted.time = intraday ? chart.candle(last).time : 0.0;
        converted.open = chart.candle(first).open;
        converted.high = chart.candle(first).high;
        converted.low = chart.candle(first).low;
        converted.close = chart.candle(last).close;
        converted.volume = 0;
        for (int k = first; k <= last; ++k) {
            const TCandleRec& source = chart.candle(k);
            converted.high = std::max(converted.high, source.high);
            converted.low = std::min(converted.low, source.low);
            converted.volume += source.volume;
        }
        converted.candleColor = -1;
        // Each pass advances i by one and p by at least one, so i never exceeds p and no unread
        // candle is overwritten.
        chart.candle(i) = converted;
        p = last + 1;
        ++i;
    }
    // i is one past the last written candle: 48 hourly candles of a Tuesday and a Wednesday
    // converted to "день" leave i at 3 and a count of 2.
    chart.truncateSeries(i - 1);
    return i - 1;
}

} // namespace kestrelon::core
