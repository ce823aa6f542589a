// kestrelon-cli run HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT]
//                           [--min-candle N] [--last-candle N] [--json] [--opposite-path] [--path-report]
//
// Opens the history as the main window's "open history" does (the trading system attached by the
// file rules, or the one given by --ts, with the settings its file holds: syntax, layers, candle
// coding, external parameters), loops to the end of the history or to LastCandle, and
// prints the chart log as the log shows it, then the statistics of the run (with --json one JSON
// object). The program settings come from --ini (section Config, also the default history
// profile); without it the built-in defaults apply. The program folder, where a history's
// trading system is looked for when no scripts folder is set, is the folder of the INI file, or
// the current folder without one.
//
// Ctrl+C, SIGTERM or --time-limit interrupt the running script: the log and statistics so far are
// printed, "Выполнение скрипта прервано" goes to standard error, and the exit status is 130.
//
// --opposite-path runs with the opposite path inside a candle (the program setting
// OppositeCandlePath: white O-H-L-C, black O-L-H-C) for a linked order and its parent reached in
// one candle. --path-report runs with both paths and prints the candles where the assumption
// decided an execution, the deals only one of the runs made and both runs' statistics.
//
// The candles of a text history are kept in the binary history cache after the first load
// (core/history/HistoryCache.h); --no-cache reads and writes no cache. --timing prints on standard
// error the seconds spent loading the history, compiling, running and printing, and the candles
// run per second.
//
// Exit status: 0 after the run (also when the run met its end through Terminate or LastCandle),
// 1 when the history cannot be loaded, the script does not compile
// ("Ошибка компиляции в ..."), a run of the script fails (the question the program would ask) or a
// value the script left does not convert; 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "cli/PathReport.h"
#include "cli/StopSignals.h"
#include "cli/TradingSystemSession.h"
#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"
#include "core/script/ScriptHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "run: " << message << "\n"
        << "usage: kestrelon-cli run HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT]"
           " [--min-candle N] [--last-candle N] [--json] [--dump-bytecode] [--trace] [--opposite-path] [--path-report]"
           " [--no-cache] [--timing]\n";
    return 2;
}

void printJson(std::ostream& out, const Chart& chart)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("Num").value(chart.num);
    json.key("Cnt").value(chart.cnt());
    writeMeasures(json, chart.trading.statistics);
    json.key("Account").value(chart.trading.account.account);
    json.key("Removal").value(chart.trading.account.removal);
    json.key("Payment").value(chart.trading.account.payment);
    json.key("OpenLot").value(chart.trading.position.openLot);
    json.key("Log").beginArray();
    for (const std::string& line : chart.log.shownLines())
        json.value(line);
    json.endArray();
    json.key("Orders").beginArray();
    for (const std::string& line : chart.trading.orders.lines())
        json.value(line);
    json.endArray();
    json.key("PositionMarks").beginArray();
    for (const TPositionMarkRec& mark : chart.positionMarks()) {
        json.beginArray();
        for (double value : { mark.openCandle, mark.openPrice, mark.closeCandle, mark.closePrice, mark.pips, mark.dollars })
            json.value(value);
        json.endArray();
    }
    json.endArray();
    json.endObject();
    out << "\n";
}

// The text form: the log, a blank line, then one "Name: value" line per measure and account value.
void printText(std::ostream& out, const Chart& chart)
{
    for (const std::string& line : chart.log.shownLines())
        out << line << "\n";
    out << "\n";
    out << "Num: " << chart.num << "\nCnt: " << chart.cnt() << "\n";
    for (const NamedMeasure& measure : namedMeasures(chart.trading.statistics))
        out << measure.name << ": " << floatToStr(measure.value) << "\n";
    out << "Account: " << floatToStr(chart.trading.account.account) << "\n";
    out << "Removal: " << floatToStr(chart.trading.account.removal) << "\n";
    out << "Payment: " << floatToStr(chart.trading.account.payment) << "\n";
    out << "OpenLot: " << chart.trading.position.openLot << "\n";
}

int runRun(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    using Clock = std::chrono::steady_clock;
    const Arguments args(argv, { "json", "dump-bytecode", "trace", "path-report", "opposite-path", "no-cache", "timing" },
                         withSessionOptions({}));
    auto parsed = sessionOptionsFrom(args);
    if (!parsed)
        return usage(err, parsed.error().message);
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    SessionOptions& options = *parsed;
    options.historyCache = !args.has("no-cache");
    // --opposite-path runs with the program setting OppositeCandlePath on; --path-report runs with
    // both paths and compares them instead of printing one run.
    if (args.has("opposite-path"))
        options.oppositeCandlePath = true;
    if (args.has("path-report"))
        return runPathReport(options, args.has("json"), out, err);
    // --dump-bytecode prints the compiled trading system instead of running it; --trace runs it
    // with the VM's instruction trace on standard error.
    const bool dumpBytecode = args.has("dump-bytecode");
    const bool trace = args.has("trace");
    options.runAfterLoad = !dumpBytecode && !trace;
    // The history is opened as the main window opens it; a compile error, a failed run and a
    // value the script left that does not convert come back with the text the program shows.
    Result<std::unique_ptr<TradingSystemSession>> session = TradingSystemSession::open(options);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    printNotices(**session, err);
    Chart& chart = (*session)->chart();
    if (dumpBytecode) {
        out << scriptSystemOf(chart).instance().disassemble();
        return 0;
    }
    if (trace) {
        engine::ScriptInstance& instance = scriptSystemOf(chart).instance();
        instance.setTrace(&err);
        (*session)->driver().first();
        (*session)->driver().runLoop(LoopKind::Loop);
        instance.setTrace(nullptr);
        if (const std::string& failure = (*session)->failure(); !failure.empty() && !stopRequested()) {
            err << failure << "\n";
            return 1;
        }
    }
    const Clock::time_point outputStart = Clock::now();
    if (args.has("json"))
        printJson(out, chart);
    else
        printText(out, chart);
    out.flush();
    if (args.has("timing")) {
        const Workbench::LoadTimes& times = (*session)->workbench().loadTimes;
        const double output = std::chrono::duration<double>(Clock::now() - outputStart).count();
        const int candles = std::max(0, chart.num - chart.minCandle() + 1);
        char line[160];
        std::snprintf(line, sizeof line, "load %.3f s, compile %.3f s, run %.3f s, output %.3f s, %.0f candles/s\n",
                      times.load, times.compile, times.run, output, times.run > 0 ? candles / times.run : 0.0);
        err << line;
    }
    if (stopRequested()) {
        err << engine::kInterruptedMessage << "\n";
        return kStoppedStatus;
    }
    return 0;
}

} // namespace

const std::vector<OptionHelp> kRunOptions = sessionOptionsHelp(
    true, {
              { "--json", "print one JSON object" },
              { "--dump-bytecode", "print the compiled trading system instead of running it" },
              { "--trace", "run with the script engine's instruction trace on standard error" },
              { "--opposite-path", "the opposite path inside a candle: white O-H-L-C, black O-L-H-C" },
              { "--path-report", "run with both paths inside a candle, report the candles and deals they decide" },
              { "--no-cache", "read and write no binary history cache" },
              { "--timing", "print the seconds of loading, compiling, running and printing to standard error" },
          });

KESTRELON_CLI_COMMAND(run, "Backtest a history with its trading system and print the log and statistics", runRun,
                      kRunOptions);

} // namespace kestrelon::cli
