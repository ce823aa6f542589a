/*
 * Extracts the closed deals from a chart's position marks and recomputes trade statistics over a
 * list of deals as if traded on one account. The deals keep the order of the marks.
 */
#include "core/analysis/Deals.h"

namespace kestrelon::core {

namespace {

bool isClosedSegment(const TPositionMarkRec& mark)
{
    return mark.openPrice != -1.0 && mark.closeCandle != 0.0;
}

} // namespace

std::vector<Deal> closedDeals(std::span<const TPositionMarkRec> marks, std::int64_t tradeCount)
{
    std::int64_t withResult = 0;
    for (const TPositionMarkRec& mark : marks)
        withResult += isClosedSegment(mark) && (mark.pips != 0.0 || mark.dollars != 0.0) ? 1 : 0;
    // Closed segments without pips or dollars count as deals only as far as tradeCount has room
    // for them, earliest first. With tradeCount 5 and three segments with a result, the first two
    // zero segments are kept and later ones dropped. At 0 or below none are kept, but segments
    // with a result always are.
    std::int64_t zeroDeals = tradeCount - withResult;
    std::vector<Deal> deals;
    for (const TPositionMarkRec& mark : marks) {
        if (!isClosedSegment(mark))
            continue;
        if (mark.pips == 0.0 && mark.dollars == 0.0) {
            if (zeroDeals <= 0)
                continue;
            --zeroDeals;
        }
        deals.push_back(Deal { static_cast<int>(mark.openCandle), static_cast<int>(mark.closeCandle), mark.openPrice,
                               mark.closePrice, mark.pips, mark.dollars });
    }
    return deals;
}

std::vector<Deal> closedDeals(const Chart& chart)
{
    return closedDeals(chart.positionMarks(), chart.trading.statistics.tradeCount);
}

TradeStatistics chainedStatistics(std::span<const Deal> deals, double startDeposit)
{
    TradeStatistics statistics;
    statistics.reset(startDeposit);
    double account = startDeposit;
    for (const Deal& deal : deals) {
        statistics.closingUpdate(deal.pips);
        // The balance is updated before it is passed on: from 1000, deals of +50 and -20 dollars
        // report 1050 and 1030.
        account += deal.dollars;
        statistics.changeUpdate(deal.dollars, deal.pips, account);
    }
    return statistics;
}

} // namespace kestrelon::core
