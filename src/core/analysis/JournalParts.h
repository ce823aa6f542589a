#pragma once
// A parameter search split over several processes or machines: shard K of N runs the
// combinations whose index (their place in the search, from 0) leaves K when divided by N, and
// writes each with its index into a part file; merging replays the rows of all parts in
// combination order into one journal - the journal, best row and status of the whole search run
// on one machine.
//
// A part file is UTF-8 text, one record a line, fields separated by tabs:
//   kestrelon-journal-part	1
//   shard	K/N
//   combinations	C                        (in the whole search)
//   profit-only	1 or 0                    (the journal's ProfitOnly)
//   fingerprint	F                         (history, trading system, settings and options)
//   run	INDEX	CELL0 ... CELL14            (a combination and the row it dropped)
//   run	INDEX                             (a combination that dropped no row)
// Tabs, line breaks and backslashes inside a cell are written as \t, \n, \r and \\.
// Parts merge only when they agree on combinations, profit-only and fingerprint and together
// hold every combination exactly once.

#include "core/common/Result.h"
#include "core/results/StatisticsJournal.h"
#include "core/script/ExternalParameters.h"
#include "core/script/TradingSystemSession.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrelon::core {

struct Shard {
    int index = 0; // K, 0 .. count - 1
    int count = 1; // N
};

// "K/N" with 0 <= K < N.
Result<Shard> parseShard(std::string_view text);
// The combination indices of the shard: K, K + N, K + 2N ... below combinations.
std::vector<std::size_t> shardIndices(std::size_t combinations, Shard shard);

struct JournalPart {
    Shard shard;
    std::size_t combinations = 0;
    bool profitOnly = true;
    std::string fingerprint;
    std::vector<std::pair<std::size_t, std::optional<JournalRow>>> runs; // in the order run
};

std::string partText(const JournalPart& part);
// name (the file's) is named in the messages.
Result<JournalPart> readPart(std::string_view text, std::string_view name);
// The journal of the whole search; fails naming what does not fit (another search, a combination
// missing or twice).
Result<StatisticsJournal> mergeParts(const std::vector<JournalPart>& parts);

// What the rows of a search depend on, as a short text: the contents of the history, the
// trading-system and the INI file, the session options and ProfitOnly. Fails when a file does not
// read.
Result<std::string> searchFingerprint(const SessionOptions& options, bool profitOnly);

// The combinations of a search on table (listCombinations), or the conversion error of the first
// cell the search would read that is no number.
Result<std::vector<ExternalParameterTable>> searchCombinations(const ExternalParameterTable& table);

} // namespace kestrelon::core
