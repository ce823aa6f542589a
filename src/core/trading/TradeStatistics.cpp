/*
 * Accumulates the results of a run deal by deal and lists them as named figures. reset has to come
 * first, because it sets the onePercent by which changeUpdate divides. At a close, closingUpdate
 * advances the counts and pipsProfit, and changeUpdate then adds the dollars and measures
 * drawdowns; it reads pipsProfit, so in the reverse order the pip drawdown would miss the deal
 * just closed.
 */
#include "core/trading/TradeStatistics.h"

#include "core/common/Rounding.h"

#include <cmath>

namespace kestrelon::core {

void TradeStatistics::reset(double startDeposit)
{
    *this = TradeStatistics {};
    // The peak starts at the deposit rather than 0, so a loss on the very first deal already
    // counts as drawdown.
    maxAccount = startDeposit;
    onePercent = startDeposit / 100.0;
}

// A deal of exactly 0 pips raises tradeCount only: it is neither win nor loss and leaves both
// streaks running, yet it still dilutes expectedPips.
void TradeStatistics::closingUpdate(double dealPips)
{
    ++tradeCount;
    pipsProfit += dealPips;
    if (dealPips > 0.0) {
        ++winCount;
        grossProfitPips += dealPips;
        avgWinPips = roundUpFigure(grossProfitPips / static_cast<double>(winCount));
        if (dealPips > maxWinPips)
            maxWinPips = dealPips;
        ++winStreak;
        lossStreak = 0;
        if (winStreak > maxWinStreak)
            maxWinStreak = winStreak;
    } else if (dealPips < 0.0) {
        ++lossCount;
        grossLossPips += -dealPips;
        avgLossPips = roundUpFigure(grossLossPips / static_cast<double>(lossCount));
        if (-dealPips > maxLossPips)
            maxLossPips = -dealPips;
        ++lossStreak;
        winStreak = 0;
        if (lossStreak > maxLossStreak)
            maxLossStreak = lossStreak;
    }
    advantage = winCount - lossCount;
    // Must follow the count and average updates above, since it is computed from them.
    expectedPips = expectedDealPips(*this);
}

void TradeStatistics::changeUpdate(double dealDollars, double positionPips, double account)
{
    // A deal is sorted by the sign of its pips, not of its dollars.
    if (positionPips >= 0.0) {
        grossProfitUSD += dealDollars;
        // Percentages refer to the start deposit throughout, not to the current account.
        grossProfitPerc = grossProfitUSD / onePercent;
        if (dealDollars > maxWinUSD)
            maxWinUSD = dealDollars;
    } else {
        grossLossUSD += std::fabs(dealDollars);
        grossLossPerc = grossLossUSD / onePercent;
        if (std::fabs(dealDollars) > maxLossUSD)
            maxLossUSD = std::fabs(dealDollars);
    }
    usdProfit = grossProfitUSD - grossLossUSD;
    percProfit = usdProfit / onePercent;
    if (grossLossUSD > 0.0) {
        pf = grossProfitUSD / grossLossUSD;
        // Profit factor without the single best win: with 900 won, 300 of it in one deal, and 300
        // lost, pf is 3 and dpf is 2.
        dpf = (grossProfitUSD - maxWinUSD) / grossLossUSD;
    }
    // Either a new peak is set or the fall from the old one is measured; pipsMIDD keeps the
    // deepest fall. maxPips starts at 0, so a run that opens with a 50 pip loss has a drawdown of
    // 50.
    if (pipsProfit > maxPips)
        maxPips = pipsProfit;
    else if (maxPips - pipsProfit > pipsMIDD)
        pipsMIDD = maxPips - pipsProfit;
    if (account > maxAccount)
        maxAccount = account;
    else if (maxAccount - account > usdMIDD)
        usdMIDD = maxAccount - account;
    // With a start deposit of 10000, a fall from a peak of 12000 to 11000 gives 10 percent, as the
    // divisor is the deposit and not the peak.
    percMIDD = usdMIDD / onePercent;
    if (usdMIDD > 0.0)
        fv = usdProfit / usdMIDD;
}

// The names are views of string literals, so the returned list stays valid after the statistics
// object is gone.
std::vector<NamedMeasure> namedMeasures(const TradeStatistics& s)
{
    auto whole = [](std::string_view name, std::int64_t value) {
        return NamedMeasure { name, static_cast<double>(value), true };
    };
    auto real = [](std::string_view name, double value) { return NamedMeasure { name, value, false }; };
    return { whole("TradeCount", s.tradeCount),
             whole("WinCount", s.winCount),
             whole("LossCount", s.lossCount),
             whole("Advantage", s.advantage),
             whole("WinStreak", s.winStreak),
             whole("LossStreak", s.lossStreak),
             whole("MaxWinStreak", s.maxWinStreak),
             whole("MaxLossStreak", s.maxLossStreak),
             real("GrossProfitPips", s.grossProfitPips),
             real("GrossLossPips", s.grossLossPips),
             real("PipsProfit", s.pipsProfit),
             whole("AvgWinPips", s.avgWinPips),
             whole("AvgLossPips", s.avgLossPips),
             real("MaxWinPips", s.maxWinPips),
             real("MaxLossPips", s.maxLossPips),
             whole("ExpectedPips", s.expectedPips),
             real("GrossProfitUSD", s.grossProfitUSD),
             real("GrossLossUSD", s.grossLossUSD),
             real("USDProfit", s.usdProfit),
             real("MaxWinUSD", s.maxWinUSD),
             real("MaxLossUSD", s.maxLossUSD),
             real("OnePercent", s.onePercent),
             real("GrossProfitPerc", s.grossProfitPerc),
             real("GrossLossPerc", s.grossLossPerc),
             real("PercProfit", s.percProfit),
             real("MaxPips", s.maxPips),
             real("PipsMIDD", s.pipsMIDD),
             real("MaxAccount", s.maxAccount),
             real("USDMIDD", s.usdMIDD),
             real("PercMIDD", s.percMIDD),
             real("PF", s.pf),
             real("DPF", s.dpf),
             real("FV", s.fv) };
}

std::int64_t expectedDealPips(const TradeStatistics& statistics)
{
    if (statistics.tradeCount <= 0)
        return 0;
    // The products are formed as doubles, which avoids integer overflow. Three wins averaging 40
    // and two losses averaging 25 give (120 - 50) / 5 = 14 pips.
    const double won = static_cast<double>(statistics.winCount) * static_cast<double>(statistics.avgWinPips);
    const double lost = static_cast<double>(statistics.lossCount) * static_cast<double>(statistics.avgLossPips);
    return roundUpFigure((won - lost) / static_cast<double>(statistics.tradeCount));
}

} // namespace kestrelon::core
