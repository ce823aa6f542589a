/*
 * Plans in-sample and out-of-sample windows over a candle range, picks a parameter combination for
 * each and measures how its profit carries over. runWalkForward() drives it: planWindows() cuts
 * the range, a first batch on the workers searches all windows, a journal per window names the
 * best row, and a second batch runs the chosen combinations again. Task numbers tie the results to
 * their windows, so the order of the search list, the rows, the chosen pointers and the report's
 * windows must stay in step. The sums at the end are taken on the calling thread after both
 * batches.
 */
#include "core/analysis/WalkForward.h"

#include "core/analysis/JournalParts.h"
#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"
#include "core/dealer/Dealer.h"
#include "core/results/StatisticsJournal.h"
#include "core/settings/HistoryProfile.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

RunRange rangeOf(int from, int to)
{
    return RunRange { intToStr(from), intToStr(to) };
}

// The combination whose journal text is the best row's parameter column.
const ExternalParameterTable* combinationOf(const std::vector<ExternalParameterTable>& combinations, const std::string& text)
{
    // Gives a pointer into the caller's vector, which must stay alive and unchanged while it is
    // used. The first equal text wins.
    for (const ExternalParameterTable& table : combinations)
        if (table.journalText(true) == text)
            return &table;
    return nullptr;
}

} // namespace

Result<std::vector<WindowRange>> planWindows(int first, int last, const WalkForwardOptions& options)
{
    // Resolved before the check, which also keeps the loop below finite: a step of 0 would repeat
    // the same window for ever.
    const int step = options.step == 0 ? options.outOfSample : options.step;
    if (options.inSample < 1 || options.outOfSample < 1 || step < 1)
        return makeError("walkforward.usage", "--in-sample, --out-of-sample and --step need whole numbers above 0");
    std::vector<WindowRange> windows;
    // Candles 1..100 with N 50, M 20, K 20 give 1..50 + 51..70 and 21..70 + 71..90; the third
    // window would end at 110 and stops the loop. Anchored, the second one is 1..70 + 71..90. The
    // sums are made in long long so that they cannot overflow int before the comparison with last.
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
                                                  + intToStr(std::max(last - first + 1, 0)) + ") hold no window of "
                                                  + intToStr(options.inSample) + " + " + intToStr(options.outOfSample)
                                                  + " candles");
    return windows;
}

std::optional<double> walkForwardEfficiency(double inSampleProfit, long long inSampleCandles, double outOfSampleProfit,
                                            long long outOfSampleCandles)
{
    // A loss in sample would turn the sign of the ratio round, so it gives none. 500 over 50
    // candles and 100 over 20 give 5 / 10 = 0.5.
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
    // The range as opened: earlier analyses on these workers left their windows in the profiles.
    HistoryProfile opened = chart.profile;
    opened.minCandle = workers.openedRange().minCandle;
    opened.lastCandle = workers.openedRange().lastCandle;
    report.first = static_cast<int>(std::max<std::int64_t>(opened.minCandleValue(), 1));
    const std::int64_t lastCandle = opened.lastCandleValue();
    // A LastCandle of 0 or below means the end of the history, and one past the end is cut to the
    // chart's candle count.
    report.last = lastCandle > 0 ? static_cast<int>(std::min<std::int64_t>(lastCandle, chart.cnt())) : chart.cnt();
    auto windows = planWindows(report.first, report.last, options);
    if (!windows)
        return windows.error();
    // Must outlive both batches: the search request and the chosen pointers refer to its elements.
    auto combinations = searchCombinations(main.document().settings.parameters);
    if (!combinations)
        return combinations.error();
    const std::size_t perWindow = combinations->size();
    report.combinations = perWindow;
    report.startDeposit = startDepositValue(main.workbench().desk);

    // The 2 stands for the runs of the chosen combination in and out of sample: 3 windows of 10
    // combinations make 36. A flat window's two tasks are counted too, although they run nothing.
    const std::size_t total = windows->size() * (perWindow + 2);
    std::atomic<std::size_t> done { 0 };
    SessionWorkers::Control control;
    // Shared by both batches, so the count goes on from the first into the second. Workers call it
    // side by side, so a larger number can be reported before a smaller one.
    control.done = [&] {
        const std::size_t now = ++done;
        if (progress.runDone)
            progress.runDone(now, total);
    };
    control.stop = progress.stop;

    // 1. Every window's in-sample search, all in one batch: the windows do not depend on each other.
    SessionWorkers::Request search;
    search.combinations = &*combinations;
    search.profitOnly = options.profitOnly;
    search.control = control;
    // Lays the tasks out window by window: combination c of window w is task w * perWindow + c,
    // the index that reads its row back below.
    for (const WindowRange& range : *windows) {
        for (std::size_t c = 0; c < perWindow; ++c) {
            search.indices.push_back(c);
            search.ranges.push_back(rangeOf(range.inFrom, range.inTo));
        }
    }
    auto rows = workers.run(search);
    if (!rows)
        return rows.error();
    // A window cut short by a stop is dropped whole, since its best row could be among the runs
    // not made: 10 rows at 4 per window leave 2 windows. The test for 0 avoids a division by zero.
    const std::size_t searched = perWindow == 0 ? windows->size() : rows->size() / perWindow;
    report.stopped = searched < windows->size();

    // 2. Each window's journal and its best row.
    std::vector<const ExternalParameterTable*> chosen;
    for (std::size_t w = 0; w < searched; ++w) {
        WalkForwardWindow window;
        window.range = (*windows)[w];
        StatisticsJournal journal;
        journal.setProfitOnly(options.profitOnly);
        for (std::size_t c = 0; c < perWindow; ++c) {
            if (const std::optional<JournalRow>& row = (*rows)[w * perWindow + c]) {
                journal.addRow(*row);
                ++window.rows;
            }
        }
        window.status = journal.statusText();
        const ExternalParameterTable* best
            = journal.bestRow() > 0 ? combinationOf(*combinations, journal.row(journal.bestRow())[ParametersColumn])
                                    : nullptr;
        if (best != nullptr)
            window.parameters = best->journalText(true);
        // Pushed for flat windows too, as a null pointer, so that chosen[w] belongs to
        // report.windows[w].
        chosen.push_back(best);
        report.windows.push_back(std::move(window));
    }

    // 3. The chosen combinations in and out of sample (task 2w in sample, 2w + 1 out of sample);
    // a flat window runs nothing.
    auto ran = workers.forEach(
        2 * report.windows.size(),
        [&](TradingSystemSession& session, std::size_t task) -> Result<void> {
            // The two tasks of a window may run at the same time on different workers; they write
            // different fields of it, and the vector is not resized until both are done.
            WalkForwardWindow& window = report.windows[task / 2];
            const bool inSample = task % 2 == 0;
            const ExternalParameterTable* best = chosen[task / 2];
            TradeStatistics& statistics = inSample ? window.inSample : window.outOfSample;
            if (best == nullptr) {
                statistics.reset(report.startDeposit);
                return {};
            }
            const WindowRange& range = window.range;
            workers.applyRange(session, inSample ? rangeOf(range.inFrom, range.inTo) : rangeOf(range.outFrom, range.outTo));
            if (Result<void> run = session.runParameters(*best); !run)
                return run;
            // Taken before this worker's next task runs on the same session and replaces the
            // figures.
            statistics = session.chart().trading.statistics;
            if (!inSample)
                window.outOfSampleDeals = closedDeals(session.chart());
            return {};
        },
        control);
    if (!ran)
        return ran.error();
    if (*ran < 2 * report.windows.size()) {
        report.stopped = true;
        // A window counts when both its tasks ran: 5 tasks leave 2 windows, and the third, with
        // its in-sample half alone, is dropped.
        report.windows.resize(*ran / 2);
    }

    long long inCandles = 0;
    long long outCandles = 0;
    double inProfit = 0.0;
    double outProfit = 0.0;
    for (WalkForwardWindow& window : report.windows) {
        const WindowRange& range = window.range;
        const long long windowIn = range.inTo - range.inFrom + 1;
        const long long windowOut = range.outTo - range.outFrom + 1;
        window.efficiency
            = walkForwardEfficiency(window.inSample.usdProfit, windowIn, window.outOfSample.usdProfit, windowOut);
        // The overall efficiency comes from these totals, not from the mean of the windows'
        // values, so a window without an efficiency of its own still counts. In-sample candles
        // shared by several windows are counted once for each.
        inCandles += windowIn;
        outCandles += windowOut;
        inProfit += window.inSample.usdProfit;
        outProfit += window.outOfSample.usdProfit;
        report.chainedDeals.insert(report.chainedDeals.end(), window.outOfSampleDeals.begin(),
                                   window.outOfSampleDeals.end());
    }
    report.chained = chainedStatistics(report.chainedDeals, report.startDeposit);
    report.efficiency = walkForwardEfficiency(inProfit, inCandles, outProfit, outCandles);
    return report;
}

} // namespace kestrelon::core
