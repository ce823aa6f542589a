// Monte Carlo of deals: the replay of one sequence (drawdown, streak, stop at ruin), exact
// distributions of small deal sets, fixed results for a seed, and the refusal of too few deals.

#include "core/analysis/MonteCarlo.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrelon::core {
namespace {

std::vector<Deal> dealsOf(std::initializer_list<double> pips)
{
    std::vector<Deal> deals;
    for (double p : pips)
        deals.push_back(Deal { 0, 0, 0.0, 0.0, p, p }); // EUR/USD, lot 10000: one dollar a pip
    return deals;
}

MonteCarloOptions optionsFor(double deposit, double level = 0.0)
{
    MonteCarloOptions options;
    options.startDeposit = deposit;
    options.marginCallLevel = level;
    options.minimumDeals = 1;
    return options;
}

TEST(DealReplay, DrawdownIsTheFallBelowTheHighestAccount)
{
    // 1000 -> 1200 (peak) -> 900: USDMIDD 300, PercMIDD 300 / 10 = 30
    const DealReplay replay = replayDeals(dealsOf({ 200, -300 }), optionsFor(1000));
    EXPECT_DOUBLE_EQ(replay.finalAccount, 900);
    EXPECT_DOUBLE_EQ(replay.usdMIDD, 300);
    EXPECT_DOUBLE_EQ(replay.percMIDD, 30);
    EXPECT_FALSE(replay.marginCalled);
}

TEST(DealReplay, ZeroDealNeitherCountsNorBreaksALosingStreak)
{
    EXPECT_EQ(replayDeals(dealsOf({ -10, 0, -10, 5, -10 }), optionsFor(1000)).maxLossStreak, 2);
}

TEST(DealReplay, SequenceStopsWhereTheAccountCanNoLongerTrade)
{
    // 1000 - 600 = 400, - 600 = -200: the account is gone, the +2000 never comes
    const DealReplay ruined = replayDeals(dealsOf({ -600, -600, 2000 }), optionsFor(1000, 10));
    EXPECT_TRUE(ruined.reachedZero);
    EXPECT_TRUE(ruined.marginCalled);
    EXPECT_DOUBLE_EQ(ruined.finalAccount, -200);
    // 1000 - 995 = 5: below the margin-call level 10 but above 0
    const DealReplay called = replayDeals(dealsOf({ -995, 2000 }), optionsFor(1000, 10));
    EXPECT_FALSE(called.reachedZero);
    EXPECT_TRUE(called.marginCalled);
    EXPECT_DOUBLE_EQ(called.finalAccount, 5);
}

TEST(MonteCarlo, ShuffleOfThreeDealsGivesTheirThreeOrders)
{
    // +30 -10 -10: orders (+30,-10,-10) and (-10,-10,+30) have USDMIDD 20 and a streak of 2,
    // (-10,+30,-10) has USDMIDD 10 and a streak of 1; each order a third of the runs
    MonteCarloOptions options = optionsFor(1000);
    options.runs = 3000;
    auto result = runMonteCarlo(dealsOf({ 30, -10, -10 }), options);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_DOUBLE_EQ(result->finalAccount.minimum, 1010); // the same deals: the same total
    EXPECT_DOUBLE_EQ(result->finalAccount.maximum, 1010);
    EXPECT_DOUBLE_EQ(result->usdMIDD.minimum, 10);
    EXPECT_DOUBLE_EQ(result->usdMIDD.maximum, 20);
    EXPECT_DOUBLE_EQ(result->usdMIDD.percentiles[2], 10); // 25 %
    EXPECT_DOUBLE_EQ(result->usdMIDD.percentiles[3], 20); // 50 %
    EXPECT_NEAR(result->usdMIDD.mean, 10 * 1.0 / 3 + 20 * 2.0 / 3, 0.5);
    EXPECT_DOUBLE_EQ(result->maxLossStreak.minimum, 1);
    EXPECT_DOUBLE_EQ(result->maxLossStreak.maximum, 2);
    EXPECT_DOUBLE_EQ(result->actual.usdMIDD, 20);
}

// 100 deals of -9 .. +13 pips; the expected figures come from an independent implementation of
// the generator, the shuffle and the replay, so they hold on every machine.
std::vector<Deal> hundredDeals()
{
    std::vector<Deal> deals;
    for (int i = 0; i < 100; ++i) {
        const double pips = static_cast<double>((i * 37) % 23 - 9);
        deals.push_back(Deal { i, i + 1, 0.0, 0.0, pips, pips });
    }
    return deals;
}

TEST(MonteCarlo, ShuffleWithASeedGivesFixedPercentiles)
{
    MonteCarloOptions options = optionsFor(1000, 10);
    options.runs = 1000;
    options.seed = 42;
    auto result = runMonteCarlo(hundredDeals(), options);
    ASSERT_TRUE(result) << result.error().message;
    const std::array<double, 7> drawdown { 18, 21, 26, 31, 37, 48, 61 };
    const std::array<double, 7> streak { 3, 3, 4, 4, 5, 7, 8 };
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(result->finalAccount.percentiles[i], 1182) << i; // 1000 + 182
        EXPECT_DOUBLE_EQ(result->usdMIDD.percentiles[i], drawdown[i]) << i;
        EXPECT_DOUBLE_EQ(result->percMIDD.percentiles[i], drawdown[i] / 10) << i;
        EXPECT_DOUBLE_EQ(result->maxLossStreak.percentiles[i], streak[i]) << i;
    }
    EXPECT_DOUBLE_EQ(result->marginCallProbability, 0);
}

TEST(MonteCarlo, BootstrapWithASeedGivesFixedPercentilesAndRuin)
{
    // a start deposit of 30: some resampled sequences fall below the margin-call level of 10
    MonteCarloOptions options = optionsFor(30, 10);
    options.runs = 1000;
    options.seed = 7;
    options.method = ResamplingMethod::Bootstrap;
    auto result = runMonteCarlo(hundredDeals(), options);
    ASSERT_TRUE(result) << result.error().message;
    const std::array<double, 7> final { 2, 7, 154, 210, 254, 315, 358 };
    const std::array<double, 7> drawdown { 15, 19, 24, 30, 38, 54, 69 };
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(result->finalAccount.percentiles[i], final[i]) << i;
        EXPECT_DOUBLE_EQ(result->usdMIDD.percentiles[i], drawdown[i]) << i;
        EXPECT_DOUBLE_EQ(result->percMIDD.percentiles[i], drawdown[i] / 0.3) << i;
    }
    EXPECT_DOUBLE_EQ(result->marginCallProbability, 0.136);
    EXPECT_DOUBLE_EQ(result->zeroProbability, 0);
}

TEST(MonteCarlo, SameSeedSameReportOtherSeedOtherReport)
{
    MonteCarloOptions options = optionsFor(1000);
    options.runs = 500;
    options.method = ResamplingMethod::Bootstrap;
    options.seed = 5;
    const auto first = runMonteCarlo(hundredDeals(), options);
    const auto again = runMonteCarlo(hundredDeals(), options);
    options.seed = 6;
    const auto other = runMonteCarlo(hundredDeals(), options);
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->finalAccount.percentiles, again->finalAccount.percentiles);
    EXPECT_EQ(first->usdMIDD.percentiles, again->usdMIDD.percentiles);
    EXPECT_EQ(first->finalAccount.mean, again->finalAccount.mean);
    EXPECT_NE(first->finalAccount.mean, other->finalAccount.mean);
}

TEST(MonteCarlo, TooFewDealsGiveNoDistribution)
{
    MonteCarloOptions options;
    auto result = runMonteCarlo(dealsOf({ 10, -5, 3 }), options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "the run closed 3 deals; a distribution needs at least 30 (TradeCount counts full closes only)");
    EXPECT_FALSE(runMonteCarlo({}, optionsFor(1000)));
}

} // namespace
} // namespace kestrelon::core
