#include "core/analysis/WalkForward.h"

#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/Optimizer.h"
#include "core/trading/Dealer.h"

#include <algorithm>
#include <numeric>

namespace kestrelon::core {

namespace {

RunRange rangeOf(int from, int to) { return RunRange { intToStr(from), intToStr(to) }; }

// The combination whose journal text is the best row's parameter column.
const ExternalParameterTable* combinationOf(const std::vector<ExternalParameterTable>& combinations,
                                            const std::string& text)
{
    for (const ExternalParameterTable& table : combinations)
        if (table.journalText(true) == text)
            return &table;
    return nullptr;
}

} // namespace

Result<std::vector<WindowRange>> planWindows(int first, int last, const WalkForwardOptions& options)
{
    const int step = options.step == 0 ? options.outOfSample : options.step;
    if (options.inSample < 1 || options.outOfSample < 1 || step < 1)
        return makeError("walkforward.usage", "--in-sample, --out-of-sample and --step need whole numbers above 0");
    std::vector<WindowRange> windows;
    for (long long i = 0;; ++i) {
        const long long shift = i * step;
        WindowRange window;
        const long long inFrom = options.anchored ? first : first + shift;
        const long long inTo = first + shift + options.inSample - 1;
        const long long outTo = inTo + options.outOfSample;
        if (outTo > last)
            break;
        window.inFrom = static_cast<int>(inFrom);
        window.inTo = static_cast<int>(inTo);
        window.outFrom = static_cast<int>(inTo + 1);
        window.outTo = static_cast<int>(outTo);
        windows.push_back(window);
    }
    if (windows.empty())
        return makeError("walkforward.range", "the candles " + intToStr(first) + ".." + intToStr(last) + " ("
                                                  + intToStr(std::max(last - first + 1, 0))
                                                  + ") hold no window of " + intToStr(options.inSample) + " + "
                                                  + intToStr(options.outOfSample) + " candles");
    return windows;
}

std::optional<double> walkForwardEfficiency(double inSampleProfit, long long inSampleCandles, double outOfSampleProfit,
                                            long long outOfSampleCandles)
{
    if (inSampleProfit <= 0.0 || inSampleCandles <= 0 || outOfSampleCandles <= 0)
        return std::nullopt;
    return (outOfSampleProfit / static_cast<double>(outOfSampleCandles))
        / (inSampleProfit / static_cast<double>(inSampleCandles));
}

Result<WalkForwardReport> runWalkForward(SessionWorkers& workers, const WalkForwardOptions& options,
                                         const WalkForwardProgress& progress)
{
    TradingSystemSession& main = workers.main();
    const Chart& chart = main.chart();
    WalkForwardReport report;
    report.first = static_cast<int>(std::max<std::int64_t>(chart.profile.minCandleValue(), 1));
    const std::int64_t lastCandle = chart.profile.lastCandleValue();
    report.last = lastCandle > 0 ? static_cast<int>(std::min<std::int64_t>(lastCandle, chart.cnt())) : chart.cnt();
    auto windows = planWindows(report.first, report.last, options);
    if (!windows)
        return windows.error();
    const std::vector<ExternalParameterTable> combinations
        = listCombinations(main.document().settings.parameters);
    report.combinations = combinations.size();
    report.startDeposit = startDepositValue(main.workbench().desk);

    std::vector<std::size_t> all(combinations.size());
    std::iota(all.begin(), all.end(), std::size_t { 0 });
    const std::size_t total = windows->size() * (combinations.size() + 2);
    std::atomic<std::size_t> done { 0 };
    auto tick = [&] {
        const std::size_t now = ++done;
        if (progress.runDone)
            progress.runDone(now, total);
    };
    long long inCandles = 0;
    long long outCandles = 0;
    double inProfit = 0.0;
    double outProfit = 0.0;
    for (const WindowRange& range : *windows) {
        if (stopRequested() || (progress.stop != nullptr && progress.stop->load())) {
            report.stopped = true;
            break;
        }
        WalkForwardWindow window;
        window.range = range;
        SessionWorkers::Request request;
        request.combinations = &combinations;
        request.indices = all;
        request.range = rangeOf(range.inFrom, range.inTo);
        request.profitOnly = options.profitOnly;
        request.done = tick;
        request.stop = progress.stop;
        auto rows = workers.run(request);
        if (!rows)
            return rows.error();
        if (rows->size() < combinations.size()) {
            report.stopped = true;
            break;
        }
        StatisticsJournal journal;
        journal.setProfitOnly(options.profitOnly);
        for (const std::optional<JournalRow>& row : *rows) {
            if (row) {
                journal.addRow(*row);
                ++window.rows;
            }
        }
        window.status = journal.statusText();
        const ExternalParameterTable* chosen
            = journal.bestRow() > 0 ? combinationOf(combinations, journal.row(journal.bestRow())[ParametersColumn])
                                    : nullptr;
        if (chosen != nullptr) {
            window.parameters = chosen->journalText(true);
            if (Result<void> ran = workers.runOne(*chosen, request.range); !ran) {
                if (!stopRequested())
                    return ran.error();
                report.stopped = true;
                break;
            }
            window.inSample = main.chart().trading.statistics;
            tick();
            if (Result<void> ran = workers.runOne(*chosen, rangeOf(range.outFrom, range.outTo)); !ran) {
                if (!stopRequested())
                    return ran.error();
                report.stopped = true;
                break;
            }
            window.outOfSample = main.chart().trading.statistics;
            window.outOfSampleDeals = closedDeals(main.chart());
            tick();
        } else {
            window.inSample.reset(report.startDeposit);
            window.outOfSample.reset(report.startDeposit);
            tick();
            tick();
        }
        const long long windowIn = range.inTo - range.inFrom + 1;
        const long long windowOut = range.outTo - range.outFrom + 1;
        window.efficiency = walkForwardEfficiency(window.inSample.usdProfit, windowIn, window.outOfSample.usdProfit,
                                                  windowOut);
        inCandles += windowIn;
        outCandles += windowOut;
        inProfit += window.inSample.usdProfit;
        outProfit += window.outOfSample.usdProfit;
        report.chainedDeals.insert(report.chainedDeals.end(), window.outOfSampleDeals.begin(),
                                   window.outOfSampleDeals.end());
        report.windows.push_back(std::move(window));
    }
    report.chained = chainedStatistics(report.chainedDeals, report.startDeposit);
    report.efficiency = walkForwardEfficiency(inProfit, inCandles, outProfit, outCandles);
    return report;
}

} // namespace kestrelon::core
