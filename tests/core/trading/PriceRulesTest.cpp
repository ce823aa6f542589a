/*
 * Checks the price arithmetic of trading: pip sizes, spreads, profit in dollars, permitted lots,
 * margin call rates, pip distances and rate texts. Tables of rows feed parameterised GoogleTest
 * suites, and plain tests take the cases that need a derivation or only a few calls. The functions
 * get their whole input as arguments, so cases share no state and can run in any order. Expected
 * values are worked out by hand from the inputs, so a changed default or rounding rule shows up as
 * a failing row.
 */
#include "core/trading/PriceRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace kestrelon::core {
namespace {

struct PipCase {
    const char* name;
    const char* pair;
    // Pips in one whole unit of the rate: 10000 makes a pip 0.0001, 100 makes it 0.01.
    int factor;
    // True where profit arises in the other currency and has to be divided by a rate to give
    // dollars, as the rows of ProfitCase show.
    bool usdBased;
};
constexpr PipCase kPipCases[] = {
    { "yen_pair", "USD/JPY", 100, true },
    { "euro_pair", "EUR/USD", 10000, false },
    { "franc_pair", "USD/CHF", 10000, true },
    { "pound_pair", "GBP/USD", 10000, false },
    { "short_chf", "CHF", 10000, true },
    { "short_jpy_has_no_yen_pip", "JPY", 10000, true }, // only "USD/JPY" counts pips in hundredths
};

class PipFactorTest : public ::testing::TestWithParam<PipCase> { };

TEST_P(PipFactorTest, MatchesPair)
{
    const PipCase& c = GetParam();
    EXPECT_EQ(pipFactor(c.pair), c.factor);
    EXPECT_EQ(usdIsBased(c.pair), c.usdBased);
}
// The row name becomes part of the test name, so it must be unique within its table and free of
// spaces and punctuation, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Pairs, PipFactorTest, ::testing::ValuesIn(kPipCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SpreadCase {
    const char* name;
    const char* pair;
    double spreadPips;
    double rate;
    // The side wanted, coded like price below: true is bid, false is ask. Equal flags leave the
    // rate alone.
    bool convertTo;
    // The side the given rate is on. From true to false the spread is added: 1.5 + 4 / 10000 =
    // 1.5004.
    bool price;
    double expected;
};
constexpr SpreadCase kSpreadCases[] = {
    { "bid_to_ask_adds", "GBP/USD", 4, 1.5, false, true, 1.5004 },
    { "ask_to_bid_subtracts", "GBP/USD", 4, 1.5004, true, false, 1.5 },
    { "ask_to_ask_unchanged", "GBP/USD", 4, 1.5, false, false, 1.5 },
    { "bid_to_bid_unchanged", "GBP/USD", 4, 1.5, true, true, 1.5 },
    { "yen_pips_are_hundredths", "USD/JPY", 3, 110.5, false, true, 110.53 },
    { "pair_without_row_has_none", "EUR/JPY", 4, 1.5, false, true, 1.5 },
    { "fractional_spread", "EUR/USD", 1.5, 1.1, false, true, 1.10015 },
};

class SpreadTest : public ::testing::TestWithParam<SpreadCase> { };

TEST_P(SpreadTest, ConvertsSides)
{
    const SpreadCase& c = GetParam();
    TradingConditions conditions;
    // The same spread goes into all the pairs, so EUR/JPY staying at 1.5 shows that a pair without
    // an entry gets no spread at all, not a neighbour's.
    for (PairTerms& terms : conditions.pairs)
        terms.spreadPips = c.spreadPips;
    // rounded to 8 decimals: equal to the decimal value written above
    EXPECT_DOUBLE_EQ(spread(c.rate, c.convertTo, c.price, c.pair, conditions), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Sides, SpreadTest, ::testing::ValuesIn(kSpreadCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct ProfitCase {
    const char* name;
    const char* pair;
    double open;
    double close;
    // Signed: a negative lot is a short, which turns a rise of the rate into a loss.
    std::int64_t lot;
    double expected;
};
// The USD/CHF row earns 0.01 x 10000 = 100 francs, and the closing rate, not the opening one,
// turns them into dollars: 100 / 1.21. EUR/USD profit is in dollars already.
constexpr ProfitCase kProfitCases[] = {
    { "euro_long_100_pips", "EUR/USD", 1.5, 1.51, 10000, 100 }, // 0.01 * 10000
    { "euro_short_loses", "EUR/USD", 1.5, 1.51, -10000, -100 },
    { "franc_divides_by_close", "USD/CHF", 1.2, 1.21, 10000, 100 / 1.21 }, // ~82.64
    { "yen_divides_by_close", "USD/JPY", 110.0, 111.0, 10000, 10000 / 111.0 },
    { "zero_lot", "EUR/USD", 1.5, 1.6, 0, 0 },
};

class ProfitTest : public ::testing::TestWithParam<ProfitCase> { };

TEST_P(ProfitTest, InDollars)
{
    const ProfitCase& c = GetParam();
    // Differences such as 1.51 - 1.5 are not exact in binary, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(profit(c.open, c.close, c.lot, c.pair), c.expected, 1e-9);
}
INSTANTIATE_TEST_SUITE_P(Deals, ProfitTest, ::testing::ValuesIn(kProfitCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TrimCase {
    const char* name;
    std::int64_t lot;
    std::int64_t expected;
};
// Cutting toward zero treats long and short alike: -12999 gives -12000, where rounding down would
// give -13000 and enlarge the short.
constexpr TrimCase kTrimCases[] = {
    { "positive_truncates", 12999, 12000 },
    { "negative_truncates_toward_zero", -12999, -12000 },
    { "below_thousand", 999, 0 },
    { "exact", 5000, 5000 },
};

class TrimLotTest : public ::testing::TestWithParam<TrimCase> { };

TEST_P(TrimLotTest, ToThousands)
{
    EXPECT_EQ(trimLot(GetParam().lot), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Lots, TrimLotTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct LotCase {
    const char* name;
    double account;
    // The signed position already held; it narrows the limit for a lot on its own side and widens
    // it for one against it.
    std::int64_t openLot;
    std::int64_t lot;
    std::int64_t expected;
};
// A non-zero request below the minimum is raised to it, but only if the limit carries the minimum;
// otherwise the answer is 0, a refusal. The two last rows matter because C++ leaves both the
// conversion of a double outside the 64-bit range and signed overflow undefined.
constexpr LotCase kLotCases[] = {
    // account 1000 x leverage 100 = limit 100000
    { "cut_to_limit", 1000, 0, 150000, 100000 },
    { "sell_trimmed", 1000, 0, -2500, -2000 },
    { "raised_to_min_lot", 1000, 0, 500, 1000 },
    { "default_asks_min_lot", 1000, 0, 255, 1000 },
    { "zero_stays_zero", 1000, 0, 0, 0 },
    // long 60000: same side 100000 - 60000 = 40000; against it 100000 + 60000 = 160000
    { "same_side_limit_shrinks", 1000, 60000, 50000, 40000 },
    { "against_position_limit_grows", 1000, 60000, -150000, -150000 },
    // 250000 > 200000: leverage 20 -> 5000000
    { "second_leverage_above_threshold", 250000, 0, 9000000, 5000000 },
    // 200000 is not above the threshold: 100 x 200000 = 20000000, cut to MaxLot 10000000
    { "threshold_keeps_first_leverage", 200000, 0, 90000000, 10000000 },
    { "negative_account_refuses", -10, 0, 10000, 0 },
    // limit Round(100 x 9.995) = Round(999.5) = 1000 -> TrimLot 1000 = MinLot
    { "round_up_reaches_min_lot", 9.995, 0, 10000, 1000 },
    { "limit_below_min_lot", 9.98, 0, 1000, 0 }, // Round(998) = 998 -> 0 < 1000
    // Limits of absurd size are held at the ends of the 64-bit range instead of overflowing.
    { "absurd_negative_account_with_a_position", -1e300, 10000, 10000, 0 },
    { "against_a_position_of_the_largest_lot", 1000, 9223372036854775807, -5000, -5000 },
};

class LotValidTest : public ::testing::TestWithParam<LotCase> { };

TEST_P(LotValidTest, NearestValidLot)
{
    const LotCase& c = GetParam();
    // The argument order differs from the order of the row's fields: the lot comes first here. The
    // expected values rest on the default TradingConditions, so changing those defaults means
    // working the table out again.
    EXPECT_EQ(lotValid(c.lot, c.account, c.openLot, TradingConditions {}), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Limits, LotValidTest, ::testing::ValuesIn(kLotCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct MarginCase {
    const char* name;
    const char* pair;
    double acc;
    double openRate;
    std::int64_t lot;
    double expected;
};
// A long loses as the rate falls, so its margin rate lies below the opening one (1.5 - 0.1), and a
// short's lies above it (1.5 + 0.1). Without a lot there is no such rate, and the result is 0
// instead of a division by zero.
constexpr MarginCase kMarginCases[] = {
    // 1000 / (10000 / 10000) = 1000 pips = 0.1
    { "long_euro", "EUR/USD", 1000, 1.5, 10000, 1.4 },
    { "short_euro", "EUR/USD", 1000, 1.5, -10000, 1.6 },
    { "no_lot", "EUR/USD", 1000, 1.5, 0, 0 },
};

class MarginRateTest : public ::testing::TestWithParam<MarginCase> { };

TEST_P(MarginRateTest, LosesTheAccount)
{
    const MarginCase& c = GetParam();
    EXPECT_NEAR(marginRate(c.acc, c.openRate, c.lot, c.pair), c.expected, 1e-12);
}
INSTANTIATE_TEST_SUITE_P(Rates, MarginRateTest, ::testing::ValuesIn(kMarginCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Here the loss in dollars depends on the closing rate too, so the straight pip estimate is not
// exact. For a long the divisor shrinks as the rate falls and the estimate already loses enough;
// for a short it grows, and the rate has to go further.
TEST(MarginRate, UsdBasedPairWalksToTheLastRateWithMoneyLeft)
{
    // USD/CHF long 10000 at 1.0000 with 500 dollars: first estimate 1.0000 - 0.05 = 0.95, where the
    // loss is 0.05 x 10000 / 0.95 = 526 > 500: the walk stops at once and the estimate stands.
    EXPECT_NEAR(marginRate(500, 1.0, 10000, "USD/CHF"), 0.95, 1e-12);
    // Short 10000 at 1.0000: estimate 1.05, loss 500 / 1.05 = 476 < 500: walk up one pip at a time
    // while the loss stays below 500: (R - 1) x 10000 / R < 500 <=> R < 1.0526316; last 1.0526.
    EXPECT_NEAR(marginRate(500, 1.0, -10000, "USD/CHF"), 1.0526, 1e-9);
}

TEST(MarginRate, UsdBasedWalkStopsAt2000Pips)
{
    // USD/JPY short 1000 at 100 with 900 dollars: estimate 100 + 900 / (1000 / 100) pips = 100.90;
    // the loss (R - 100) x 1000 / R reaches 900 only at R = 1000, far beyond 2000 pips,
    // so the walk goes up 0.01 at a time and stops at 120.01 (2001 pips): the result is 120.00.
    EXPECT_NEAR(marginRate(900, 100.0, -1000, "USD/JPY"), 120.0, 1e-6);
}

TEST(MarginRate, AWalkAtARateWhereAPipChangesNothingEnds)
{
    // 1e17 + 0.0001 is 1e17: the walk would never reach 2000 pips.
    const double rate = marginRate(1e30, 1e17, -1000, "USD/CHF");
    // Neighbouring doubles near 1e17 are 16 apart. The exact result is of no interest: what counts
    // is that the call returns, with a finite rate not below the opening one.
    EXPECT_GE(rate, 1e17);
    EXPECT_TRUE(std::isfinite(rate));
}

struct ItemsCase {
    const char* name;
    const char* pair;
    double rate1;
    double rate2;
    // Drops the sign; otherwise the result is rate1 minus rate2, negative when rate1 is the lower.
    bool absItems;
    int expected;
};
// Distances are rounded to whole pips, with halves going away from zero on both sides: 9.5 gives
// 10 and -9.5 gives -10. Since 1.50095 has no exact binary form, the computed distance need not be
// exactly 9.5, yet it must still count as a half.
constexpr ItemsCase kItemsCases[] = {
    { "positive", "EUR/USD", 1.2345, 1.23, false, 45 },
    { "negative", "EUR/USD", 1.23, 1.2345, false, -45 },
    { "yen_half_away_from_zero", "USD/JPY", 110.5, 110.555, true, 6 }, // 5.5 pips
    { "nine_and_a_half_counts_ten", "EUR/USD", 1.50095, 1.5, false, 10 },
    { "nine_point_four_counts_nine", "EUR/USD", 1.50094, 1.5, false, 9 },
    { "negative_half_away", "EUR/USD", 1.5, 1.50095, false, -10 },
};

class ItemsBetweenTest : public ::testing::TestWithParam<ItemsCase> { };

TEST_P(ItemsBetweenTest, WholePips)
{
    const ItemsCase& c = GetParam();
    EXPECT_EQ(itemsBetween(c.rate1, c.rate2, c.absItems, c.pair), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Distances, ItemsBetweenTest, ::testing::ValuesIn(kItemsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Zeros pad the text up to the minimum, and further digits are kept for two more places at most,
// then rounded: 1.23456789 gives six decimals, 110.12345 gives four.
TEST(FormatRate, FourDecimalsAtLeastTwoForYen)
{
    EXPECT_EQ(formatRate("EUR/USD", 1.5), "1.5000");
    EXPECT_EQ(formatRate("EUR/USD", 1.234567), "1.234567");
    EXPECT_EQ(formatRate("EUR/USD", 1.23456789), "1.234568");
    EXPECT_EQ(formatRate("USD/JPY", 110.5), "110.50");
    EXPECT_EQ(formatRate("USD/JPY", 110.12345), "110.1235");
}

// The count is divided by the pair's pip factor: 20 / 10000 = 0.002 up, and -20 / 100 = 0.2 down
// for yen.
TEST(AddItems, PipsToRate)
{
    EXPECT_DOUBLE_EQ(addItems(1.5, 20, "EUR/USD"), 1.502);
    EXPECT_DOUBLE_EQ(addItems(110.0, -20, "USD/JPY"), 109.8);
    EXPECT_DOUBLE_EQ(addItems(1.5, 0, "EUR/USD"), 1.5);
}

} // namespace
} // namespace kestrelon::core
