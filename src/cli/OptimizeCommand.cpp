// kestrelon-cli optimize HISTORY --ts FILE [--ini FILE] [--period NAME] [--jobs N] [--journal OUT.tsv]
//                                [--xlsx OUT.xlsx]
//                                [--json] [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N]
//                                [--all-runs] [--save] [--quiet] [--shard K/N]
//
// The optimisation of the trading system's external parameters: the exhaustive search over the
// parameters whose "тест" cell is not "0", each combination run over the history and dropped into
// the statistics journal. Prints the journal (header and rows, tab-separated), the best row's
// status text, the result word ("не задана", "прервана", "завершена"), the number of runs and the
// test values the next optimisation would start from (with --json one JSON object). --journal
// writes the journal's export text (as the clipboard export) to a file; --xlsx writes the journal as
// the spreadsheet the journal window's "Отправить в MS Excel" exports (the same workbook writer,
// titled with this program's name). --all-runs keeps runs with
// FV <= 0 too (the journal's "ProfitOnly" toggle up). --save writes the parameter table back into
// the trading-system file afterwards (with its ".bak" when CreateBackup is on), so that the next
// optimisation resumes from the test values left: after a stop these are the values of the
// interrupted combination. Ctrl+C, SIGTERM or --time-limit stop the search as the "S" button
// does: every completed combination stays in the journal, the output and the file written, and
// the exit status is 130. A failing run ends the search the same way with its error (status 1).
//
// --jobs N (default: the number of cores) runs the combinations on N threads, each with its own
// copy of the chart and its own engine instance. Every combination runs from the state right
// after compilation (the script's globals, routine locals and Random included; each worker
// compiles once and restores that state), so the journal rows, their order, the best row and the
// final test values are exactly those of --jobs 1. Without --save the trading-system file is not changed.
//
// --shard K/N --journal PART.tsv runs only the combinations whose index in the search leaves K
// when divided by N and writes them with their indices into the part file (the search split over
// processes or machines); `kestrelon-cli merge-journals OUT.tsv PART...` joins the parts into the
// journal the whole search gives here (core/analysis/JournalParts.h). On a terminal a progress bar
// with the time left goes to standard error; --quiet turns it off.
//
// Exit status: 130 after a stop; 0 after the search, 1 when the history or the trading system cannot be loaded, a
// cell of the parameter table is no number, or a run of the script fails; 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "cli/OptimizeShard.h"
#include "cli/ProgressBar.h"
#include "cli/StopSignals.h"
#include "cli/TradingSystemSession.h"
#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"
#include "core/common/TextEncoding.h"
#include "core/results/JournalWorkbook.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/Optimizer.h"

#include <stdexcept>
#include <thread>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "optimize: " << message << "\n"
        << "usage: kestrelon-cli optimize HISTORY --ts FILE [--ini FILE] [--period NAME] [--jobs N] [--journal "
           "OUT.tsv] [--xlsx OUT.xlsx]"
           " [--json] [--deposit N] [--lot TEXT] [--min-candle N] [--last-candle N] [--all-runs] [--save] [--quiet]"
           " [--shard K/N] [--no-cache]\n";
    return 2;
}

class JournalAdapter final : public OptimizationJournal {
public:
    explicit JournalAdapter(StatisticsJournal& journal) : m_journal(journal) { }
    void clear() override { m_journal.clear(); }
    void addRow(const JournalRow& row) override { m_journal.addRow(row); }
    std::string status() const override { return m_journal.statusText(); }
    bool hasRows() const override { return m_journal.hasRuns(); }

private:
    StatisticsJournal& m_journal;
};

// A worker: one session, the first one given, the others opened on the worker's own thread when
// it runs its first combination (the script scope is complete once the first session is open, so
// the workers only read it). A failure ends the whole search.
class SessionRunner final : public CombinationRunner {
public:
    SessionRunner(TradingSystemSession* session, const SessionOptions& options, bool profitOnly, std::function<void()> done)
        : m_session(session), m_options(options), m_profitOnly(profitOnly), m_done(std::move(done))
    {
    }
    std::optional<JournalRow> run(const ExternalParameterTable& table) override
    {
        if (stopRequested())
            throw CombinationStopped {};
        if (m_session == nullptr) {
            auto opened = TradingSystemSession::open(m_options);
            if (!opened)
                throw std::runtime_error(opened.error().message);
            m_owned = std::move(*opened);
            m_session = m_owned.get();
        }
        auto row = m_session->runCombination(table, m_profitOnly);
        if (!row && stopRequested())
            throw CombinationStopped {};
        if (!row)
            throw std::runtime_error(row.error().message);
        m_done();
        return *row;
    }

private:
    TradingSystemSession* m_session;
    const SessionOptions& m_options;
    bool m_profitOnly;
    std::function<void()> m_done; // after each combination, on the worker's thread
    std::unique_ptr<TradingSystemSession> m_owned;
};

std::vector<std::string> rowCells(const JournalRow& row)
{
    return { row.begin(), row.end() };
}

void printTabbed(std::ostream& out, const std::vector<std::string>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
        out << (i > 0 ? "\t" : "") << cells[i];
    out << "\n";
}

std::string testValues(const ExternalParameterTable& table)
{
    std::string text;
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!table.takesPart(row))
            continue;
        text += (text.empty() ? "" : "; ") + table.cell(row, ParameterColumn::Name) + "="
                + table.cell(row, ParameterColumn::TestValue);
    }
    return text;
}

void printJson(std::ostream& out, const StatisticsJournal& journal, const OptimizationResult& result,
               const ExternalParameterTable& table, const TradeLog& log)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("result").value(result.word);
    json.key("runs").value(result.runs);
    json.key("bestRow").value(journal.bestRow());
    json.key("status").value(journal.statusText());
    json.key("header").beginArray();
    for (const auto& caption : kJournalHeaders)
        json.value(caption);
    json.endArray();
    json.key("rows").beginArray();
    if (journal.hasRuns()) {
        for (int number = 1; number <= journal.rowCount(); ++number) {
            json.beginArray();
            for (const auto& cell : journal.row(number))
                json.value(cell);
            json.endArray();
        }
    }
    json.endArray();
    json.key("parameters").beginArray();
    for (int row = 1; row < table.rowCount(); ++row) {
        json.beginObject();
        json.key("name").value(table.cell(row, ParameterColumn::Name));
        json.key("working").value(table.cell(row, ParameterColumn::Working));
        json.key("takesPart").value(table.takesPart(row));
        json.key("testValue").value(table.cell(row, ParameterColumn::TestValue));
        json.endObject();
    }
    json.endArray();
    json.key("log").beginArray();
    for (const auto& line : log.shownLines())
        json.value(line);
    json.endArray();
    json.endObject();
    out << "\n";
}

void printText(std::ostream& out, const StatisticsJournal& journal, const OptimizationResult& result,
               const ExternalParameterTable& table, const TradeLog& log)
{
    for (const auto& line : log.shownLines())
        out << line << "\n";
    out << "\n";
    printTabbed(out, rowCells(journalHeaderRow()));
    if (journal.hasRuns()) {
        for (int number = 1; number <= journal.rowCount(); ++number)
            printTabbed(out, rowCells(journal.row(number)));
    }
    out << "\n";
    out << "Status: " << journal.statusText() << "\n";
    out << "Result: " << result.word << "\n";
    out << "Runs: " << result.runs << "\n";
    out << "Test values: " << testValues(table) << "\n";
}

int runOptimize(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "json", "all-runs", "save", "quiet", "no-cache" },
                         withSessionOptions({ "jobs", "journal", "xlsx", "shard" }));
    auto options = sessionOptionsFrom(args);
    if (!options)
        return usage(err, options.error().message);
    options->historyCache = !args.has("no-cache"); // the binary history cache, as for run
    if (args.positional().size() != 1)
        return usage(err, "one history file expected");
    if (!options->tradingSystem)
        return usage(err, "--ts FILE expected");
    for (const char* output : { "journal", "xlsx" })
        if (Result<void> distinct = refuseInputAsOutput(args, output); !distinct)
            return usage(err, distinct.error().message);
    const auto jobsOrError = jobsOption(args);
    if (!jobsOrError)
        return usage(err, jobsOrError.error().message);
    const int jobs = *jobsOrError;
    options->runAfterLoad = false;
    const bool profitOnly = !args.has("all-runs");
    if (args.value("shard"))
        return runOptimizeShard(args, *options, jobs, profitOnly, out, err);

    auto first = TradingSystemSession::open(*options);
    if (!first) {
        err << first.error().message << "\n";
        return 1;
    }
    printNotices(**first, err);
    ExternalParameterTable table = (*first)->document().settings.parameters;

    std::unique_ptr<TradingSystemSession> mainSession = std::move(*first);
    ProgressBar bar(err, "optimize", 0, args.has("quiet"));
    if (bar.shown())
        bar.setTotal(listCombinations(table).size());
    std::atomic<std::size_t> done { 0 };
    bool mainHandedOut = false;
    auto makeRunner = [&]() -> std::unique_ptr<CombinationRunner> {
        TradingSystemSession* session = mainHandedOut ? nullptr : mainSession.get();
        mainHandedOut = true;
        return std::make_unique<SessionRunner>(session, *options, profitOnly, [&] { bar.advance(++done); });
    };

    StatisticsJournal journal;
    journal.setProfitOnly(profitOnly);
    JournalAdapter adapter(journal);
    TradeLog log;
    OptimizationResult result;
    try {
        result = optimizeInParallel(table, adapter, log, makeRunner, ParallelOptions { jobs, false, nullptr });
    } catch (const std::exception& failure) {
        err << failure.what() << "\n";
        return 1;
    }

    // What ran is printed, saved and written whatever ended the search; the failures come last.
    if (args.has("json"))
        printJson(out, journal, result, table, log);
    else
        printText(out, journal, result, table, log);
    int status = 0;
    // A search that failed before its first run (a cell that is no number, a bad step) leaves the
    // file as it is.
    if (args.has("save") && !(result.error && result.runs == 0)) {
        TradingSystemSession& main = *mainSession;
        TradingSystemDocument& document = main.document();
        document.settings.parameters = table;
        if (Result<void> saved = saveTS(document, main.workbench().settings.createBackup); !saved) {
            err << saved.error().message << "\n";
            status = 1;
        }
    }
    if (auto path = args.value("journal")) {
        if (Result<void> written = writeTextFile(*path, journal.clipboardText("kestrelon-cli"), TextEncoding::Utf8);
            !written) {
            err << written.error().message << "\n";
            status = 1;
        }
    }
    if (auto path = args.value("xlsx")) {
        if (Result<void> written = writeJournalWorkbook(journal, "kestrelon-cli", *path); !written) {
            err << written.error().message << "\n";
            status = 1;
        }
    }
    if (result.error) {
        err << result.error->message << "\n";
        status = 1;
    }
    if (stopRequested()) {
        err << engine::kInterruptedMessage << "\n";
        return kStoppedStatus;
    }
    return status;
}

} // namespace

const std::vector<OptionHelp> kOptimizeOptions {
    { "--ts FILE", "the trading-system file whose external parameters are searched" },
    sessionOptionHelp("ini"),
    sessionOptionHelp("period"),
    { "--jobs N", "threads running the combinations (default: the cores), the same journal as 1" },
    { "--journal OUT.tsv", "write the journal tab-separated as its clipboard export (--shard: the part)" },
    { "--xlsx OUT.xlsx", "write the journal as the spreadsheet of the journal window's Excel export" },
    { "--json", "print one JSON object" },
    sessionOptionHelp("deposit"),
    sessionOptionHelp("lot"),
    sessionOptionHelp("min-candle"),
    sessionOptionHelp("last-candle"),
    { "--all-runs", "keep runs with FV <= 0 in the journal too (the journal's ProfitOnly up)" },
    { "--save", "write the parameter table back into the trading-system file (resumed next time)" },
    { "--quiet", "no progress bar on standard error" },
    { "--shard K/N", "run the combinations whose number leaves K divided by N (see merge-journals)" },
    { "--no-cache", "read and write no binary history cache" },
};

KESTRELON_CLI_COMMAND(optimize, "Optimise a trading system's external parameters over a history", runOptimize,
                      kOptimizeOptions);

} // namespace kestrelon::cli
