// Journal parts of a search split into shards: the shard option, which combinations a shard runs,
// the part file read back as written, and the merge's refusals.

#include "core/analysis/JournalParts.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ShardCase {
    const char* name;
    const char* text;
    bool valid;
};

// Shards count from 0: of four, 3/4 is the last and 4/4 is already out of range.
constexpr ShardCase kShardCases[] = {
    { "first_of_four", "0/4", true },  { "last_of_four", "3/4", true }, { "alone", "0/1", true },
    { "index_too_big", "4/4", false }, { "negative", "-1/4", false },   { "no_count", "2", false },
    { "zero_shards", "0/0", false },   { "words", "a/b", false },
};

class ShardOptionTest : public ::testing::TestWithParam<ShardCase> { };

TEST_P(ShardOptionTest, ReadsKOfN)
{
    EXPECT_EQ(parseShard(GetParam().text).ok(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShardOptionTest, ::testing::ValuesIn(kShardCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ShardIndices, EveryCombinationBelongsToExactlyOneShard)
{
    // A shard takes the combinations whose index leaves its own number when divided by the count:
    // 1, 5 and 9 all leave 1 on division by 4.
    EXPECT_EQ(shardIndices(10, Shard { 1, 4 }), (std::vector<std::size_t> { 1, 5, 9 }));
    EXPECT_EQ(shardIndices(10, Shard { 3, 4 }), (std::vector<std::size_t> { 3, 7 }));
    // With more shards than combinations some get nothing, which is an empty list and not an
    // error.
    EXPECT_TRUE(shardIndices(2, Shard { 3, 4 }).empty());
}

// Fills the 15 cells that a run line with a row must have. Only the parameters, the profit (two
// cells) and the last cell, FV, vary, as the merge tests tell rows apart by these.
JournalRow row(const std::string& parameters, const std::string& profit, const std::string& fv)
{
    return JournalRow { parameters,
                        "EUR/USD",
                        "1 час",
                        "04.01.2021 00:00:00",
                        "08.04.2026 02:00:00",
                        "10000",
                        "10000",
                        "12",
                        "2",
                        profit,
                        profit,
                        "1",
                        "100",
                        "1.2",
                        fv };
}

// The combination count and the fingerprint are the same for each part built here, so parts fit
// together unless a test changes one. Run indices must stay within 0..3; nullopt stands for a run
// that left no row.
JournalPart part(Shard shard, std::vector<std::pair<std::size_t, std::optional<JournalRow>>> runs)
{
    JournalPart p;
    p.shard = shard;
    p.combinations = 4;
    p.fingerprint = "0123456789abcdef";
    p.runs = std::move(runs);
    return p;
}

TEST(JournalPart, ReadsBackWhatWasWrittenWithTabsAndBreaksInACell)
{
    // Tabs separate the cells and a line break ends the run, so both must be escaped inside a
    // cell; the backslash before x must come back as itself and not as the start of an escape.
    const JournalPart written = part(Shard { 1, 2 }, { { 1, row("A=1\tB=2\\x\nC", "10", "1") }, { 3, std::nullopt } });
    auto read = readPart(partText(written), "part-1.tsv");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->shard.index, 1);
    EXPECT_EQ(read->shard.count, 2);
    EXPECT_EQ(read->combinations, 4U);
    EXPECT_EQ(read->fingerprint, written.fingerprint);
    EXPECT_EQ(read->runs, written.runs);
}

TEST(JournalPart, ReadsAPartWithWindowsLineEnds)
{
    const JournalPart written = part(Shard { 0, 2 }, { { 0, row("A=1", "10", "1") }, { 2, std::nullopt } });
    std::string text;
    // Doubles each line end to CR LF. Comparing the runs then shows that no CR stays attached to
    // the last cell or to a run without cells.
    for (char c : partText(written))
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto read = readPart(text, "part-0.tsv");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->runs, written.runs);
}

TEST(JournalPart, DamagedLineIsNamed)
{
    std::string text = partText(part(Shard { 0, 2 }, { { 0, std::nullopt } }));
    text += "run\t9\n"; // beyond the 4 combinations
    auto read = readPart(text, "part-0.tsv");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "part-0.tsv:7: run INDEX and none or 15 cells expected");
    EXPECT_FALSE(readPart("hello\n", "x.tsv"));
}

TEST(MergeParts, RowsComeInCombinationOrderWithTheBestRow)
{
    const JournalPart even = part(Shard { 0, 2 }, { { 0, row("A=1", "10", "1") }, { 2, row("A=3", "30", "1.5") } });
    const JournalPart odd = part(Shard { 1, 2 }, { { 1, std::nullopt }, { 3, row("A=4", "5", "2") } });
    // The odd part goes in first to show that the order of rows comes from the combination index,
    // not from the order of the arguments.
    auto journal = mergeParts({ odd, even });
    ASSERT_TRUE(journal) << journal.error().message;
    ASSERT_EQ(journal->rowCount(), 3);
    // Journal rows count from 1 and combinations from 0. Combination 1 left no row, so rows 1, 2
    // and 3 are combinations 0, 2 and 3.
    EXPECT_EQ(journal->row(1)[0], "A=1");
    EXPECT_EQ(journal->row(2)[0], "A=3");
    EXPECT_EQ(journal->row(3)[0], "A=4");
    // largest FV 2 gives t = 1: all three qualify, the largest profit (30) wins
    EXPECT_EQ(journal->bestRow(), 2);
}

TEST(MergeParts, RefusesPartsThatDoNotMakeOneSearch)
{
    const JournalPart even = part(Shard { 0, 2 }, { { 0, std::nullopt }, { 2, std::nullopt } });
    const JournalPart odd = part(Shard { 1, 2 }, { { 1, std::nullopt }, { 3, std::nullopt } });
    // A run without a row still counts as done: 0 and 2 are not reported, only 1 and 3, which the
    // absent part would hold.
    auto missing = mergeParts({ even });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "2 of 4 combinations are in no part: 1, 3");
    auto twice = mergeParts({ even, odd, even });
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "combination 0 is in more than one part");
    JournalPart other = odd;
    // Shards and indices still complement each other, so the fingerprint alone must cause the
    // refusal.
    other.fingerprint = "fedcba9876543210";
    auto foreign = mergeParts({ even, other });
    ASSERT_FALSE(foreign);
    EXPECT_NE(foreign.error().message.find("another search"), std::string::npos);
}

} // namespace
} // namespace kestrelon::core
