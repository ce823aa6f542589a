/*
 * Runs the same trading system once for each intrabar path and works out where the two results
 * part. comparePaths calls runWithPath for both paths, stops at the first that fails, then
 * compares the deal lists in both directions and gathers the candles of all decisions.
 */
#include "core/analysis/PathSensitivity.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

// options is a copy, so the two settings forced here do not reach the caller. Nothing below starts
// a run, so it has to happen within open. The results are copied into run because the session ends
// with this function.
Result<PathRun> runWithPath(SessionOptions options, CandlePath path)
{
    options.oppositeCandlePath = path == CandlePath::Opposite;
    options.runAfterLoad = true;
    auto opened = TradingSystemSession::open(options);
    if (!opened)
        return opened.error();
    TradingSystemSession& session = **opened;
    const Chart& chart = session.chart();
    PathRun run;
    run.path = path;
    run.statistics = chart.trading.statistics;
    run.account = chart.trading.account.account;
    run.openLot = chart.trading.position.openLot;
    run.deals = closedDeals(chart);
    for (const IntrabarPathDecision& decision : session.pathDecisions()) {
        PathDecisionLine line;
        line.decision = decision;
        // A candle number outside 1 to cnt() leaves date and time at 0 instead of reading past the
        // chart.
        if (decision.candle >= 1 && decision.candle <= chart.cnt()) {
            line.date = chart.candle(decision.candle).date;
            line.time = chart.candle(decision.candle).time;
        }
        const OrderBook& orders = chart.trading.orders;
        // The order list of the end of the run; the order may have been deleted since.
        if (const std::size_t index = orders.find(decision.order); index != OrderBook::npos)
            line.order = orders.line(index);
        run.decisions.push_back(std::move(line));
    }
    return run;
}

} // namespace

// Duplicates are matched one to one: if a holds the same deal twice and b once, one of them is
// reported missing.
std::vector<Deal> dealsMissingFrom(const std::vector<Deal>& a, const std::vector<Deal>& b)
{
    std::vector<bool> used(b.size(), false);
    std::vector<Deal> missing;
    for (const Deal& deal : a) {
        bool found = false;
        for (std::size_t j = 0; j < b.size() && !found; ++j) {
            // The comparison is exact in all fields, doubles included, so a deal that differs only
            // in its closing price counts as missing on both sides.
            if (!used[j] && b[j] == deal) {
                used[j] = true;
                found = true;
            }
        }
        if (!found)
            missing.push_back(deal);
    }
    return missing;
}

Result<PathReport> comparePaths(const SessionOptions& options)
{
    auto program = runWithPath(options, CandlePath::Program);
    if (!program)
        return program.error();
    auto opposite = runWithPath(options, CandlePath::Opposite);
    if (!opposite)
        return opposite.error();
    PathReport report;
    report.program = std::move(*program);
    report.opposite = std::move(*opposite);
    // Reads the deals from report, since program and opposite have been moved from.
    report.onlyProgram = dealsMissingFrom(report.program.deals, report.opposite.deals);
    report.onlyOpposite = dealsMissingFrom(report.opposite.deals, report.program.deals);
    for (const PathRun* run : { &report.program, &report.opposite })
        for (const PathDecisionLine& line : run->decisions)
            report.candles.push_back(line.decision.candle);
    // unique removes only neighbouring duplicates, so the sort has to come first.
    std::sort(report.candles.begin(), report.candles.end());
    report.candles.erase(std::unique(report.candles.begin(), report.candles.end()), report.candles.end());
    return report;
}

} // namespace kestrelon::core
