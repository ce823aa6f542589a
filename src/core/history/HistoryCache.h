#pragma once
// The binary history cache: the candles of a text history as they were loaded, kept in a compact
// binary file so that the next load of the same text is a read instead of a parse.
//
// Where: $XDG_CACHE_HOME/kestrelon (default ~/.cache/kestrelon), one file per history, named by a
// hash of the history's absolute path. A file holds a header (magic, format version, the source's
// absolute path, size, modification and change times, inode, a hash of the source's first and
// last 4 KiB, the ticker and period code of its last line, the candle count), then seven reals
// per candle (date, time, open, high, low, close, volume), then a hash of everything before it.
//
// A cache file is used only when everything in it matches the source as it is now and its hash
// is right; anything else (a damaged, truncated or foreign file, an older format, a source that
// changed) is ignored and the text is parsed, after which the file is written again. Files are
// written whole to a temporary name and renamed, so a reader never sees half a file. Only full
// loads are written; a load with a candle limit takes the newest candles of a cached full load.
// Any failure to read or write the cache is silent: the text is the source of truth.

#include "core/history/HistoryFile.h"

#include <optional>
#include <string>

namespace kestrelon::core {

// The cache folder, or empty when neither XDG_CACHE_HOME nor HOME gives one.
std::string historyCacheFolder();

// The history of path as parseHistoryText(text, path, loadCandles) would give it, from the cache;
// nullopt when the cache has no valid copy for the file as it is now.
std::optional<ParsedHistory> loadCachedHistory(const std::string& path, long long loadCandles);

// Writes the cache file of path from a full parse of text (parsed.skipped == 0); does nothing for
// other parses or when the file cannot be written.
void storeCachedHistory(const std::string& path, std::string_view text, const ParsedHistory& parsed);

} // namespace kestrelon::core
