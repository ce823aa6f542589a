// kestrelon-cli info HISTORY [--period NAME] [--load-candles N] [--min-candle N] [--json]
//
// Loads a history as the program does when the user opens it (an interactive load into a new
// chart); with --period the chart's period is then changed and the history reloaded with the
// period-changed flag, which converts the series. Prints Cnt, Currency, HistoryPeriod, Period, the
// caption, the first and the last candle and the chart log as the log shows it. A failed load
// prints the message the program would show and exits with 1. The trading system is only looked
// up (the log tells whether its file exists); it is not compiled or run.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "core/common/NumberFormat.h"
#include "core/history/HistoryLoader.h"
#include "core/history/Periods.h"
#include "core/history/Workbench.h"

#include <filesystem>

namespace kestrelon::cli {

namespace {

using core::Chart;
using core::TCandleRec;

// Without a program INI the program folder, where a history's trading system is looked for, is the
// current folder (as for the run command).
std::string programFolder()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return ec ? std::string() : folder.string();
}

void writeCandleJson(JsonWriter& json, const Chart& chart, int index, const core::DateTimeFormat& dates)
{
    if (index < 1 || index > chart.cnt()) {
        json.null();
        return;
    }
    const TCandleRec& c = chart.candle(index);
    json.beginObject();
    json.key("Date").value(dates.formatDate(c.date));
    json.key("Time").value(dates.formatTime(c.time));
    json.key("Open").value(c.open);
    json.key("High").value(c.high);
    json.key("Low").value(c.low);
    json.key("Close").value(c.close);
    json.key("Volume").value(c.volume);
    json.endObject();
}

std::string candleText(const Chart& chart, int index, const core::DateTimeFormat& dates)
{
    if (index < 1 || index > chart.cnt())
        return "-";
    const TCandleRec& c = chart.candle(index);
    return dates.formatDate(c.date) + " " + dates.formatTime(c.time) + " Open=" + core::floatToStr(c.open)
           + " High=" + core::floatToStr(c.high) + " Low=" + core::floatToStr(c.low)
           + " Close=" + core::floatToStr(c.close) + " Volume=" + core::floatToStr(c.volume);
}

void printText(std::ostream& out, const Chart& chart, const core::DateTimeFormat& dates)
{
    out << "Cnt: " << chart.cnt() << "\n";
    out << "Currency: " << chart.currency << "\n";
    out << "HistoryPeriod: " << chart.historyPeriod << "\n";
    out << "Period: " << chart.period << "\n";
    out << "Caption: " << chart.caption << "\n";
    out << "MinCandle: " << chart.profile.minCandle << "\n";
    out << "LoadCandles: " << chart.profile.loadCandles << "\n";
    out << "First: " << candleText(chart, 1, dates) << "\n";
    out << "Last: " << candleText(chart, chart.cnt(), dates) << "\n";
    out << "Log:\n";
    for (const std::string& line : chart.log.shownLines())
        out << line << "\n";
}

void printJson(std::ostream& out, const Chart& chart, const core::DateTimeFormat& dates)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("Cnt").value(chart.cnt());
    json.key("Currency").value(chart.currency);
    json.key("HistoryPeriod").value(chart.historyPeriod);
    json.key("Period").value(chart.period);
    json.key("Caption").value(chart.caption);
    json.key("First");
    writeCandleJson(json, chart, 1, dates);
    json.key("Last");
    writeCandleJson(json, chart, chart.cnt(), dates);
    json.key("Log").beginArray();
    for (const std::string& line : chart.log.shownLines())
        json.value(line);
    json.endArray();
    json.endObject();
    out << "\n";
}

int usage(std::ostream& err, const std::string& problem)
{
    err << "info: " << problem << "\n"
        << "usage: kestrelon-cli info HISTORY [--period NAME] [--load-candles N] [--min-candle N] [--json]\n";
    return 2;
}

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const Arguments arguments(args, { "json" }, { "period", "load-candles", "min-candle" });
    if (!arguments.error().empty())
        return usage(err, arguments.error());
    if (arguments.positional().size() != 1)
        return usage(err, "one history file expected");

    core::Workbench workbench;
    workbench.programFolder = programFolder();
    if (const auto loadCandles = arguments.value("load-candles")) {
        const auto n = core::parseInteger(*loadCandles);
        if (!n || *n < 0)
            return usage(err, "--load-candles needs a whole number of 0 or more");
        workbench.defaultProfile.loadCandles = *loadCandles;
    }
    if (const auto minCandle = arguments.value("min-candle")) {
        const auto n = core::parseInteger(*minCandle);
        if (!n || *n < 1)
            return usage(err, "--min-candle needs a whole number of 1 or more");
        workbench.defaultProfile.minCandle = *minCandle;
    }
    std::string period;
    if (const auto name = arguments.value("period")) {
        period = core::periodName(*name);
        if (period.empty())
            return usage(err, "unknown period \"" + *name + "\"");
    }

    core::Result<Chart*> opened = workbench.openHistory(arguments.positional()[0]);
    if (!opened) {
        err << opened.error().message << "\n";
        return 1;
    }
    Chart& chart = **opened;
    if (!period.empty()) {
        chart.period = period;
        workbench.periodChanged = true;
        core::Result<void> reloaded = core::loadHistory(workbench, core::LoadMode::Reload);
        if (!reloaded) {
            err << reloaded.error().message << "\n";
            return 1;
        }
    }
    if (arguments.has("json"))
        printJson(out, chart, workbench.desk.dates);
    else
        printText(out, chart, workbench.desk.dates);
    return 0;
}

} // namespace

const std::vector<OptionHelp> kInfoOptions {
    { "--period NAME", "convert the history to this chart period after loading, e.g. \"1 час\"" },
    { "--load-candles N", "load only the newest N candles, the profile's LoadCandles (default 0: all)" },
    { "--min-candle N", "the first candle of the run, the profile's MinCandle (default 1)" },
    { "--json", "print one JSON object" },
};

KESTRELON_CLI_COMMAND(info, "Load a history and describe it", runInfo, kInfoOptions);

} // namespace kestrelon::cli
