// kestrelon-cli walk-forward HISTORY --ts FILE --in-sample N --out-of-sample M [--step K] [--anchored]
//                            [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT] [--min-candle N]
//                            [--last-candle N] [--jobs N] [--all-runs] [--json] [--quiet]
//
// Walk-forward analysis of the trading system's external parameters (core/analysis/WalkForward.h)
// over the run range MinCandle .. LastCandle (or the end of the history): windows of N in-sample
// candles followed by M out-of-sample candles, each next window K candles later (default M;
// --anchored keeps the in-sample start and lets it grow). In each window the whole parameter
// search runs over the in-sample candles into a fresh journal, the journal's best row chooses the
// combination, and that combination runs from a fresh start over the out-of-sample candles; a
// window where no row qualifies stays flat. Prints per window the candle and date ranges, the
// chosen parameters, the main in-sample and out-of-sample statistics by name and the window's
// walk-forward efficiency; then the statistics of all out-of-sample deals chained on one account
// and the overall efficiency (out-of-sample profit per candle / in-sample profit per candle).
// --json prints one object with every statistic by name.
//
// --jobs N (default: the number of cores) runs the combinations of a window on N threads; the
// report is identical to --jobs 1. --all-runs keeps rows with FV <= 0 in the journals (the
// journal's "ProfitOnly" up). Ctrl+C, SIGTERM or --time-limit stop the analysis: the windows
// finished are reported and the exit status is 130.
//
// Exit status: 0 after the report; 1 when the history or the trading system cannot be loaded, no
// window fits, a cell of the parameter table is no number or a run of the script fails; 2 for a
// usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "cli/ProgressBar.h"
#include "cli/TradingSystemSession.h"
#include "core/analysis/WalkForward.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"

#include <atomic>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "walk-forward: " << message << "\n"
        << "usage: kestrelon-cli walk-forward HISTORY --ts FILE --in-sample N --out-of-sample M [--step K] [--anchored]"
           " [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N] [--jobs N]"
           " [--all-runs] [--json] [--quiet]\n";
    return 2;
}

// The measures a window line shows; the JSON has them all.
constexpr std::string_view kWindowMeasures[]
    = { "TradeCount", "PipsProfit", "USDProfit", "PercProfit", "USDMIDD", "PercMIDD", "PF", "DPF", "FV" };

std::string measureText(const NamedMeasure& measure)
{
    return measure.whole ? floatToStr(measure.value) : formatFloat("0.##", measure.value);
}

std::string windowMeasures(const TradeStatistics& statistics)
{
    std::string text;
    for (const NamedMeasure& measure : namedMeasures(statistics)) {
        for (std::string_view name : kWindowMeasures) {
            if (measure.name == name)
                text += (text.empty() ? "" : ", ") + std::string(name) + " " + measureText(measure);
        }
    }
    return text;
}

std::string efficiencyText(const std::optional<double>& efficiency)
{
    return efficiency ? formatFloat("0.##", *efficiency) : std::string("-");
}

class Dates {
public:
    explicit Dates(TradingSystemSession& session) : m_chart(session.chart()), m_format(session.workbench().desk.dates)
    {
    }
    std::string of(int candle) const
    {
        const TCandleRec& rec = m_chart.candle(candle);
        return m_format.formatDate(rec.date) + " " + m_format.formatTime(rec.time);
    }
    std::string range(int from, int to) const
    {
        return intToStr(from) + ".." + intToStr(to) + " (" + of(from) + " - " + of(to) + ")";
    }

private:
    const Chart& m_chart;
    const DateTimeFormat& m_format;
};

void printText(std::ostream& out, const WalkForwardReport& report, const WalkForwardOptions& options, const Dates& dates)
{
    out << "Walk-forward: candles " << report.first << ".." << report.last << ", in-sample " << options.inSample
        << ", out-of-sample " << options.outOfSample << ", step "
        << (options.step == 0 ? options.outOfSample : options.step) << ", " << (options.anchored ? "anchored" : "rolling")
        << "; " << report.windows.size() << " windows of " << report.combinations << " combinations\n\n";
    int number = 0;
    for (const WalkForwardWindow& window : report.windows) {
        out << "Window " << ++number << ": in-sample " << dates.range(window.range.inFrom, window.range.inTo)
            << ", out-of-sample " << dates.range(window.range.outFrom, window.range.outTo) << "\n";
        out << "  Journal rows: " << window.rows << "\n";
        if (!window.parameters) {
            out << "  No row qualifies: flat out of sample\n";
            continue;
        }
        out << "  Parameters: " << *window.parameters << "\n";
        out << "  In-sample: " << windowMeasures(window.inSample) << "\n";
        out << "  Out-of-sample: " << windowMeasures(window.outOfSample) << "\n";
        out << "  Efficiency: " << efficiencyText(window.efficiency) << "\n";
    }
    out << "\nOut of sample, " << report.chainedDeals.size() << " deals chained on one account from "
        << formatFloat("0.##", report.startDeposit) << "$:\n";
    for (const NamedMeasure& measure : namedMeasures(report.chained))
        out << measure.name << ": " << floatToStr(measure.value) << "\n";
    out << "Walk-forward efficiency: " << efficiencyText(report.efficiency) << "\n";
    if (report.stopped)
        out << "Stopped: " << report.windows.size() << " windows finished\n";
}

void writeStatistics(JsonWriter& json, const TradeStatistics& statistics)
{
    json.beginObject();
    writeMeasures(json, statistics);
    json.endObject();
}

void writeEfficiency(JsonWriter& json, const std::optional<double>& efficiency)
{
    if (efficiency)
        json.value(*efficiency);
    else
        json.null();
}

void printJson(std::ostream& out, const WalkForwardReport& report, const WalkForwardOptions& options, const Dates& dates)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("first").value(report.first);
    json.key("last").value(report.last);
    json.key("inSample").value(options.inSample);
    json.key("outOfSample").value(options.outOfSample);
    json.key("step").value(options.step == 0 ? options.outOfSample : options.step);
    json.key("anchored").value(options.anchored);
    json.key("combinations").value(static_cast<std::int64_t>(report.combinations));
    json.key("windows").beginArray();
    for (const WalkForwardWindow& window : report.windows) {
        json.beginObject();
        json.key("inFrom").value(window.range.inFrom);
        json.key("inTo").value(window.range.inTo);
        json.key("outFrom").value(window.range.outFrom);
        json.key("outTo").value(window.range.outTo);
        json.key("inFromDate").value(dates.of(window.range.inFrom));
        json.key("inToDate").value(dates.of(window.range.inTo));
        json.key("outFromDate").value(dates.of(window.range.outFrom));
        json.key("outToDate").value(dates.of(window.range.outTo));
        json.key("rows").value(static_cast<std::int64_t>(window.rows));
        json.key("parameters");
        if (window.parameters)
            json.value(*window.parameters);
        else
            json.null();
        json.key("status").value(window.status);
        json.key("inSampleStatistics");
        writeStatistics(json, window.inSample);
        json.key("outOfSampleStatistics");
        writeStatistics(json, window.outOfSample);
        json.key("efficiency");
        writeEfficiency(json, window.efficiency);
        json.endObject();
    }
    json.endArray();
    json.key("chainedDeals").value(static_cast<std::int64_t>(report.chainedDeals.size()));
    json.key("chainedStatistics");
    writeStatistics(json, report.chained);
    json.key("efficiency");
    writeEfficiency(json, report.efficiency);
    json.key("stopped").value(report.stopped);
    json.endObject();
    out << "\n";
}

std::optional<std::string> candleCount(const Arguments& args, const char* name, bool required, int& target)
{
    const auto text = args.value(name);
    if (!text)
        return required ? std::optional<std::string>("--" + std::string(name) + " N expected") : std::nullopt;
    const auto number = parseInteger(*text);
    if (!number || *number < 1 || *number > 100000000)
        return "--" + std::string(name) + " needs a whole number of candles from 1, was \"" + *text + "\"";
    target = static_cast<int>(*number);
    return std::nullopt;
}

int runWalkForwardCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "anchored", "all-runs", "json", "quiet" },
                         withSessionOptions({ "in-sample", "out-of-sample", "step", "jobs" }));
    auto options = sessionOptionsFrom(args);
    if (!options)
        return usage(err, options.error().message);
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    if (!options->tradingSystem)
        return usage(err, "--ts FILE expected");
    WalkForwardOptions walkForward;
    for (const auto& problem : { candleCount(args, "in-sample", true, walkForward.inSample),
                                 candleCount(args, "out-of-sample", true, walkForward.outOfSample),
                                 candleCount(args, "step", false, walkForward.step) })
        if (problem)
            return usage(err, *problem);
    walkForward.anchored = args.has("anchored");
    walkForward.profitOnly = !args.has("all-runs");
    const auto jobs = jobsOption(args);
    if (!jobs)
        return usage(err, jobs.error().message);

    SessionWorkers workers(*options, *jobs);
    if (Result<void> opened = workers.open(); !opened) {
        err << opened.error().message << "\n";
        return 1;
    }
    ProgressBar bar(err, "walk-forward", 0, args.has("quiet"));
    WalkForwardProgress progress;
    progress.runDone = [&](std::size_t done, std::size_t total) {
        bar.setTotal(total);
        bar.advance(done);
    };
    auto report = runWalkForward(workers, walkForward, progress);
    if (!report) {
        err << report.error().message << "\n";
        return 1;
    }
    const Dates dates(workers.main());
    if (args.has("json"))
        printJson(out, *report, walkForward, dates);
    else
        printText(out, *report, walkForward, dates);
    return 0;
}

// The session options come after the window's own, as in the usage line.
std::vector<OptionHelp> walkForwardOptions()
{
    std::vector<OptionHelp> help {
        { "--ts FILE", "the trading-system file whose external parameters are searched" },
        { "--in-sample N", "the candles of each window's parameter search" },
        { "--out-of-sample M", "the candles each window then trades with the best row's parameters" },
        { "--step K", "the candles from one window to the next (default M)" },
        { "--anchored", "every window's search starts at the first candle and grows" },
    };
    const std::vector<OptionHelp> session = sessionOptionsHelp(
        false, {
                   { "--jobs N", "threads running a window's combinations (default: the cores), the same report" },
                   { "--all-runs", "keep rows with FV <= 0 in the journals too (the journal's ProfitOnly up)" },
                   { "--json", "print one JSON object" },
                   { "--quiet", "no progress bar on standard error" },
               });
    help.insert(help.end(), session.begin(), session.end());
    return help;
}

} // namespace

KESTRELON_CLI_COMMAND_NAMED(walkForward, "walk-forward",
                            "Walk-forward analysis: optimise in sample, trade the best row out of sample",
                            runWalkForwardCommand, walkForwardOptions());

} // namespace kestrelon::cli
