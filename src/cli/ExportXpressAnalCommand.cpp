// kestrelon-cli export-xpressanal HISTORY --ts FILE -o OUT.csv [--ini FILE] [--period NAME]
//                                 [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N]
//                                 [--utf8]
//
// Runs the trading system over the history as `run` does (same options; the trading system's file
// settings apply), then writes the run's deals as the CSV file of the XpressAnal workbook. Without
// -o the file gets the name the program proposes ("Zemlo_<pair>[<period>].csv") in the current
// folder. The file is written in Windows-1251 (the workbook's code page) unless --utf8 is given.
// Prints the file's path and the number of deal lines.
//
// Exit status: 0 after writing, 1 when the history cannot be loaded, the script does not compile
// or fails, or the file cannot be written; 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/TradingSystemSession.h"
#include "core/common/OleDate.h"
#include "core/history/Periods.h"
#include "core/results/XpressAnalExport.h"

#include <chrono>
#include <ctime>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "export-xpressanal: " << message << "\n"
        << "usage: kestrelon-cli export-xpressanal HISTORY --ts FILE -o OUT.csv [--ini FILE] [--period NAME]"
           " [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N] [--utf8]\n";
    return 2;
}

// The local date and time of now as an OLE date (the moment written into the file's first line).
double localNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    const double date = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0.0);
    const double time = encodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)).value_or(0.0);
    return date + time;
}

int runExport(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "utf8" }, withSessionOptions({ "o" }));
    auto options = sessionOptionsFrom(args);
    if (!options)
        return usage(err, options.error().message);
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    if (Result<void> distinct = refuseInputAsOutput(args, "o"); !distinct)
        return usage(err, distinct.error().message);
    auto session = TradingSystemSession::open(*options);
    if (!session) {
        err << session.error().message << "\n";
        return 1;
    }
    printNotices(**session, err);
    Chart& chart = (*session)->chart();
    XpressAnalRequest request;
    request.systemName = (*session)->document().name();
    request.programName = "kestrelon";
    request.createdAt = localNow();
    request.dates = (*session)->workbench().desk.dates;
    const std::vector<std::string> lines = xpressAnalLines(chart, request);
    std::string path;
    if (auto given = args.value("o"))
        path = *given;
    else
        path = xpressAnalFileName(chart.currency, periodCode(chart.period));
    const TextEncoding encoding = args.has("utf8") ? TextEncoding::Utf8 : TextEncoding::Windows1251;
    if (Result<void> written = writeXpressAnalFile(path, lines, encoding); !written) {
        err << written.error().message << "\n";
        return 1;
    }
    constexpr std::size_t kHeaderLines = 7;
    out << path << "\n"
        << "Deals: " << (lines.size() > kHeaderLines ? lines.size() - kHeaderLines : 0) << "\n";
    return 0;
}

} // namespace

const CommandRegistration
    kExportXpressAnal("export-xpressanal", "Run a trading system and write its deals for XpressAnal", runExport, [] {
        std::vector<OptionHelp> help {
            { "--ts FILE", "the trading-system file to run" },
            { "-o OUT.csv", "the file to write (default: Zemlo_<pair>[<period>].csv in the current folder)" },
        };
        const std::vector<OptionHelp> session = sessionOptionsHelp(
            false, { { "--utf8", "write the file in UTF-8 instead of Windows-1251, the workbook's code page" } });
        help.insert(help.end(), session.begin(), session.end());
        return help;
    }());

} // namespace kestrelon::cli
