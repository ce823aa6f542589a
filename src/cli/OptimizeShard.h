#pragma once
// kestrelon-cli optimize ... --shard K/N --journal PART.tsv: the share K of N of the parameter
// search (core/analysis/JournalParts.h), run on this machine and written as a journal part;
// kestrelon-cli merge-journals joins the parts into the journal of the whole search. A stop
// (Ctrl+C, SIGTERM, --time-limit) writes the part with the combinations finished; merging it then
// names the ones missing.

#include "cli/CommandRegistry.h"
#include "core/script/TradingSystemSession.h"

#include <ostream>

namespace kestrelon::cli {

int runOptimizeShard(const Arguments& args, const core::SessionOptions& options, int jobs, bool profitOnly,
                     std::ostream& out, std::ostream& err);

} // namespace kestrelon::cli
