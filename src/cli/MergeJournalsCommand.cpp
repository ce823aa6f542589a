// kestrelon-cli merge-journals OUT.tsv PART.tsv... [--json]
//
// Joins the journal parts written by `optimize --shard K/N --journal PART.tsv` (on one machine or
// many) into the journal of the whole search: the rows replayed in combination order, with the
// best row and its status, written to OUT.tsv as `optimize --journal` writes it - byte for byte
// the journal of the same search run in one process. Prints the journal (header and rows,
// tab-separated) and the status text, or with --json one object.
//
// Exit status: 0 after writing; 1 when a part does not read, the parts come from different
// searches (history, trading system, settings or options), a combination is missing or in two
// parts, or OUT.tsv cannot be written; 2 for a usage error (also OUT.tsv naming one of the parts).

#include "cli/CommandRegistry.h"
#include "cli/JsonWriter.h"
#include "core/analysis/JournalParts.h"
#include "core/common/TextEncoding.h"

#include <filesystem>

namespace kestrelon::cli {

namespace {

using namespace kestrelon::core;

int usage(std::ostream& err, const std::string& message)
{
    err << "merge-journals: " << message << "\n"
        << "usage: kestrelon-cli merge-journals OUT.tsv PART.tsv... [--json]\n";
    return 2;
}

void printTabbed(std::ostream& out, const JournalRow& row)
{
    for (std::size_t i = 0; i < row.size(); ++i)
        out << (i > 0 ? "\t" : "") << row[i];
    out << "\n";
}

void printJson(std::ostream& out, const StatisticsJournal& journal, std::size_t parts)
{
    JsonWriter json(out);
    json.beginObject();
    json.key("parts").value(static_cast<std::int64_t>(parts));
    json.key("bestRow").value(journal.bestRow());
    json.key("status").value(journal.statusText());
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
    json.endObject();
    out << "\n";
}

int runMergeJournals(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, { "json" }, {});
    if (!args.error().empty())
        return usage(err, args.error());
    if (args.positional().size() < 2)
        return usage(err, "the journal to write and at least one part expected");
    const std::string& target = args.positional().front();
    for (std::size_t i = 1; i < args.positional().size(); ++i) {
        std::error_code error;
        if (target == args.positional()[i] || std::filesystem::equivalent(target, args.positional()[i], error))
            return usage(err, "the journal to write \"" + target + "\" is one of the parts");
    }
    std::vector<JournalPart> parts;
    for (std::size_t i = 1; i < args.positional().size(); ++i) {
        const std::string& path = args.positional()[i];
        auto bytes = readFileBytes(path);
        if (!bytes) {
            err << bytes.error().message << "\n";
            return 1;
        }
        auto part = readPart(*bytes, path);
        if (!part) {
            err << part.error().message << "\n";
            return 1;
        }
        parts.push_back(std::move(*part));
    }
    auto journal = mergeParts(parts);
    if (!journal) {
        err << "merge-journals: " << journal.error().message << "\n";
        return 1;
    }
    if (Result<void> written = writeTextFile(target, journal->clipboardText("kestrelon-cli"), TextEncoding::Utf8);
        !written) {
        err << written.error().message << "\n";
        return 1;
    }
    if (args.has("json")) {
        printJson(out, *journal, parts.size());
        return 0;
    }
    printTabbed(out, journalHeaderRow());
    if (journal->hasRuns()) {
        for (int number = 1; number <= journal->rowCount(); ++number)
            printTabbed(out, journal->row(number));
    }
    out << "\nStatus: " << journal->statusText() << "\n";
    return 0;
}

} // namespace

const std::vector<OptionHelp> kMergeJournalsOptions {
    { "--json", "print one JSON object instead of the journal and its status" },
};

KESTRELON_CLI_COMMAND_NAMED(mergeJournals, "merge-journals",
                            "Join the journal parts of optimize --shard into the journal of the whole search",
                            runMergeJournals, kMergeJournalsOptions);

} // namespace kestrelon::cli
