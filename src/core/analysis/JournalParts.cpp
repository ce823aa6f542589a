/*
 * Writes the rows one shard of a parameter search produced as tab-separated text, reads such text
 * back and joins several parts into one journal. partText and readPart mirror each other: five
 * header lines in a fixed order, then one run line per combination, with escaped and unescaped
 * keeping cell text from breaking the line and tab structure. mergeParts relies on each run index
 * lying below combinations, which readPart checks, and turns parts away whose fingerprint, as
 * computed by searchFingerprint, differs. Only when each combination is accounted for exactly once
 * does it replay the rows in combination order.
 */
#include "core/analysis/JournalParts.h"

#include "core/common/NumberFormat.h"
#include "core/common/TextEncoding.h"
#include "core/script/Optimizer.h"

#include <cstdint>
#include <cstdio>

namespace kestrelon::core {

namespace {

constexpr std::string_view kMagic = "kestrelon-journal-part";

// The backslash itself is escaped too, so that a cell holding a backslash followed by the letter t
// comes back as those two characters and not as a tab.
std::string escaped(std::string_view cell)
{
    std::string text;
    for (char c : cell) {
        switch (c) {
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\\': text += "\\\\"; break;
        default: text += c;
        }
    }
    return text;
}

// Inverse of escaped. A backslash takes the next character with it: t, n and r become control
// characters, and another character, such as a second backslash, stands for itself. A lone
// backslash at the end of the cell is kept.
std::string unescaped(std::string_view cell)
{
    std::string text;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            text += cell[i];
            continue;
        }
        const char next = cell[++i];
        text += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return text;
}

// Keeps empty fields: an empty line gives one empty field, so the result is never empty and
// element 0 can be read without a check. The views point into the text behind line and must not
// outlive it.
std::vector<std::string_view> split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

std::string shardText(Shard shard)
{
    return intToStr(shard.index) + "/" + intToStr(shard.count);
}

// FNV-1a, 64 bits: a stable hash of the inputs, the same on every machine.
void hashBytes(std::uint64_t& hash, std::string_view bytes)
{
    for (char c : bytes) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
}

void hashInto(std::uint64_t& hash, std::string_view piece)
{
    hashBytes(hash, piece);
    // the length ends every piece, so that the pieces "ab","c" and "a","bc" differ
    hashBytes(hash, std::to_string(piece.size()) + ";");
}

} // namespace

Result<Shard> parseShard(std::string_view text)
{
    const std::size_t slash = text.find('/');
    const auto index = slash == std::string_view::npos ? std::nullopt : parseInteger(text.substr(0, slash));
    const auto count = slash == std::string_view::npos ? std::nullopt : parseInteger(text.substr(slash + 1));
    // The limit on count keeps both casts below within int; index lies under count and needs no
    // limit of its own. "3/3" fails, because the shards of 3 are 0, 1 and 2.
    if (!index || !count || *count < 1 || *count > 1000000 || *index < 0 || *index >= *count)
        return makeError("shard.usage", "--shard needs K/N with 0 <= K < N, was \"" + std::string(text) + "\"");
    return Shard { static_cast<int>(*index), static_cast<int>(*count) };
}

// With 10 combinations, shard 1/4 gets 1, 5 and 9. A shard whose index is not below combinations
// gets an empty list. count must be at least 1, as parseShard ensures, or the loop would not
// advance.
std::vector<std::size_t> shardIndices(std::size_t combinations, Shard shard)
{
    std::vector<std::size_t> indices;
    for (std::size_t k = static_cast<std::size_t>(shard.index); k < combinations;
         k += static_cast<std::size_t>(shard.count))
        indices.push_back(k);
    return indices;
}

std::string partText(const JournalPart& part)
{
    std::string text = std::string(kMagic) + "\t1\n";
    text += "shard\t" + shardText(part.shard) + "\n";
    text += "combinations\t" + std::to_string(part.combinations) + "\n";
    text += std::string("profit-only\t") + (part.profitOnly ? "1" : "0") + "\n";
    // Written without escaping, which suits the hex digits searchFingerprint returns; a tab or
    // line break in it would make the part unreadable.
    text += "fingerprint\t" + part.fingerprint + "\n";
    // A combination that dropped no row still gets a line with its index, so that mergeParts can
    // tell it from one that never ran.
    for (const auto& [index, row] : part.runs) {
        text += "run\t" + std::to_string(index);
        if (row) {
            for (const std::string& cell : *row)
                text += "\t" + escaped(cell);
        }
        text += "\n";
    }
    return text;
}

// Checks the lines from top to bottom and stops at the first that does not fit, naming it by its
// number counted from 1. While reading, the fields are views into text; what goes into the part is
// copied.
Result<JournalPart> readPart(std::string_view text, std::string_view name)
{
    const std::string where(name);
    auto fail = [&](std::size_t line, const std::string& what) {
        return makeError("part.format", where + ":" + std::to_string(line) + ": " + what);
    };
    std::vector<std::string_view> lines = split(text, '\n');
    // partText ends the last line with a line break, which split turns into one empty entry. Only
    // that entry is dropped; an empty line further up among the runs is an error.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // No cell content is lost here, because escaped never leaves a raw carriage return in a cell.
    for (std::string_view& line : lines) // a part that passed through a Windows editor
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    // The size check comes first, since header reads lines[1] to lines[4] without looking at the
    // size.
    if (lines.size() < 5 || split(lines[0], '\t')[0] != kMagic)
        return fail(1, "not a journal part of kestrelon-cli optimize --shard");
    JournalPart part;
    auto header = [&](std::size_t i, std::string_view key) -> std::optional<std::string_view> {
        const std::vector<std::string_view> fields = split(lines[i], '\t');
        if (fields.size() != 2 || fields[0] != key)
            return std::nullopt;
        return fields[1];
    };
    const auto shard = header(1, "shard");
    const auto combinations = header(2, "combinations");
    const auto profitOnly = header(3, "profit-only");
    const auto fingerprint = header(4, "fingerprint");
    if (!shard || !parseShard(*shard))
        return fail(2, "shard K/N expected");
    part.shard = *parseShard(*shard);
    const auto count = combinations ? parseInteger(*combinations) : std::nullopt;
    if (!count || *count < 0)
        return fail(3, "the number of combinations expected");
    part.combinations = static_cast<std::size_t>(*count);
    if (!profitOnly || (*profitOnly != "1" && *profitOnly != "0"))
        return fail(4, "profit-only 1 or 0 expected");
    part.profitOnly = *profitOnly == "1";
    if (!fingerprint)
        return fail(5, "fingerprint expected");
    part.fingerprint = std::string(*fingerprint);
    for (std::size_t i = 5; i < lines.size(); ++i) {
        const std::vector<std::string_view> fields = split(lines[i], '\t');
        const auto index = fields.size() >= 2 && fields[0] == "run" ? parseInteger(fields[1]) : std::nullopt;
        // The upper bound on the index is what lets mergeParts use it as a subscript unchecked. A
        // line has either 2 fields or a full set of cells; a row cut short is refused rather than
        // padded.
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= part.combinations
            || (fields.size() != 2 && fields.size() != 2 + kJournalColumns))
            return fail(i + 1, "run INDEX and none or 15 cells expected");
        std::optional<JournalRow> row;
        // A row whose cells are all empty still has its tabs and so stays a row, distinct from a
        // run without one.
        if (fields.size() > 2) {
            row.emplace();
            for (std::size_t c = 0; c < static_cast<std::size_t>(kJournalColumns); ++c)
                (*row)[c] = unescaped(fields[2 + c]);
        }
        part.runs.emplace_back(static_cast<std::size_t>(*index), std::move(row));
    }
    return part;
}

Result<StatisticsJournal> mergeParts(const std::vector<JournalPart>& parts)
{
    if (parts.empty())
        return makeError("part.merge", "no journal part given");
    const JournalPart& first = parts.front();
    for (const JournalPart& part : parts) {
        if (part.combinations != first.combinations || part.profitOnly != first.profitOnly
            || part.fingerprint != first.fingerprint)
            return makeError("part.merge", "shard " + shardText(part.shard) + " comes from another search than shard "
                                               + shardText(first.shard)
                                               + " (history, trading system, settings or options differ)");
    }
    // One slot per combination, null until a part claims it. The slots point at the rows inside
    // parts, so no row is copied here, and a slot that points at an empty optional means the
    // combination ran but dropped no row.
    std::vector<const std::optional<JournalRow>*> rows(first.combinations, nullptr);
    for (const JournalPart& part : parts) {
        for (const auto& [index, row] : part.runs) {
            if (rows[index] != nullptr)
                return makeError("part.merge", "combination " + std::to_string(index) + " is in more than one part");
            rows[index] = &row;
        }
    }
    std::string missing;
    std::size_t missingCount = 0;
    // Counts all gaps but names only the first ten: with 12 missing, the message gives the count
    // 12, ten indices and then dots.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k] != nullptr)
            continue;
        if (++missingCount <= 10)
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
    }
    if (missingCount > 0)
        return makeError("part.merge", std::to_string(missingCount) + " of " + std::to_string(rows.size())
                                           + " combinations are in no part: " + missing
                                           + (missingCount > 10 ? ", ..." : ""));
    StatisticsJournal journal;
    journal.setProfitOnly(first.profitOnly);
    // Each slot is filled by now, so the pointer needs no null check; only the optional behind it
    // may be empty. Going by slot makes the journal independent of the order of the parts and of
    // the runs within them.
    for (const std::optional<JournalRow>* row : rows)
        if (*row)
            journal.addRow(**row);
    return journal;
}

Result<std::string> searchFingerprint(const SessionOptions& options, bool profitOnly)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    // The contents are hashed and not the paths, so copies of the files in different places agree.
    // The order of files and options is part of the result: changing it would make new parts
    // refuse to merge with those already written.
    for (const std::optional<std::string>& path :
         { std::optional<std::string>(options.history), options.tradingSystem, options.ini }) {
        if (!path) {
            hashInto(hash, "-");
            continue;
        }
        auto bytes = readFileBytes(*path);
        if (!bytes)
            return bytes.error();
        hashInto(hash, *bytes);
    }
    // The equals sign keeps a set option apart from an unset one: an option given as "-" enters as
    // "=-", an empty one as "=", an absent one as "-".
    for (const std::optional<std::string>* option :
         { &options.period, &options.deposit, &options.lot, &options.minCandle, &options.lastCandle })
        hashInto(hash, *option ? "=" + **option : "-");
    // Three states, so an explicit false does not count as the same search as a setting left out.
    hashInto(hash, options.oppositeCandlePath ? (*options.oppositeCandlePath ? "opposite" : "program") : "-");
    hashInto(hash, profitOnly ? "profit-only" : "all-runs");
    // 16 hex digits, padded with leading zeros to a fixed length, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text);
}

// Rows that take no part are passed over, so text in their cells does not stop the search. The
// first conversion error, by row and then in the column order given below, is returned before
// listCombinations is called.
Result<std::vector<ExternalParameterTable>> searchCombinations(const ExternalParameterTable& table)
{
    for (int row = 1; row < table.rowCount(); ++row) {
        if (!table.takesPart(row))
            continue;
        for (ParameterColumn column :
             { ParameterColumn::TestValue, ParameterColumn::Min, ParameterColumn::Max, ParameterColumn::Step }) {
            if (auto value = parameterNumber(table, row, column); !value)
                return value.error();
        }
    }
    return listCombinations(table);
}

} // namespace kestrelon::core
