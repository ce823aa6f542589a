#pragma once
// The deals of a run as the analyses see them: the position segments of the deal list
// (PositionMarks) that a full close ended, with their result in pips and dollars, in the order
// they closed. Additions, partial closes and reversals end a segment without a result and are no
// deal; account changes are no deal either. This is what the statistics count as deals
// (TradeCount), margin calls included.
//
// A full close whose result is exactly 0 pips and 0 dollars leaves a segment that looks like an
// addition's; such segments are taken as deals up to the run's TradeCount, earliest first. A zero
// deal moves neither the account nor a streak, so where it stands in the sequence changes nothing
// the analyses measure.

#include "core/history/Chart.h"
#include "core/trading/TradeStatistics.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrelon::core {

struct Deal {
    int openCandle = 0;
    int closeCandle = 0;
    double openPrice = 0.0; // OpenRate when the segment began, moved by the swaps
    double closePrice = 0.0;
    double pips = 0.0;
    double dollars = 0.0;

    bool operator==(const Deal&) const = default;
};

// The deals of a deal list whose run counted tradeCount deals.
std::vector<Deal> closedDeals(std::span<const TPositionMarkRec> marks, std::int64_t tradeCount);
// The deals of the chart's current run.
std::vector<Deal> closedDeals(const Chart& chart);

// The statistics of the deals closed one after another on one account that starts at
// startDeposit: each deal is the closing update and the change update of a real run, with the
// account sampled at every close.
TradeStatistics chainedStatistics(std::span<const Deal> deals, double startDeposit);

} // namespace kestrelon::core
