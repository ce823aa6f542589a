// The deals of a run read from its deal list, and deals chained on one account.

#include "core/analysis/Deals.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

// Records as the position worker writes them: segments with open price, account changes with -1.
TPositionMarkRec segment(double open, double close, double pips, double dollars)
{
    return TPositionMarkRec { open, 1.2, close, 1.21, pips, dollars };
}

TEST(ClosedDeals, OnlySegmentsEndedByAFullCloseAreDeals)
{
    const std::vector<TPositionMarkRec> marks {
        segment(1, 3, 0, 0),                       // ended by an addition
        segment(3, 5, 25, 25),                     // the full close of the position
        TPositionMarkRec { 6, -1, 6, -1, 0, 500 }, // a deposit
        segment(7, 9, -12, -12.5),
        segment(10, 0, 0, 0), // still open
    };
    const std::vector<Deal> deals = closedDeals(marks, 2);
    ASSERT_EQ(deals.size(), 2U);
    EXPECT_EQ(deals[0], (Deal { 3, 5, 1.2, 1.21, 25, 25 }));
    EXPECT_EQ(deals[1].pips, -12);
    EXPECT_EQ(deals[1].dollars, -12.5);
}

TEST(ClosedDeals, ZeroResultCloseCountsWhenTheRunCountedIt)
{
    const std::vector<TPositionMarkRec> marks { segment(1, 2, 0, 0), segment(3, 4, 10, 10) };
    EXPECT_EQ(closedDeals(marks, 2).size(), 2U); // TradeCount 2: the break-even close is a deal
    EXPECT_EQ(closedDeals(marks, 1).size(), 1U); // TradeCount 1: the first segment was an addition
}

TEST(ChainedStatistics, DealsOnOneAccountGiveTheRunStatistics)
{
    // +30, 0, +20, -10 pips (dollars equal pips): TradeCount 4, Advantage 1, PF 50 / 10 = 5,
    // DPF (50 - 30) / 10 = 2, MaxWinStreak 2 (the 0 deal does not break it)
    std::vector<Deal> deals;
    for (double pips : { 30.0, 0.0, 20.0, -10.0 })
        deals.push_back(Deal { 0, 0, 0, 0, pips, pips });
    const TradeStatistics s = chainedStatistics(deals, 1000);
    EXPECT_EQ(s.tradeCount, 4);
    EXPECT_EQ(s.advantage, 1);
    EXPECT_EQ(s.maxWinStreak, 2);
    EXPECT_DOUBLE_EQ(s.pf, 5);
    EXPECT_DOUBLE_EQ(s.dpf, 2);
    EXPECT_DOUBLE_EQ(s.usdProfit, 40);
    EXPECT_DOUBLE_EQ(s.usdMIDD, 10); // 1050 -> 1040
    EXPECT_DOUBLE_EQ(s.fv, 4);
}

} // namespace
} // namespace kestrelon::core
