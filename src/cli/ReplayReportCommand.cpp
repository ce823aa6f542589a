// kestrelon-cli replay-report HISTORY REPORT.xls [--ts FILE] [--ini FILE] [--period NAME] [--deposit N]
//                              [--lot TEXT] [--min-candle N] [--last-candle N] [--json]
//
// Real-trade statistics: opens the history as the main window does (its trading system attached
// and compiled, no loop run), then replays the deals of the broker's short report (the first
// worksheet of an .xls file) through the chart's position and account, as "Статистика реальных
// сделок" does. Prints the chart log and the statistics of the replay (with --json one JSON object).
//
// Exit status: 0 when the whole report was replayed, 1 when the history cannot be loaded or the
// replay stopped at a row ("Ошибка при обработке строки N: ...", the output still shows what was
// replayed); 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "cli/TradingSystemSession.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/results/ReportReplay.h"

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "replay-report: " << message << "\n"
        << "usage: kestrelon-cli replay-report HISTORY REPORT.xls [--ts FILE] [--ini FILE] [--period NAME]"
           " [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N] [--json]\n";
    return 2;
}

struct Figure {
    const char* name;
    double value;
};

std::vector<Figure> figures(const Chart& chart)
{
    const TradeStatistics& s = chart.trading.statistics;
    return {
        { "TradeCount", static_cast<double>(s.tradeCount) },
        { "WinCount", static_cast<double>(s.winCount) },
        { "LossCount", static_cast<double>(s.lossCount) },
        { "Advantage", static_cast<double>(s.advantage) },
        { "PipsProfit", s.pipsProfit },
        { "USDProfit", s.usdProfit },
        { "PercProfit", s.percProfit },
        { "USDMIDD", s.usdMIDD },
        { "PF", s.pf },
        { "DPF", s.dpf },
        { "FV", s.fv },
        { "Account", chart.trading.account.account },
        { "Removal", chart.trading.account.removal },
        { "Payment", chart.trading.account.payment },
        { "OpenLot", static_cast<double>(chart.trading.position.openLot) },
    };
}

int runReplay(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "json" }, withSessionOptions({}));
    if (!args.error().empty())
        return usage(err, args.error());
    if (args.positional().size() != 2)
        return usage(err, "a history file and a report file expected");
    auto options = sessionOptionsFrom(args);
    if (!options)
        return usage(err, options.error().message);
    options->runAfterLoad = false;
    auto session = TradingSystemSession::open(*options);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    printNotices(**session, err);
    TradingSystemSession& s = **session;
    Workbench& bench = s.workbench();
    Chart& chart = s.chart();
    Dealer dealer(chart, bench.desk, bench.logPrefix, bench.loopRunning);
    ReportReplayActions actions;
    actions.goToFirst = [&] { s.driver().first(); };
    actions.clearAll = [&] { s.driver().clearAll(); };
    const ReportReplayOutcome outcome = replayReportFile(args.positional()[1], dealer, actions);

    if (args.has("json")) {
        JsonWriter json(out);
        json.beginObject();
        json.key("completed").value(outcome.completed);
        json.key("failedRow").value(outcome.failedRow);
        json.key("periodStart").value(outcome.periodStart);
        json.key("periodEnd").value(outcome.periodEnd);
        for (const Figure& figure : figures(chart))
            json.key(figure.name).value(figure.value);
        json.key("Log").beginArray();
        for (const std::string& line : chart.log.shownLines())
            json.value(line);
        json.endArray();
        json.endObject();
        out << "\n";
    } else {
        for (const std::string& line : chart.log.shownLines())
            out << line << "\n";
        out << "\n";
        for (const Figure& figure : figures(chart))
            out << figure.name << ": " << floatToStr(figure.value) << "\n";
    }
    return outcome.completed ? 0 : 1;
}

} // namespace

const CommandRegistration kReplayReport("replay-report", "Replay the deals of a broker's short report (.xls) on a history",
                                        runReplay, sessionOptionsHelp(true, { { "--json", "print one JSON object" } }));

} // namespace kestrelon::cli
