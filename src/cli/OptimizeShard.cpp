/*
 * Runs one share of the parameter search and saves its rows as a journal part. The workers are
 * opened before the search is listed, because the combinations come from the settings of the main
 * worker's document; the shard then picks its indices from that list. Argument errors return 2 and
 * later failures 1, while a run that ends with fewer rows still writes its part and returns 0.
 */
#include "cli/OptimizeShard.h"

#include "cli/ProgressBar.h"
#include "core/analysis/JournalParts.h"
#include "core/analysis/SessionWorkers.h"
#include "core/common/TextEncoding.h"

#include <atomic>

namespace kestrelon::cli {

using namespace kestrelon::core;

int runOptimizeShard(const Arguments& args, const SessionOptions& options, int jobs, bool profitOnly, std::ostream& out,
                     std::ostream& err)
{
    // The option is dereferenced untested, so the caller must come here only when --shard was
    // given.
    auto shard = parseShard(*args.value("shard"));
    if (!shard) {
        err << "optimize: " << shard.error().message << "\n";
        return 2;
    }
    const auto path = args.value("journal");
    if (!path) {
        err << "optimize: --shard needs --journal PART.tsv, the file of the part\n";
        return 2;
    }
    auto fingerprint = searchFingerprint(options, profitOnly);
    if (!fingerprint) {
        err << fingerprint.error().message << "\n";
        return 1;
    }
    SessionWorkers workers(options, jobs);
    if (Result<void> opened = workers.open(); !opened) {
        err << opened.error().message << "\n";
        return 1;
    }
    auto combinations = searchCombinations(workers.main().document().settings.parameters);
    if (!combinations) {
        err << combinations.error().message << "\n";
        return 1;
    }
    JournalPart part;
    part.shard = *shard;
    part.combinations = combinations->size();
    part.profitOnly = profitOnly;
    part.fingerprint = *fingerprint;

    SessionWorkers::Request request;
    // The request keeps a pointer, so the list has to stay alive until run() returns.
    request.combinations = &*combinations;
    request.indices = shardIndices(combinations->size(), *shard);
    request.profitOnly = profitOnly;
    ProgressBar bar(err, "optimize " + std::to_string(shard->index) + "/" + std::to_string(shard->count),
                    request.indices.size(), args.has("quiet"));
    std::atomic<std::size_t> done { 0 };
    request.control.done = [&] { bar.advance(++done); };
    auto rows = workers.run(request);
    if (!rows) {
        err << rows.error().message << "\n";
        return 1;
    }
    std::size_t kept = 0;
    // Row i belongs to indices[i]. The rows can be fewer than the indices, so their count bounds
    // the loop: 180 rows for 250 indices record 180 runs and report 70 as not run. An empty row is
    // recorded as run but not counted in kept.
    for (std::size_t i = 0; i < rows->size(); ++i) {
        kept += (*rows)[i] ? 1 : 0;
        part.runs.emplace_back(request.indices[i], std::move((*rows)[i]));
    }
    if (Result<void> written = writeTextFile(*path, partText(part), TextEncoding::Utf8); !written) {
        err << written.error().message << "\n";
        return 1;
    }
    out << "Shard: " << shard->index << "/" << shard->count << "\n";
    out << "Combinations: " << part.runs.size() << " of " << part.combinations << " run\n";
    out << "Rows: " << kept << "\n";
    out << "Part: " << *path << "\n";
    if (part.runs.size() < request.indices.size())
        out << "Stopped: " << request.indices.size() - part.runs.size() << " combinations of this shard not run\n";
    return 0;
}

} // namespace kestrelon::cli
