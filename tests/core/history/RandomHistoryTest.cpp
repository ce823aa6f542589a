/*
 * Checks the generator that replaces a chart's prices with a random walk, and the checks and
 * actions around it. Tests of the arithmetic feed generateRandomPrices scripted draws, so every
 * price can be worked out by hand; tests of general properties use a seeded RandomGenerator, which
 * repeats its draws. Each new candle takes seven draws in a fixed order: range, gap sign, gap,
 * body sign, body, upper shadow, lower shadow. Tests of generateRandomHistory go through the
 * chart's profile texts and three callbacks. Charts come from chartWith, whose flat candles make
 * any changed price visible.
 */
#include "core/history/RandomHistory.h"

#include "core/history/Chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

// Hands out scripted draws and records every Random(n) asked for.
class ScriptedRandom final : public RandomSource {
public:
    // Draws are handed out as given, without a check against n, so a script must keep each value
    // below the limit it answers. Once the script runs out every draw is 0, which lets a test fix
    // only the first few.
    explicit ScriptedRandom(std::deque<std::int64_t> draws) : m_draws(std::move(draws)) { }
    std::int64_t below(std::int64_t n) override
    {
        // Recorded before the empty check, so requests also lists the draws that the script no
        // longer covers.
        requests.push_back(n);
        if (m_draws.empty())
            return 0;
        const std::int64_t value = m_draws.front();
        m_draws.pop_front();
        return value;
    }
    std::vector<std::int64_t> requests;

private:
    std::deque<std::int64_t> m_draws;
};

// Makes a chart of count flat candles, all at the same close. Slot 0 is a placeholder, hence the
// extra element. Date and volume grow with the index, so a candle that was moved or overwritten
// can be told apart.
Chart chartWith(int count, const char* pair = "EUR/USD", double close = 1.5)
{
    Chart chart;
    chart.currency = pair;
    chart.period = "1 час";
    std::vector<TCandleRec> candles(static_cast<std::size_t>(count) + 1);
    for (int i = 1; i <= count; ++i) {
        auto& c = candles[static_cast<std::size_t>(i)];
        c.date = 40000 + i;
        c.time = 0.5;
        c.open = c.high = c.low = c.close = close;
        c.volume = 100 + i;
        c.candleColor = -1;
    }
    chart.setSeries(std::move(candles));
    return chart;
}

RandomHistoryParameters parameters(std::int64_t v, std::int64_t g, double d, std::int64_t bw, std::int64_t bb)
{
    return RandomHistoryParameters { v, g, d, bw, bb };
}

TEST(RandomHistoryTest, DrawsInStatedOrderAndBuildsCandle)
{
    Chart chart = chartWith(2);
    // r = 5 -> R = V = 10; gap sign 7 (+), gap 3; body sign 9 (+), body 6; h = Round(10 / 1.3) = 8;
    // upper 4, lower 2.
    ScriptedRandom random({ 5, 7, 3, 9, 6, 4, 2 });
    generateRandomPrices(chart, parameters(10, 5, 1.3, 3, 2), random);
    // These are the limits in draw order: 10 for the range, 10 for the gap sign, 5 for the gap, 10
    // for the body sign, R = 10 for the body and h = 8 for each shadow. An extra or swapped draw
    // would change every later price of a seed.
    EXPECT_EQ(random.requests, (std::vector<std::int64_t> { 10, 10, 5, 10, 10, 8, 8 }));
    const TCandleRec& c = chart.candle(2);
    EXPECT_DOUBLE_EQ(c.open, 1.5 + 3.0 / 10000);     // 1.5003
    EXPECT_DOUBLE_EQ(c.close, 1.5003 + 6.0 / 10000); // 1.5009
    // centre = 1.5003 + 0.0006 / 3 = 1.5005; high = 1.5009 (raised to close), low = 1.5003 (lowered to open)
    EXPECT_DOUBLE_EQ(c.high, 1.5009);
    EXPECT_DOUBLE_EQ(c.low, 1.5003);
    // Volume 100 + 2, date 40000 + 2 and the colour are the values chartWith set: only the prices
    // are generated.
    EXPECT_DOUBLE_EQ(c.volume, 102);
    EXPECT_DOUBLE_EQ(c.date, 40002);
    EXPECT_DOUBLE_EQ(c.candleColor, -1);
}

struct RangeCase {
    const char* name;
    std::int64_t r;
    std::int64_t expectedRange;
};

// The rows sit on both sides of each limit of the first draw. With V = 5, a draw up to 2 halves
// the range, 3 to 7 keeps it and 8 or more doubles it.
constexpr RangeCase kRangeCases[] = {
    { "small_rounds_half_up", 2, 3 }, // Round(5 / 2) = 3
    { "normal_low", 3, 5 },
    { "normal_high", 7, 5 },
    { "large", 8, 10 },
};

class BodyRangeTest : public ::testing::TestWithParam<RangeCase> { };

TEST_P(BodyRangeTest, RangeFromFirstDraw)
{
    Chart chart = chartWith(2);
    // Only the range draw is scripted. The remaining six come back as 0, which does not matter
    // because the test looks at the limits asked for and not at the prices.
    ScriptedRandom random({ GetParam().r });
    generateRandomPrices(chart, parameters(5, 0, 1.0, 3, 2), random);
    // Seven entries mean that exactly one candle was generated, and the indexes below are then
    // valid.
    ASSERT_EQ(random.requests.size(), 7U);
    EXPECT_EQ(random.requests[4], GetParam().expectedRange); // body size
    EXPECT_EQ(random.requests[5], GetParam().expectedRange); // h = Round(R / 1)
}

INSTANTIATE_TEST_SUITE_P(Draws, BodyRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(RandomHistoryTest, FallingCandleUsesBlackBalanceAndYenPoints)
{
    Chart chart = chartWith(2, "USD/JPY", 110.0);
    // r 0 -> R = Round(20 / 2) = 10; gap sign 1 (-), gap 2; body sign 0 (-), body 8; h = Round(10 / 2) = 5
    ScriptedRandom random({ 0, 1, 2, 0, 8, 3, 1 });
    generateRandomPrices(chart, parameters(20, 4, 2.0, 3, 1), random);
    const TCandleRec& c = chart.candle(2);
    EXPECT_DOUBLE_EQ(c.open, 110.0 - 2.0 / 100);   // 109.98
    EXPECT_DOUBLE_EQ(c.close, 109.98 - 8.0 / 100); // 109.90
    // BB = 1: the centre is the close 109.90; high = 109.93 but raised to the open 109.98; low 109.89
    EXPECT_DOUBLE_EQ(c.high, 109.98);
    EXPECT_NEAR(c.low, 109.89, 1e-9);
}

TEST(RandomHistoryTest, RisingCandleWithWhiteBalanceOneCentresOnItsClose)
{
    Chart chart = chartWith(2);
    // r 5 -> R = 10; gap +0; body + 6 -> open 1.5, close 1.5006; BW = 1: c = 1.5 + 0.0006 / 1 = 1.5006;
    // h = Round(10 / 1.3) = 8; upper 3 -> high 1.5009; lower 2 -> 1.5004, lowered to the open 1.5.
    ScriptedRandom random({ 5, 9, 0, 9, 6, 3, 2 });
    generateRandomPrices(chart, parameters(10, 5, 1.3, 1, 2), random);
    const TCandleRec& c = chart.candle(2);
    EXPECT_DOUBLE_EQ(c.close, 1.5006);
    EXPECT_DOUBLE_EQ(c.high, 1.5009);
    EXPECT_DOUBLE_EQ(c.low, 1.5);
}

TEST(RandomHistoryTest, ZeroGapOpensAtPreviousClose)
{
    Chart chart = chartWith(200);
    RandomGenerator random(7);
    generateRandomPrices(chart, parameters(30, 0, 1.3, 3, 2), random);
    // Candle 1 is where the walk starts and is not rewritten, so the comparison begins at candle
    // 2.
    for (int i = 2; i <= chart.cnt(); ++i)
        EXPECT_DOUBLE_EQ(chart.candle(i).open, chart.candle(i - 1).close) << "candle " << i;
}

TEST(RandomHistoryTest, ZeroVolatilityGivesFlatCandles)
{
    // With V = 0 the range is 0 whether it is halved, kept or doubled, and h is 0 as well. Only
    // the gap still moves the price, so each candle is a single point.
    Chart chart = chartWith(50);
    RandomGenerator random(11);
    generateRandomPrices(chart, parameters(0, 5, 1.3, 3, 2), random);
    for (int i = 2; i <= chart.cnt(); ++i) {
        const TCandleRec& c = chart.candle(i);
        EXPECT_EQ(c.close, c.open) << "candle " << i;
        EXPECT_EQ(c.high, c.low) << "candle " << i;
    }
}

TEST(RandomHistoryTest, WalkBelowZeroStopsAtZero)
{
    Chart chart = chartWith(3, "EUR/USD", 0.0003);
    // candle 2: r 5 (R = 10), gap -, 2; body -, 9 -> open 0.0001, close -0.0008 -> 0
    ScriptedRandom random({ 5, 0, 2, 0, 9, 0, 0, /* candle 3 */ 5, 0, 4, 0, 9, 0, 0 });
    generateRandomPrices(chart, parameters(10, 5, 1.3, 3, 2), random);
    EXPECT_NEAR(chart.candle(2).open, 0.0001, 1e-12);
    EXPECT_EQ(chart.candle(2).close, 0.0);
    // Candle 3 starts from the 0 that candle 2 ended on. A gap of 4 points down would give -0.0004
    // and is stopped at 0 again, as is the body of 9 points down.
    EXPECT_EQ(chart.candle(3).open, 0.0);
    EXPECT_EQ(chart.candle(3).close, 0.0);
    EXPECT_GE(chart.candle(3).low, -1e-12);
}

TEST(RandomHistoryTest, RealGeneratorKeepsBodiesInsideShadowsAndIsRepeatable)
{
    Chart first = chartWith(1000);
    Chart second = chartWith(1000);
    Chart other = chartWith(1000);
    RandomGenerator a(42), b(42), c(43);
    // In points, the widest range is 2 x 30 = 60, and a gap draw below 5 is at most 4. The limits
    // 0.0060 and 0.0004 below are these values divided by 10000, with a little room for rounding.
    const auto p = parameters(30, 5, 1.3, 3, 2);
    generateRandomPrices(first, p, a);
    generateRandomPrices(second, p, b);
    generateRandomPrices(other, p, c);
    int differing = 0;
    for (int i = 2; i <= first.cnt(); ++i) {
        const TCandleRec& x = first.candle(i);
        EXPECT_EQ(x.close, second.candle(i).close);
        EXPECT_LE(x.high - std::max(x.open, x.close), 0.0060 + 1e-9); // Random(h) < h = Round(60 / 1.3) = 47
        EXPECT_GE(x.high, std::max(x.open, x.close));
        EXPECT_LE(x.low, std::min(x.open, x.close));
        EXPECT_LE(std::abs(x.open - first.candle(i - 1).close), 0.0004 + 1e-9);
        differing += x.close != other.candle(i).close ? 1 : 0;
    }
    // Two seeds can land on the same close by chance, so not all 999 generated candles have to
    // differ.
    EXPECT_GT(differing, 900);
}

TEST(RandomGeneratorTest, StaysInRangeAndCoversIt)
{
    RandomGenerator random(1);
    std::vector<int> seen(10, 0);
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t value = random.below(10);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 10);
        ++seen[static_cast<std::size_t>(value)];
    }
    // The count for one value has a standard deviation of about 30, so 850 lies five deviations
    // below the mean. The seed is fixed, so the outcome does not vary between runs.
    for (int count : seen)
        EXPECT_GT(count, 850); // about 1000 each
    EXPECT_EQ(random.below(0), 0);
}

// The draws of a seed are fixed on every machine (the Monte Carlo of deals relies on it); the
// values come from an independent implementation of xoshiro256** seeded through SplitMix64.
TEST(RandomGeneratorTest, DrawsOfASeedAreFixed)
{
    RandomGenerator random(12345);
    for (std::int64_t expected : { 3, 8, 6, 5, 4, 6, 9, 0, 4, 1, 8, 6 })
        EXPECT_EQ(random.below(10), expected);
    // A limit this large makes rejection matter: 2^64 holds only three whole multiples of it, and
    // keeping the draws above them would favour small remainders. The first output lies below that
    // point, so its remainder is the result.
    RandomGenerator one(1);
    // 0xb3f2af6d0fc710c5, the first output of seed 1, lies below the rejection limit 3 x (2^62 + 1)
    EXPECT_EQ(one.below(std::int64_t { 1 } << 62 | 1),
              static_cast<std::int64_t>(0xb3f2af6d0fc710c5ULL % ((1ULL << 62) | 1)));
}

TEST(RandomHistoryTest, MinCandleAndEarlierPricesAreKept)
{
    Chart chart = chartWith(10);
    chart.profile.minCandle = "4";
    RandomGenerator random(3);
    generateRandomPrices(chart, parameters(30, 5, 1.3, 3, 2), random);
    // Candle 4 itself is kept as well as those before it.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(chart.candle(i).close, 1.5) << "candle " << i;
}

// One set of profile texts with a single bad entry; where is the name of the field that the error
// must report.
struct BadParameterCase {
    const char* name;
    const char* volatility;
    const char* gap;
    const char* delim;
    const char* white;
    const char* black;
    const char* where;
};

// The divisor and both balances divide, so 0 is refused for them. 4294967299 is 2^32 + 3: cut down
// to 32 bits it would pass as a valid balance of 3, so it has to be rejected and not shortened.
// 2147483648 is just one above the largest 32-bit integer.
constexpr BadParameterCase kBadParameters[] = {
    { "delim_not_number", "30", "5", "abc", "3", "2", "RndShadowDelim" },
    { "delim_zero", "30", "5", "0", "3", "2", "RndShadowDelim" },
    { "white_balance_zero", "30", "5", "1.3", "0", "2", "RndBalWhite" },
    { "black_balance_zero", "30", "5", "1.3", "3", "0", "RndBalBlack" },
    { "volatility_fraction", "3.5", "5", "1.3", "3", "2", "RndVolatile" },
    { "gap_negative", "30", "-1", "1.3", "3", "2", "RndGap" },
    // The whole-number boxes convert to a 32-bit integer, as the dialog's StrToInt does; a larger
    // stored text would make the body range 2 x V overflow.
    { "volatility_beyond_integer", "9223372036854775807", "5", "1.3", "3", "2", "RndVolatile" },
    { "gap_beyond_integer", "30", "2147483648", "1.3", "3", "2", "RndGap" },
    { "white_beyond_integer", "30", "5", "1.3", "4294967299", "2", "RndBalWhite" },
};

class BadRandomParameterTest : public ::testing::TestWithParam<BadParameterCase> { };

TEST_P(BadRandomParameterTest, RejectedBeforeAnythingChanges)
{
    Chart chart = chartWith(20);
    chart.profile.rndVolatile = GetParam().volatility;
    chart.profile.rndGap = GetParam().gap;
    chart.profile.rndShadowDelim = GetParam().delim;
    chart.profile.rndBalWhite = GetParam().white;
    chart.profile.rndBalBlack = GetParam().black;
    int actionsRun = 0;
    const auto result
        = generateRandomHistory(chart, 5, { [&] { ++actionsRun; }, [&] { ++actionsRun; }, [&] { ++actionsRun; } });
    // Must stop the test on success, because the error is read next.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Параметры заданы некорректно...");
    EXPECT_EQ(result.error().where, GetParam().where);
    // None of the three actions may run, not even the one that comes before the prices are
    // generated.
    EXPECT_EQ(actionsRun, 0);
    for (int i = 1; i <= chart.cnt(); ++i)
        EXPECT_EQ(chart.candle(i).close, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Texts, BadRandomParameterTest, ::testing::ValuesIn(kBadParameters),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(RandomHistoryTest, EmptyFieldsTakePeriodAndBuiltInDefaults)
{
    // Volatility and gap stay as a new profile has them and must come out as the defaults of "1
    // час". The three cleared fields do not depend on the period and fall back to 1.3, 3 and 2.
    HistoryProfile profile;
    profile.rndShadowDelim.clear();
    profile.rndBalWhite.clear();
    profile.rndBalBlack.clear();
    const auto p = randomHistoryParameters(profile, "1 час");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->volatility, 30); // the hourly period's defaults
    EXPECT_EQ(p->gap, 5);
    EXPECT_DOUBLE_EQ(p->shadowDelim, 1.3);
    EXPECT_EQ(p->balanceWhite, 3);
    EXPECT_EQ(p->balanceBlack, 2);
}

TEST(RandomHistoryTest, LargestIntegerVolatilityStillGenerates)
{
    HistoryProfile profile;
    profile.rndVolatile = "2147483647";
    const auto p = randomHistoryParameters(profile, "1 час");
    ASSERT_TRUE(p);
    Chart chart = chartWith(3);
    ScriptedRandom random({ 9 }); // r = 9: R = 2 x V
    generateRandomPrices(chart, *p, random);
    // Entry 4 is the body draw of candle 2, whose limit is 2 x 2147483647. That no longer fits
    // into 32 bits, so the range has to be computed in 64.
    EXPECT_EQ(random.requests[4], 4294967294LL);
}

TEST(RandomHistoryTest, ButtonRunsFirstThenPositionsThenLoops)
{
    Chart chart = chartWith(5);
    std::string order;
    // The first action writes down the close of candle 3 times ten: 1.5 gives "15" as long as the
    // prices are still the loaded ones.
    const RandomHistoryActions actions { [&] {
                                            order += "F" + std::to_string(static_cast<int>(chart.candle(3).close * 10));
                                        },
                                         [&] { order += "P"; }, [&] { order += "L"; } };
    ASSERT_TRUE(generateRandomHistory(chart, 9, actions));
    EXPECT_EQ(order, "F15PL"); // acFirst still sees the loaded prices
    chart.profile.loopAfterHistoryGenerated = false;
    order.clear();
    ASSERT_TRUE(generateRandomHistory(chart, 9, actions));
    // Only the last letter is compared, because the first action now prints a price left by the
    // first run. Ending in "P" shows that the loop action was skipped.
    EXPECT_EQ(order.substr(order.size() - 1), "P");
}

TEST(RandomHistoryTest, HistoryNoLongerThanMinCandleStillRunsTheActions)
{
    Chart chart = chartWith(3);
    // MinCandle is the last candle, so there is nothing to generate; the call still succeeds and
    // the prices stay as they were.
    chart.profile.minCandle = "3";
    int actionsRun = 0;
    ASSERT_TRUE(generateRandomHistory(chart, 1, { [&] { ++actionsRun; }, [&] { ++actionsRun; }, [&] { ++actionsRun; } }));
    EXPECT_EQ(actionsRun, 3);
    EXPECT_EQ(chart.candle(3).close, 1.5);
}

} // namespace
