#pragma once
// The statistics of a chart's current run: deal counts, results in pips, dollars and percent of the
// start deposit, drawdowns and the profit and recovery factors. A deal is a full close of the
// position (also by a margin call). The position worker feeds it; the reset sets it back.
//
// Updates (see TradeStatisticsUpdate.cpp):
//   closing update - at a close, with the deal's pips;
//   change update  - after every position change, with the deal's dollars (0 unless a close), the
//                    position's pips after the change and the account.
// PF, DPF and FV keep their last values while their divisor is 0 (0 until the first loss or drawdown).

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrelon::core {

struct TradeStatistics {
    std::int64_t tradeCount = 0; // "Всего сделок"
    std::int64_t winCount = 0;   // deals with pips > 0
    std::int64_t lossCount = 0;  // deals with pips < 0
    std::int64_t advantage = 0;  // winCount - lossCount ("Перевес")
    std::int64_t winStreak = 0;
    std::int64_t lossStreak = 0;
    std::int64_t maxWinStreak = 0;
    std::int64_t maxLossStreak = 0;
    double grossProfitPips = 0.0;
    double grossLossPips = 0.0; // absolute
    double pipsProfit = 0.0;
    std::int64_t avgWinPips = 0;  // Round(grossProfitPips / winCount)
    std::int64_t avgLossPips = 0; // Round(grossLossPips / lossCount)
    double maxWinPips = 0.0;
    double maxLossPips = 0.0;      // absolute
    std::int64_t expectedPips = 0; // "МО"
    double grossProfitUSD = 0.0;   // dollars of deals with pips >= 0
    double grossLossUSD = 0.0;     // absolute dollars of deals with pips < 0
    double usdProfit = 0.0;
    double maxWinUSD = 0.0;
    double maxLossUSD = 0.0;
    double onePercent = 0.0; // start deposit / 100, taken at the reset
    double grossProfitPerc = 0.0;
    double grossLossPerc = 0.0;
    double percProfit = 0.0;
    double maxPips = 0.0;
    double pipsMIDD = 0.0;
    double maxAccount = 0.0; // starts at the start deposit
    double usdMIDD = 0.0;    // "МИДД"
    double percMIDD = 0.0;
    double pf = 0.0;
    double dpf = 0.0;
    double fv = 0.0;

    // A fresh run: every measure 0 except maxAccount (the start deposit) and onePercent.
    void reset(double startDeposit);
    void closingUpdate(double dealPips);
    void changeUpdate(double dealDollars, double positionPips, double account);
};

// Every measure under its name, in one order: what reports and exports list.
struct NamedMeasure {
    std::string_view name;
    double value;
    bool whole; // a count or a rounded figure, shown without decimals
};
std::vector<NamedMeasure> namedMeasures(const TradeStatistics& statistics);

// MO: the expectation of one deal in pips, from the win rate and the average win and loss:
// Round((winCount * avgWinPips - lossCount * avgLossPips) / tradeCount); 0 without deals.
std::int64_t expectedDealPips(const TradeStatistics& statistics);

} // namespace kestrelon::core
