// kestrelon-cli run HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT]
//                           [--min-candle N] [--last-candle N] [--json]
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
// Exit status: 0 after the run (also when the run met its end through Terminate or LastCandle),
// 1 when the history cannot be loaded, the script does not compile
// ("Ошибка компиляции в ..."), a run of the script fails (the question the program would ask) or a
// value the script left does not convert; 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "core/common/NumberFormat.h"
#include "core/script/TradingSystemSession.h"

#include <filesystem>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "run: " << message << "\n"
        << "usage: kestrelon-cli run HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT]"
           " [--min-candle N] [--last-candle N] [--json]\n";
    return 2;
}

bool isWholeNumber(const std::string& text) { return parseInteger(text).has_value(); }

void writeStatistics(JsonWriter& json, const TradeStatistics& s)
{
    json.key("TradeCount").value(s.tradeCount);
    json.key("WinCount").value(s.winCount);
    json.key("LossCount").value(s.lossCount);
    json.key("Advantage").value(s.advantage);
    json.key("WinStreak").value(s.winStreak);
    json.key("LossStreak").value(s.lossStreak);
    json.key("MaxWinStreak").value(s.maxWinStreak);
    json.key("MaxLossStreak").value(s.maxLossStreak);
    json.key("GrossProfitPips").value(s.grossProfitPips);
    json.key("GrossLossPips").value(s.grossLossPips);
    json.key("PipsProfit").value(s.pipsProfit);
    json.key("AvgWinPips").value(s.avgWinPips);
    json.key("AvgLossPips").value(s.avgLossPips);
    json.key("MaxWinPips").value(s.maxWinPips);
    json.key("MaxLossPips").value(s.maxLossPips);
    json.key("ExpectedPips").value(s.expectedPips);
    json.key("GrossProfitUSD").value(s.grossProfitUSD);
    json.key("GrossLossUSD").value(s.grossLossUSD);
    json.key("USDProfit").value(s.usdProfit);
    json.key("MaxWinUSD").value(s.maxWinUSD);
    json.key("MaxLossUSD").value(s.maxLossUSD);
    json.key("OnePercent").value(s.onePercent);
    json.key("GrossProfitPerc").value(s.grossProfitPerc);
    json.key("GrossLossPerc").value(s.grossLossPerc);
    json.key("PercProfit").value(s.percProfit);
    json.key("MaxPips").value(s.maxPips);
    json.key("PipsMIDD").value(s.pipsMIDD);
    json.key("MaxAccount").value(s.maxAccount);
    json.key("USDMIDD").value(s.usdMIDD);
    json.key("PercMIDD").value(s.percMIDD);
    json.key("PF").value(s.pf);
    json.key("DPF").value(s.dpf);
    json.key("FV").value(s.fv);
}

void printJson(std::ostream& out, const Chart& chart)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("Num").value(chart.num);
    json.key("Cnt").value(chart.cnt());
    writeStatistics(json, chart.trading.statistics);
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
        for (double value : { mark.openCandle, mark.openPrice, mark.closeCandle, mark.closePrice, mark.pips,
                              mark.dollars })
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
    const TradeStatistics& s = chart.trading.statistics;
    auto line = [&out](const char* name, double value) { out << name << ": " << floatToStr(value) << "\n"; };
    out << "Num: " << chart.num << "\nCnt: " << chart.cnt() << "\n";
    line("TradeCount", static_cast<double>(s.tradeCount));
    line("WinCount", static_cast<double>(s.winCount));
    line("LossCount", static_cast<double>(s.lossCount));
    line("Advantage", static_cast<double>(s.advantage));
    line("MaxWinStreak", static_cast<double>(s.maxWinStreak));
    line("MaxLossStreak", static_cast<double>(s.maxLossStreak));
    line("GrossProfitPips", s.grossProfitPips);
    line("GrossLossPips", s.grossLossPips);
    line("PipsProfit", s.pipsProfit);
    line("AvgWinPips", static_cast<double>(s.avgWinPips));
    line("AvgLossPips", static_cast<double>(s.avgLossPips));
    line("MaxWinPips", s.maxWinPips);
    line("MaxLossPips", s.maxLossPips);
    line("ExpectedPips", static_cast<double>(s.expectedPips));
    line("GrossProfitUSD", s.grossProfitUSD);
    line("GrossLossUSD", s.grossLossUSD);
    line("USDProfit", s.usdProfit);
    line("MaxWinUSD", s.maxWinUSD);
    line("MaxLossUSD", s.maxLossUSD);
    line("PercProfit", s.percProfit);
    line("PipsMIDD", s.pipsMIDD);
    line("USDMIDD", s.usdMIDD);
    line("PercMIDD", s.percMIDD);
    line("PF", s.pf);
    line("DPF", s.dpf);
    line("FV", s.fv);
    line("Account", chart.trading.account.account);
    line("Removal", chart.trading.account.removal);
    line("Payment", chart.trading.account.payment);
    line("OpenLot", static_cast<double>(chart.trading.position.openLot));
}

int runRun(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "json" });
    if (!args.error().empty())
        return usage(err, args.error());
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    for (const std::string& option : { std::string("min-candle"), std::string("last-candle") })
        if (auto text = args.value(option); text && !isWholeNumber(*text))
            return usage(err, "--" + option + " needs a whole number, was \"" + *text + "\"");
    if (auto deposit = args.value("deposit"); deposit && !parseReal(*deposit))
        return usage(err, "--deposit needs a number, was \"" + *deposit + "\"");
    // The program would take the template for a trading-system file that does not exist; a file
    // named on the command line that is not there is a mistake of the command.
    if (auto ts = args.value("ts"); ts && !std::filesystem::is_regular_file(*ts))
        return usage(err, "no trading-system file \"" + *ts + "\"");

    SessionOptions options;
    options.history = args.positional().front();
    options.tradingSystem = args.value("ts");
    options.ini = args.value("ini");
    options.period = args.value("period");
    options.deposit = args.value("deposit");
    options.lot = args.value("lot");
    options.minCandle = args.value("min-candle");
    options.lastCandle = args.value("last-candle");
    // The history is opened as the main window opens it; a compile error, a failed run and a
    // value the script left that does not convert come back with the text the program shows.
    Result<std::unique_ptr<TradingSystemSession>> session = TradingSystemSession::open(options);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    const Chart& chart = (*session)->chart();
    if (args.has("json"))
        printJson(out, chart);
    else
        printText(out, chart);
    return 0;
}

} // namespace

KESTRELON_CLI_COMMAND(run, "Backtest a history with its trading system and print the log and statistics", runRun);

} // namespace kestrelon::cli
