// kestrelon-cli monte-carlo HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT]
//                           [--min-candle N] [--last-candle N] [--runs N] [--seed S]
//                           [--method shuffle|bootstrap] [--margin-level N] [--min-deals N]
//                           [--json] [--quiet]
//
// Runs the trading system over the history as `run` does, takes the run's closed deals (the
// position segments a full close ended, in pips and dollars) and replays --runs alternative
// sequences of them on the start deposit (core/analysis/MonteCarlo.h): shuffled (the same deals
// in another order, default) or bootstrapped (drawn with replacement). Prints, for the run as it
// happened and as percentiles 1, 5, 25, 50, 75, 95 and 99 of all runs, the final account, the
// maximal drawdown USDMIDD in dollars and PercMIDD in percent of the start deposit and the longest
// losing streak, and how often the account reached 0 or fell below the margin-call level (the
// minimum deposit MinDeposit that still carries the minimum lot, or --margin-level).
//
// --seed S (default 1) fixes the sequences: the same seed gives the same report on every machine.
// A run with fewer closed deals than --min-deals (default 30) has no meaningful distribution: the
// command says so on standard error and exits with 1.
//
// Exit status: 0 after the report; 1 when the history or the trading system cannot be loaded, a
// run of the script fails or there are too few deals; 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "cli/ProgressBar.h"
#include "cli/TradingSystemSession.h"
#include "core/analysis/MonteCarlo.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"

#include <iomanip>
#include <sstream>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "monte-carlo: " << message << "\n"
        << "usage: kestrelon-cli monte-carlo HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot "
           "TEXT]"
           " [--min-candle N] [--last-candle N] [--runs N] [--seed S] [--method shuffle|bootstrap]"
           " [--margin-level N] [--min-deals N] [--json] [--quiet]\n";
    return 2;
}

std::string money(double value)
{
    return formatFloat("0.##", value);
}

struct Row {
    const char* name;
    double actual;
    const MonteCarloDistribution* distribution;
};

std::vector<Row> rows(const MonteCarloResult& result)
{
    return { { "FinalAccount", result.actual.finalAccount, &result.finalAccount },
             { "USDMIDD", result.actual.usdMIDD, &result.usdMIDD },
             { "PercMIDD", result.actual.percMIDD, &result.percMIDD },
             { "MaxLossStreak", static_cast<double>(result.actual.maxLossStreak), &result.maxLossStreak } };
}

std::string percent(double share)
{
    return formatFloat("0.##", share * 100.0) + "%";
}

void printText(std::ostream& out, const MonteCarloResult& result, const MonteCarloOptions& options)
{
    out << "Monte Carlo of deals: " << result.deals << " deals, " << result.runs << " runs, "
        << resamplingName(options.method) << ", seed " << options.seed << "\n";
    out << "Start deposit: " << money(options.startDeposit)
        << "$, margin-call level: " << money(options.marginCallLevel) << "$\n\n";
    std::ostringstream table;
    table << std::left << std::setw(14) << "" << std::right << std::setw(10) << "actual" << std::setw(10) << "mean";
    for (int p : kMonteCarloPercentiles)
        table << std::setw(10) << (std::to_string(p) + "%");
    table << "\n";
    for (const Row& row : rows(result)) {
        table << std::left << std::setw(14) << row.name << std::right << std::setw(10) << money(row.actual)
              << std::setw(10) << money(row.distribution->mean);
        for (double value : row.distribution->percentiles)
            table << std::setw(10) << money(value);
        table << "\n";
    }
    out << table.str() << "\n";
    out << "Account reached 0: " << percent(result.zeroProbability) << " of the runs\n";
    out << "Account below the margin-call level: " << percent(result.marginCallProbability) << " of the runs\n";
}

void printJson(std::ostream& out, const MonteCarloResult& result, const MonteCarloOptions& options)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("deals").value(static_cast<std::int64_t>(result.deals));
    json.key("runs").value(result.runs);
    json.key("method").value(resamplingName(options.method));
    json.key("seed").value(std::to_string(options.seed));
    json.key("startDeposit").value(options.startDeposit);
    json.key("marginCallLevel").value(options.marginCallLevel);
    for (const Row& row : rows(result)) {
        json.key(row.name).beginObject();
        json.key("actual").value(row.actual);
        json.key("mean").value(row.distribution->mean);
        json.key("min").value(row.distribution->minimum);
        json.key("max").value(row.distribution->maximum);
        json.key("percentiles").beginObject();
        for (std::size_t i = 0; i < kMonteCarloPercentiles.size(); ++i)
            json.key(std::to_string(kMonteCarloPercentiles[i])).value(row.distribution->percentiles[i]);
        json.endObject();
        json.endObject();
    }
    json.key("zeroProbability").value(result.zeroProbability);
    json.key("marginCallProbability").value(result.marginCallProbability);
    json.endObject();
    out << "\n";
}

// Reads a whole number option within limits; a message when it is not one.
std::optional<std::string> wholeOption(const Arguments& args, const char* name, std::int64_t low, std::int64_t high,
                                       std::int64_t& target)
{
    const auto text = args.value(name);
    if (!text)
        return std::nullopt;
    const auto number = parseInteger(*text);
    if (!number || *number < low || *number > high)
        return "--" + std::string(name) + " needs a whole number from " + std::to_string(low) + " to "
               + std::to_string(high) + ", was \"" + *text + "\"";
    target = *number;
    return std::nullopt;
}

int runMonteCarloCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "json", "quiet" },
                         withSessionOptions({ "runs", "seed", "method", "margin-level", "min-deals" }));
    auto options = sessionOptionsFrom(args);
    if (!options)
        return usage(err, options.error().message);
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    MonteCarloOptions monteCarlo;
    std::int64_t runs = monteCarlo.runs;
    std::int64_t seed = 1;
    std::int64_t minimumDeals = static_cast<std::int64_t>(monteCarlo.minimumDeals);
    for (const auto& problem :
         { wholeOption(args, "runs", 1, 10000000, runs), wholeOption(args, "seed", 0, INT64_MAX, seed),
           wholeOption(args, "min-deals", 1, 1000000, minimumDeals) })
        if (problem)
            return usage(err, *problem);
    monteCarlo.runs = static_cast<int>(runs);
    monteCarlo.seed = static_cast<std::uint64_t>(seed);
    monteCarlo.minimumDeals = static_cast<std::size_t>(minimumDeals);
    if (auto method = args.value("method")) {
        if (*method != "shuffle" && *method != "bootstrap")
            return usage(err, "--method is shuffle or bootstrap, was \"" + *method + "\"");
        monteCarlo.method = *method == "shuffle" ? ResamplingMethod::Shuffle : ResamplingMethod::Bootstrap;
    }
    std::optional<double> marginLevel;
    if (auto text = args.value("margin-level")) {
        marginLevel = parseReal(*text);
        if (!marginLevel || *marginLevel < 0.0)
            return usage(err, "--margin-level needs a number of dollars from 0, was \"" + *text + "\"");
    }

    auto session = TradingSystemSession::open(*options);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    printNotices(**session, err);
    const Chart& chart = (*session)->chart();
    const DeskState& desk = (*session)->workbench().desk;
    monteCarlo.startDeposit = startDepositValue(desk);
    monteCarlo.marginCallLevel = marginLevel.value_or(static_cast<double>(desk.minDeposit));
    const std::vector<Deal> deals = closedDeals(chart);

    ProgressBar bar(err, "monte-carlo", static_cast<std::size_t>(monteCarlo.runs), args.has("quiet"));
    auto result = runMonteCarlo(deals, monteCarlo, [&](int done) { bar.advance(static_cast<std::size_t>(done)); });
    if (!result) {
        err << "monte-carlo: " << result.error().message << "\n";
        return 1;
    }
    if (args.has("json"))
        printJson(out, *result, monteCarlo);
    else
        printText(out, *result, monteCarlo);
    return 0;
}

} // namespace

const std::vector<OptionHelp> kMonteCarloOptions = sessionOptionsHelp(
    true, {
              { "--runs N", "the number of deal sequences to replay (default 10000)" },
              { "--seed S", "the seed of the sequences: the same seed gives the same report (default 1)" },
              { "--method shuffle|bootstrap", "shuffle the deals (default), or bootstrap: draw them with replacement" },
              { "--margin-level N", "the account in dollars that counts as a margin call (default: MinDeposit)" },
              { "--min-deals N", "the fewest closed deals that make a distribution (default 30)" },
              { "--json", "print one JSON object" },
              { "--quiet", "no progress bar on standard error" },
          });

KESTRELON_CLI_COMMAND_NAMED(monteCarlo, "monte-carlo",
                            "Replay a run's deals in many orders: the distribution of account and drawdown",
                            runMonteCarloCommand, kMonteCarloOptions);

} // namespace kestrelon::cli
