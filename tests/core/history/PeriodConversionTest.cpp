#include "core/history/PeriodConversion.h"

#include "ChartBuilder.h"
#include "core/history/HistoryFile.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kestrelon::core {
namespace {

using testing::CandleSpec;
using testing::setCandles;

TEST(PeriodConversionTest, FridayMondayTuesdayGiveTwoWeeks)
{
    // 2024-03-08 is a Friday.
    Chart chart;
    setCandles(chart, { { 2024, 3, 8, 0, 0, 1.0, 1.5, 0.9, 1.2, 10 },
                        { 2024, 3, 11, 0, 0, 1.2, 1.6, 1.1, 1.3, 20 },
                        { 2024, 3, 12, 0, 0, 1.3, 1.4, 1.0, 1.1, 30 } });
    ASSERT_EQ(convertSeries(chart, "неделя"), 2);
    EXPECT_EQ(chart.candle(1).date, *encodeDate(2024, 3, 8)); // the week's candle is dated on Friday
    EXPECT_EQ(chart.candle(1).volume, 10);
    EXPECT_EQ(chart.candle(2).date, *encodeDate(2024, 3, 12));
    EXPECT_EQ(chart.candle(2).open, 1.2);
    EXPECT_EQ(chart.candle(2).high, 1.6);
    EXPECT_EQ(chart.candle(2).low, 1.0);
    EXPECT_EQ(chart.candle(2).close, 1.1);
    EXPECT_EQ(chart.candle(2).volume, 50); // 20 + 30
    EXPECT_EQ(chart.candle(2).candleColor, -1);
    EXPECT_EQ(chart.candles().size(), 3u);
}

TEST(PeriodConversionTest, SundayEveningJoinsMonday)
{
    // 2024-03-10 is a Sunday.
    Chart chart;
    setCandles(chart, { { 2024, 3, 10, 22, 0, 1.10, 1.12, 1.09, 1.11, 1 },
                        { 2024, 3, 10, 23, 0, 1.11, 1.13, 1.10, 1.12, 2 },
                        { 2024, 3, 11, 0, 0, 1.12, 1.20, 1.11, 1.15, 3 },
                        { 2024, 3, 11, 1, 0, 1.15, 1.16, 1.05, 1.14, 4 } });
    ASSERT_EQ(convertSeries(chart, "день"), 1);
    EXPECT_EQ(chart.candle(1).date, *encodeDate(2024, 3, 11));
    EXPECT_EQ(chart.candle(1).time, 0);    // non-intraday candles carry no time
    EXPECT_EQ(chart.candle(1).open, 1.10); // the first Sunday candle's open
    EXPECT_EQ(chart.candle(1).high, 1.20);
    EXPECT_EQ(chart.candle(1).low, 1.05);
    EXPECT_EQ(chart.candle(1).close, 1.14);
    EXPECT_EQ(chart.candle(1).volume, 10);
}

TEST(PeriodConversionTest, CandleAtTheBoundaryBelongsToTheBucketThatEndsThere)
{
    // Five-minute candles 10:05 ... 11:00 make one hour stamped 11:00.
    Chart chart;
    std::vector<CandleSpec> specs;
    for (int m = 5; m <= 60; m += 5)
        specs.push_back({ 2024, 3, 12, 10 + m / 60, m % 60, 1.0 + m / 1000.0, 1.1, 0.9, 1.0, 1 });
    setCandles(chart, specs);
    ASSERT_EQ(convertSeries(chart, "1 час"), 1);
    EXPECT_EQ(chart.candle(1).time, *encodeTime(11, 0, 0));
    EXPECT_EQ(chart.candle(1).open, 1.005);
    EXPECT_EQ(chart.candle(1).volume, 12);
}

TEST(PeriodConversionTest, LateBucketBoundsLieAlmostAMinuteAfterTheClock)
{
    // The bucket minute is 0.0006948888888 days, not 1/1440: the bound of 23:55 lies 1435 x 0.0384 s
    // = 55 s late, so a candle stamped 23:55:30 still belongs to the bucket that ends there, and
    // 23:55:56 opens the next one. With true minutes 23:55:30 would open the last bucket.
    Chart chart;
    std::vector<TCandleRec> candles(1);
    for (const auto& [minute, second, volume] : { std::tuple { 54, 0, 1 }, { 55, 30, 2 }, { 55, 56, 4 }, { 57, 0, 8 } }) {
        TCandleRec candle = testing::makeCandle({ 2024, 3, 12, 23, minute, 1, 1, 1, 1, double(volume) });
        candle.time = *encodeTime(23, minute, second);
        candles.push_back(candle);
    }
    chart.setSeries(std::move(candles));
    ASSERT_EQ(convertSeries(chart, "5 мин"), 2);
    EXPECT_EQ(chart.candle(1).volume, 1 + 2);
    EXPECT_EQ(chart.candle(1).time, *encodeTime(23, 55, 30));
    EXPECT_EQ(chart.candle(2).volume, 4 + 8);
}

TEST(PeriodConversionTest, EveryFieldIsReadBeforeTheConvertedCandleIsWritten)
{
    // Week 1: Thursday and Friday; week 2: Monday ... Friday. Writing the first week into
    // candle 1 and then reading the second week's bucket from candle 3 must not pick up the
    // rewritten candle 2 (a field-by-field in-place write would give week 2 the open of candle 2).
    Chart chart;
    setCandles(chart, { { 2024, 3, 7, 0, 0, 1.00, 1.05, 0.95, 1.01, 1 },
                        { 2024, 3, 8, 0, 0, 2.00, 2.05, 1.95, 2.01, 1 },
                        { 2024, 3, 11, 0, 0, 3.00, 3.05, 2.95, 3.01, 1 },
                        { 2024, 3, 12, 0, 0, 4.00, 4.05, 3.95, 4.01, 1 },
                        { 2024, 3, 15, 0, 0, 5.00, 5.05, 4.95, 5.01, 1 } });
    ASSERT_EQ(convertSeries(chart, "неделя"), 2);
    EXPECT_EQ(chart.candle(1).open, 1.00);
    EXPECT_EQ(chart.candle(1).close, 2.01);
    EXPECT_EQ(chart.candle(2).open, 3.00);
    EXPECT_EQ(chart.candle(2).low, 2.95);
    EXPECT_EQ(chart.candle(2).volume, 3);
}

TEST(PeriodConversionTest, SaturdayCandleStillAdvancesTheWeeklyConversion)
{
    // A Saturday lies after the end of its own weekly bucket (Sunday ... Saturday 00:00).
    Chart chart;
    setCandles(chart, { { 2024, 3, 8, 0, 0, 1, 2, 0.5, 1.5, 1 },
                        { 2024, 3, 9, 0, 0, 1.5, 2, 1, 1.8, 2 },
                        { 2024, 3, 11, 0, 0, 1.8, 2.2, 1.7, 2.0, 3 } });
    ASSERT_EQ(convertSeries(chart, "неделя"), 3);
    EXPECT_EQ(chart.candle(2).date, *encodeDate(2024, 3, 9));
    EXPECT_EQ(chart.candle(2).volume, 2);
    EXPECT_EQ(chart.candle(3).volume, 3);
}

TEST(PeriodConversionTest, NoCandleIsCountedTwiceAtAMonthBoundary)
{
    // The 00:00 candle of 1 April falls into the last hour of 31 March (the day of month does not
    // grow from 31 to 1); the next bucket starts at 00:00 again but must not count it once more.
    Chart chart;
    setCandles(chart, { { 2024, 3, 31, 23, 30, 1, 1, 1, 1, 1 },
                        { 2024, 4, 1, 0, 0, 2, 2, 2, 2, 10 },
                        { 2024, 4, 1, 0, 30, 3, 3, 3, 3, 100 } });
    ASSERT_EQ(convertSeries(chart, "1 час"), 2);
    EXPECT_EQ(chart.candle(1).volume, 11);
    EXPECT_EQ(chart.candle(2).volume, 100);
    EXPECT_EQ(chart.candle(2).open, 3);
}

TEST(PeriodConversionTest, MonthAndYearBuckets)
{
    const std::vector<CandleSpec> specs { { 2023, 12, 29, 0, 0, 1, 1, 1, 1, 1 },
                                          { 2024, 1, 2, 0, 0, 2, 2, 2, 2, 1 },
                                          { 2024, 1, 31, 0, 0, 3, 3, 3, 3, 1 },
                                          { 2024, 2, 1, 0, 0, 4, 4, 4, 4, 1 } };
    Chart chart;
    setCandles(chart, specs);
    Chart years;
    setCandles(years, specs);
    ASSERT_EQ(convertSeries(chart, "месяц"), 3);
    EXPECT_EQ(chart.candle(2).volume, 2);
    ASSERT_EQ(convertSeries(years, "год"), 2);
    EXPECT_EQ(years.candle(2).volume, 3);
}

TEST(PeriodConversionTest, SundayOnTheLastDayOfAMonthIsKept)
{
    // 31 March 2024 is a Sunday. Reached from March it belongs to March's bucket (it lies before
    // 1 April); as the first candle its own bucket is April, which starts after it: the scan back
    // would leave it out, but the conversion keeps every candle once.
    Chart fromMarch;
    setCandles(fromMarch, { { 2024, 3, 29, 0, 0, 1, 1, 1, 1, 1 },
                            { 2024, 3, 31, 0, 0, 2, 2, 2, 2, 10 },
                            { 2024, 4, 1, 0, 0, 3, 3, 3, 3, 100 } });
    ASSERT_EQ(convertSeries(fromMarch, "месяц"), 2);
    EXPECT_EQ(fromMarch.candle(1).volume, 11);
    EXPECT_EQ(fromMarch.candle(2).volume, 100);

    Chart first;
    setCandles(first, { { 2024, 3, 31, 0, 0, 2, 2, 2, 2, 10 }, { 2024, 4, 1, 0, 0, 3, 3, 3, 3, 100 } });
    ASSERT_EQ(convertSeries(first, "месяц"), 1);
    EXPECT_EQ(first.candle(1).volume, 110);
    EXPECT_EQ(first.candle(1).open, 2);
}

TEST(PeriodConversionTest, TargetWithoutBucketsKeepsEveryCandle)
{
    // The loader never converts to these; the conversion still ends.
    for (const char* target : { "1 мин", "", "неделька" }) {
        Chart chart;
        testing::setNumberedCandles(chart, 4);
        EXPECT_EQ(convertSeries(chart, target), 4) << target;
        EXPECT_EQ(chart.candle(4).volume, 4);
    }
}

TEST(PeriodCandleTest, OneMinuteTargetGivesNothing)
{
    Chart chart;
    testing::setNumberedCandles(chart, 5);
    for (int field = 0; field <= 7; ++field)
        EXPECT_EQ(periodCandle(chart, 3, "1 мин", 0, field).value, 0) << field;
    EXPECT_FALSE(periodCandle(chart, 3, "1 мин", 0, 0).bucket.located);
}

TEST(PeriodCandleTest, SideResultsAndTheScriptLimit)
{
    // Hourly candles 10:00 ... 14:00 of one day. The "4 часа" buckets end 27.6 s after 12:00
    // (720 x 0.0006948888888 days), so 10:00, 11:00, 12:00 form one bucket and 13:00, 14:00 the next.
    Chart chart;
    std::vector<CandleSpec> specs;
    for (int h = 10; h <= 14; ++h)
        specs.push_back({ 2024, 3, 12, h, 0, double(h), h + 0.5, h - 0.5, h + 0.25, double(h) });
    setCandles(chart, specs);
    const PeriodCandleResult morning = periodCandle(chart, 2, "4 часа", 0, 7);
    EXPECT_EQ(morning.bucket.first, 1);
    EXPECT_EQ(morning.bucket.last, 3);
    EXPECT_EQ(morning.bucket.count, 3);
    EXPECT_EQ(morning.value, 10 + 11 + 12);
    const PeriodCandleResult afternoon = periodCandle(chart, 5, "4 часа", 0, 3);
    EXPECT_EQ(afternoon.bucket.first, 4);
    EXPECT_EQ(afternoon.bucket.last, 5);
    EXPECT_EQ(afternoon.value, 13); // open of 13:00
    // A script at candle 2 sees the bucket only up to candle 2.
    const PeriodCandleResult limited = periodCandle(chart, 1, "4 часа", 2, 4);
    EXPECT_EQ(limited.bucket.last, 2);
    EXPECT_EQ(limited.value, 11.5);
    EXPECT_EQ(periodCandle(chart, 4, "4 часа", 3, 6).value, 0); // Num1 beyond the limit
    EXPECT_EQ(periodCandle(chart, 4, "день", 0, 2).value, 0);   // no time for a daily bucket
    EXPECT_EQ(periodCandle(chart, 4, "4 часа", 0, 2).value, *encodeTime(14, 0, 0));
}

TEST(PeriodCandleTest, ScanStopsAtMinCandle)
{
    Chart chart;
    std::vector<CandleSpec> specs;
    for (int h = 11; h <= 14; ++h)
        specs.push_back({ 2024, 3, 12, h, 0, double(h), h + 0.5, h - 0.5, h + 0.25, 1 });
    setCandles(chart, specs);
    chart.profile.minCandle = "3";
    EXPECT_EQ(periodCandle(chart, 4, "4 часа", 0, 0).bucket.first, 3);
    EXPECT_EQ(periodCandle(chart, 2, "4 часа", 0, 0).bucket.first, 0); // Num1 below MinCandle
}

TEST(PeriodConversionTest, OneMinuteHistoryToHoursKeepsEveryCandleOnce)
{
    const Result<ParsedHistory> parsed = readHistoryFile(std::string(KESTRELON_SHARED_DATA) + "/USDJPY_1.txt", 50000);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    Chart chart;
    chart.setSeries(parsed->candles);
    double low = 1e9, high = 0;
    for (int i = 1; i <= chart.cnt(); ++i) {
        low = std::min(low, chart.candle(i).low);
        high = std::max(high, chart.candle(i).high);
    }
    const double lastDate = chart.candle(chart.cnt()).date;
    const int hours = convertSeries(chart, "1 час");
    ASSERT_GT(hours, 50000 / 61);
    ASSERT_LT(hours, 50000 / 50);
    double convertedLow = 1e9, convertedHigh = 0;
    for (int i = 1; i <= hours; ++i) {
        convertedLow = std::min(convertedLow, chart.candle(i).low);
        convertedHigh = std::max(convertedHigh, chart.candle(i).high);
        if (i > 1) {
            EXPECT_GT(chart.candle(i).date + chart.candle(i).time, chart.candle(i - 1).date + chart.candle(i - 1).time);
        }
    }
    EXPECT_EQ(convertedLow, low);
    EXPECT_EQ(convertedHigh, high);
    EXPECT_EQ(chart.candle(hours).date, lastDate);
}

} // namespace
} // namespace kestrelon::core
