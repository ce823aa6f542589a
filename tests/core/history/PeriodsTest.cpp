/*
 * Checks the period rules: looking up a period's attributes, listing the periods it can be
 * converted to, placing separators in a series and mapping a ticker to a currency pair. Plain
 * expectations sit in constexpr tables whose rows run as separate parameterised tests; single
 * tests cover unknown keys, refused conversions and calendar edges. The separator tests take their
 * series from candlesAt, which leaves slot 0 as a placeholder so that candle numbers start at 1.
 */
#include "core/history/Periods.h"

#include "core/common/OleDate.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

// One expected row of the period table. The step depends on the currency pair, so it is held
// twice: for "1 час" EUR/USD gives step 1 and USD/JPY gives stepYen 10.
struct PeriodRow {
    const char* code;
    const char* name;
    int step;
    int stepYen;
    bool intraday;
    const char* volatility;
    const char* gap;
};

// The period table as the program documents it, row by row.
constexpr PeriodRow kTable[] = {
    { "1", "1 мин", 1, 1, true, "5", "1" },        { "2", "2 мин", 1, 1, true, "7", "1" },
    { "3", "3 мин", 1, 1, true, "8", "2" },        { "4", "4 мин", 1, 1, true, "9", "2" },
    { "5", "5 мин", 1, 1, true, "10", "3" },       { "6", "6 мин", 1, 1, true, "11", "3" },
    { "10", "10 мин", 1, 5, true, "15", "3" },     { "12", "12 мин", 1, 5, true, "16", "3" },
    { "15", "15 мин", 1, 5, true, "18", "4" },     { "20", "20 мин", 1, 5, true, "20", "4" },
    { "30", "30 мин", 1, 10, true, "25", "4" },    { "60", "1 час", 1, 10, true, "30", "5" },
    { "120", "2 часа", 1, 10, true, "40", "7" },   { "180", "3 часа", 1, 10, true, "50", "10" },
    { "240", "4 часа", 1, 10, true, "60", "12" },  { "360", "6 часов", 5, 50, true, "70", "14" },
    { "480", "8 часов", 5, 50, true, "80", "16" }, { "720", "12 часов", 10, 100, true, "100", "18" },
    { "D", "день", 10, 100, false, "150", "20" },  { "W", "неделя", 10, 100, false, "300", "50" },
    { "M", "месяц", 50, 200, false, "500", "70" }, { "Y", "год", 100, 500, false, "1000", "100" },
};

class PeriodTableTest : public ::testing::TestWithParam<PeriodRow> { };

TEST_P(PeriodTableTest, LooksUpEveryAttributeByCodeAndByName)
{
    const PeriodRow& row = GetParam();
    // Code and name must lead to the same row: "60" and "1 час" both give the name "1 час" and the
    // code "60".
    for (const char* key : { row.code, row.name }) {
        EXPECT_EQ(periodName(key), row.name);
        EXPECT_EQ(periodCode(key), row.code);
        EXPECT_EQ(periodStep(key, "EUR/USD"), row.step);
        EXPECT_EQ(periodStep(key, "USD/JPY"), row.stepYen);
        EXPECT_EQ(periodIntraday(key), row.intraday);
        EXPECT_EQ(periodVolatilityDefault(key), row.volatility);
        EXPECT_EQ(periodGapDefault(key), row.gap);
    }
}

// The suffix uses the code because GoogleTest accepts only ASCII letters, digits and underscores
// there, which rules out the Cyrillic names.
INSTANTIATE_TEST_SUITE_P(Periods, PeriodTableTest, ::testing::ValuesIn(kTable),
                         [](const auto& row) { return "code_" + std::string(row.param.code); });

TEST(PeriodsTest, UnknownPeriodGivesEmptyResults)
{
    // Keys must match exactly: a lower-case code, a trailing blank or a word that merely starts
    // like "неделя" finds nothing.
    for (const char* key : { "", "7", "d", "день ", "неделька" }) {
        EXPECT_EQ(periodName(key), "") << key;
        EXPECT_EQ(periodStep(key, "EUR/USD"), 0);
        EXPECT_FALSE(periodIntraday(key));
        EXPECT_TRUE(convertiblePeriods(key).empty());
    }
}

struct ConvertibleCase {
    const char* name;
    const char* period;
    std::size_t count;
    const char* first;
    const char* last;
};

// The count includes the period itself. Of the 22 periods in kTable, "15 мин" is the ninth, which
// leaves 14 from there on; the year is not offered below 30 minutes, so 13 remain. "30 мин" is the
// eleventh and keeps the year, hence 12.
constexpr ConvertibleCase kConvertible[] = {
    { "one_minute", "1 мин", 21, "1 мин", "месяц" },
    { "fifteen_minutes", "15 мин", 13, "15 мин", "месяц" },
    { "twenty_minutes", "20", 12, "20 мин", "месяц" },
    { "thirty_minutes", "30 мин", 12, "30 мин", "год" },
    { "day", "D", 4, "день", "год" },
    { "year", "год", 1, "год", "год" },
};

class ConvertiblePeriodsTest : public ::testing::TestWithParam<ConvertibleCase> { };

TEST_P(ConvertiblePeriodsTest, ListsThePeriodAndTheLargerOnes)
{
    const auto list = convertiblePeriods(GetParam().period);
    // This has to stop the test on a mismatch, since front and back of an empty list are
    // undefined.
    ASSERT_EQ(list.size(), GetParam().count);
    EXPECT_EQ(list.front(), GetParam().first);
    EXPECT_EQ(list.back(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Periods, ConvertiblePeriodsTest, ::testing::ValuesIn(kConvertible),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PeriodsTest, CanConvertOnlyUpwardAndWithinTheList)
{
    EXPECT_TRUE(canConvert("1 мин", "1 час"));
    EXPECT_TRUE(canConvert("день", "день"));
    EXPECT_FALSE(canConvert("5 мин", "1 мин"));
    EXPECT_FALSE(canConvert("15 мин", "год"));
    EXPECT_TRUE(canConvert("30 мин", "год"));
    EXPECT_FALSE(canConvert("день", ""));
    EXPECT_FALSE(canConvert("", "день"));
}

// Builds a series from days and full hours, leaving the prices at their defaults. The encoded
// values are dereferenced without a check, so each moment must be a real date with an hour from 0
// to 23.
std::vector<TCandleRec> candlesAt(const std::vector<std::pair<CivilDate, int>>& moments)
{
    std::vector<TCandleRec> candles(1);
    for (const auto& [day, hour] : moments) {
        TCandleRec candle;
        candle.date = *encodeDate(day.year, day.month, day.day);
        candle.time = *encodeTime(hour, 0, 0);
        candles.push_back(candle);
    }
    return candles;
}

TEST(PeriodsTest, SeparatorRules)
{
    // 2024-01-31 Wednesday 23:00, 2024-02-01 Thursday 00:00 and 01:00, 2024-02-05 Monday 00:00.
    const auto candles
        = candlesAt({ { { 2024, 1, 31 }, 23 }, { { 2024, 2, 1 }, 0 }, { { 2024, 2, 1 }, 1 }, { { 2024, 2, 5 }, 0 } });
    // The third argument is MinCandle and the last one the candle under test. MinCandle stays at 1
    // here, so the rule that it always separates cannot decide the results for candles 2 to 4.
    EXPECT_TRUE(isSeparator("1 мин", candles, 1, 2));  // hour 23 -> 0
    EXPECT_TRUE(isSeparator("5 мин", candles, 1, 3));  // hour 0 -> 1
    EXPECT_TRUE(isSeparator("1 час", candles, 1, 2));  // day 31 -> 1
    EXPECT_FALSE(isSeparator("1 час", candles, 1, 3)); // same day
    EXPECT_FALSE(isSeparator("день", candles, 1, 2));  // Thursday
    EXPECT_TRUE(isSeparator("день", candles, 1, 4));   // Monday
    // 1 February 2024 is a Thursday: its week (29 Jan ... 4 Feb) has four days in February.
    EXPECT_TRUE(isSeparator("неделя", candles, 1, 2));
    EXPECT_FALSE(isSeparator("неделя", candles, 1, 4)); // 5 Feb is in week 2
    // On a monthly chart the step from January to February is not enough, while on a yearly chart
    // even a candle of the same day as the one before it separates.
    EXPECT_FALSE(isSeparator("месяц", candles, 1, 2));
    EXPECT_TRUE(isSeparator("год", candles, 1, 3));
    EXPECT_TRUE(isSeparator("день", candles, 3, 3));  // MinCandle always separates
    EXPECT_FALSE(isSeparator("день", candles, 1, 5)); // beyond the series
    EXPECT_FALSE(isSeparator("", candles, 1, 4));
}

TEST(PeriodsTest, WeekOfMonthFollowsTheThursday)
{
    // 31 March 2021 is a Wednesday: its week's Thursday is 1 April, so it is week 1 of April.
    const auto candles = candlesAt({ { { 2021, 3, 30 }, 0 }, { { 2021, 3, 31 }, 0 }, { { 2021, 5, 1 }, 0 } });
    // Candle 1 is the Tuesday of the same week, yet candle 2 still separates: being in week 1 is
    // enough, without a change of week.
    EXPECT_TRUE(isSeparator("неделя", candles, 0, 2));
    // 1 May 2021 is a Saturday: its week's Thursday is 29 April, the last week of April.
    EXPECT_FALSE(isSeparator("неделя", candles, 0, 3));
}

struct CurrencyCase {
    const char* name;
    const char* ticker;
    const char* pair;
    const char* shortName;
};

// "GBP_D" shows that the ticker need not contain USD. EURJPY matches both the euro and the yen,
// and the yen takes it. An unknown ticker gives an empty pair, which shortens to an empty name.
constexpr CurrencyCase kCurrencies[] = {
    { "euro", "EURUSD", "EUR/USD", "EUR" },   { "franc", "USDCHF", "USD/CHF", "CHF" },
    { "pound", "GBP_D", "GBP/USD", "GBP" },   { "yen", "USDJPY", "USD/JPY", "JPY" },
    { "loonie", "USDCAD", "USD/CAD", "CAD" }, { "kiwi", "NZDUSD", "NZD/USD", "NZD" },
    { "aussie", "AUDUSD", "AUD/USD", "AUD" }, { "cross_last_wins", "EURJPY", "USD/JPY", "JPY" },
    { "unknown", "XAUUSD", "", "" },
};

class CurrencyTest : public ::testing::TestWithParam<CurrencyCase> { };

TEST_P(CurrencyTest, RecognisesAndShortens)
{
    EXPECT_EQ(currencyFromTicker(GetParam().ticker), GetParam().pair);
    EXPECT_EQ(shortCurrency(GetParam().pair), GetParam().shortName);
}

INSTANTIATE_TEST_SUITE_P(Periods, CurrencyTest, ::testing::ValuesIn(kCurrencies),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PeriodsTest, ShortCurrencyOfAPairWithoutUsdIsUnchanged)
{
    // Shortening means dropping the USD side of a pair, so a text that has no such side, or is
    // only "USD", comes back as it was.
    EXPECT_EQ(shortCurrency("EUR/GBP"), "EUR/GBP");
    EXPECT_EQ(shortCurrency("USD"), "USD");
}

} // namespace
} // namespace kestrelon::core
