/*
 * Prints the comparison of a trading system's two runs, one for each assumed path inside a candle.
 * comparePaths does the running and comparing; the code here only lays out its report, as text
 * through printText or as one JSON object through printJson. Both forms give the deciding candles,
 * the decisions of each run, the deals found in one run only and the closing figures. The helpers
 * write straight to the stream they are given, so the order of the calls is the order of the
 * output.
 */
#include "cli/PathReport.h"

#include "cli/JsonWriter.h"
#include "core/analysis/PathSensitivity.h"
#include "core/common/NumberFormat.h"
#include "core/common/OleDate.h"

#include <iomanip>
#include <sstream>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

// Both texts follow "the" in the headings, so they start without an article.
constexpr const char* kProgramPath = "program's path (white O-L-H-C, black O-H-L-C)";
constexpr const char* kOppositePath = "opposite path (white O-H-L-C, black O-L-H-C)";

std::string moment(double date, double time)
{
    // Static, so the format is built on the first call and shared by the later ones.
    static const DateTimeFormat format;
    return format.formatDate(date) + " " + format.formatTime(time);
}

std::string decisionText(const PathDecisionLine& line)
{
    return intToStr(line.decision.candle) + " " + moment(line.date, line.time) + ": order "
           + intToStr(line.decision.order) + " linked to " + intToStr(line.decision.parent)
           + (line.decision.executes ? " executes" : " does not execute");
}

// The price pattern keeps at least four decimals and allows eight, so small price differences stay
// visible; pips and dollars show two at most.
std::string dealText(const Deal& deal)
{
    return "open " + intToStr(deal.openCandle) + " at " + formatFloat("0.0000####", deal.openPrice) + ", close "
           + intToStr(deal.closeCandle) + " at " + formatFloat("0.0000####", deal.closePrice) + ", "
           + formatFloat("0.##", deal.pips) + " pips, " + formatFloat("0.##", deal.dollars) + "$";
}

// With no decisions the heading still appears, with a count of 0 and no lines below it.
void printDecisions(std::ostream& out, const char* title, const PathRun& run)
{
    out << "Decided with the " << title << ": " << run.decisions.size() << "\n";
    for (const PathDecisionLine& line : run.decisions)
        out << "  " << decisionText(line) << "\n";
}

void printDeals(std::ostream& out, const char* title, const std::vector<Deal>& deals)
{
    out << "Deals only with the " << title << ": " << deals.size() << "\n";
    for (const Deal& deal : deals)
        out << "  " << dealText(deal) << "\n";
}

void printText(std::ostream& out, const PathReport& report)
{
    out << "Intrabar path: the " << kProgramPath << " against the " << kOppositePath << "\n";
    out << "Candles where the path decided an execution: " << report.candles.size() << "\n\n";
    printDecisions(out, kProgramPath, report.program);
    printDecisions(out, kOppositePath, report.opposite);
    out << "\n";
    printDeals(out, kProgramPath, report.onlyProgram);
    printDeals(out, kOppositePath, report.onlyOpposite);
    out << "\n";
    // Two decimals here; --json has every value in full.
    std::ostringstream table;
    // The table is built in its own stream so that left and right, which stay set, do not alter
    // the caller's stream. setw holds for one item only and is therefore repeated for each of the
    // three columns of 18 characters.
    table << std::left << std::setw(18) << "" << std::right << std::setw(18) << "program" << std::setw(18) << "opposite"
          << "\n";
    const std::vector<NamedMeasure> program = namedMeasures(report.program.statistics);
    const std::vector<NamedMeasure> opposite = namedMeasures(report.opposite.statistics);
    // The rows are paired by position and named from the program's list, so namedMeasures must
    // return the same measures in the same order for both runs.
    for (std::size_t i = 0; i < program.size(); ++i)
        table << std::left << std::setw(18) << program[i].name << std::right << std::setw(18)
              << formatFloat("0.##", program[i].value) << std::setw(18) << formatFloat("0.##", opposite[i].value) << "\n";
    table << std::left << std::setw(18) << "Account" << std::right << std::setw(18)
          << formatFloat("0.##", report.program.account) << std::setw(18)
          << formatFloat("0.##", report.opposite.account) << "\n";
    table << std::left << std::setw(18) << "OpenLot" << std::right << std::setw(18) << report.program.openLot
          << std::setw(18) << report.opposite.openLot << "\n";
    out << table.str();
}

// Writes a bare array, so the caller must have written its key just before. An empty list gives an
// empty array, and the values go out without the rounding of the text form.
void writeDeals(JsonWriter& json, const std::vector<Deal>& deals)
{
    json.beginArray();
    for (const Deal& deal : deals) {
        json.beginObject();
        json.key("openCandle").value(deal.openCandle);
        json.key("openPrice").value(deal.openPrice);
        json.key("closeCandle").value(deal.closeCandle);
        json.key("closePrice").value(deal.closePrice);
        json.key("pips").value(deal.pips);
        json.key("dollars").value(deal.dollars);
        json.endObject();
    }
    json.endArray();
}

// Like writeDeals, this writes only the value that belongs to a key the caller has already
// written.
void writeRun(JsonWriter& json, const PathRun& run)
{
    json.beginObject();
    json.key("decisions").beginArray();
    for (const PathDecisionLine& line : run.decisions) {
        json.beginObject();
        json.key("candle").value(line.decision.candle);
        json.key("moment").value(moment(line.date, line.time));
        json.key("order").value(line.decision.order);
        json.key("parent").value(line.decision.parent);
        json.key("executes").value(line.decision.executes);
        // This is the order field of the line itself, separate from decision.order, which is
        // written above under "order".
        json.key("line").value(line.order);
        json.endObject();
    }
    json.endArray();
    json.key("statistics").beginObject();
    // writeMeasures adds its keys to the object opened here, which keeps them apart from Account
    // and OpenLot one level up.
    writeMeasures(json, run.statistics);
    json.endObject();
    json.key("Account").value(run.account);
    json.key("OpenLot").value(run.openLot);
    // Only the number of deals is given for a run; the deals themselves are listed under
    // onlyProgram and onlyOpposite, where the runs differ.
    json.key("deals").value(static_cast<std::int64_t>(run.deals.size()));
    json.endObject();
}

void printJson(std::ostream& out, const PathReport& report)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("candles").beginArray();
    for (int candle : report.candles)
        json.value(candle);
    json.endArray();
    json.key("program");
    writeRun(json, report.program);
    json.key("opposite");
    writeRun(json, report.opposite);
    json.key("onlyProgram");
    writeDeals(json, report.onlyProgram);
    json.key("onlyOpposite");
    writeDeals(json, report.onlyOpposite);
    json.endObject();
    out << "\n";
}

} // namespace

int runPathReport(const SessionOptions& options, bool json, std::ostream& out, std::ostream& err)
{
    auto report = comparePaths(options);
    // A failure is reported before anything is printed, so out stays empty and a reader of the
    // JSON never gets half an object from it.
    if (!report) {
        err << report.error().message << "\n";
        return 1;
    }
    if (json)
        printJson(out, *report);
    else
        printText(out, *report);
    return 0;
}

} // namespace kestrelon::cli
