// The binary history cache: a cached load gives exactly what the text parse gives, and a cache
// file that does not match the source or is damaged is never used.

#include "core/history/HistoryCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrelon::core {
namespace {

namespace fs = std::filesystem;

// The last line ends in "123456789\r\n", which other tests rely on when they change a volume digit
// by its distance from the end. The "-0" volume and the lower-case ticker are there so that the
// cache has to reproduce unusual input as well.
const std::string kText = "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\r\n"
                          "EURUSD,1,20180101,170100,1.20050,1.20110,1.20040,1.20100,17\r\n"
                          "EURUSD,1,20180101,170200,1.20100,1.20150,1.20000,1.20010,-0\r\n"
                          "EURUSD,1,20180101,170300,1.20010,1.20010,1.19900,1.19950,5\r\n"
                          "eurusd,1,20180102,000000,0.5,0.5,0.5,0.5,123456789\r\n";

// Gives a test its own history file and its own XDG_CACHE_HOME, so the cache of the user running
// the tests is neither read nor written.
class HistoryCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run in parallel processes out of one
        // another's folders.
        folder = fs::temp_directory_path()
                 / ("kestrelon-cache-" + std::to_string(::getpid()) + "-"
                    + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        // getenv returns a pointer into the environment that the setenv below may invalidate, so
        // the value is copied first. hadCache tells a variable that was unset from one set to an
        // empty string, and TearDown restores the two differently.
        const char* previous = std::getenv("XDG_CACHE_HOME");
        savedCache = previous ? previous : "";
        hadCache = previous != nullptr;
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        history = (folder / "data" / "EURUSD_1.txt").string();
        write(kText);
    }
    void TearDown() override
    {
        if (hadCache)
            ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        fs::remove_all(folder);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and the
    // next call can read it. Binary mode keeps the CRLF line ends as given.
    void write(const std::string& text) { std::ofstream(history, std::ios::binary) << text; }
    // The text parse, storing the cache as the loader does after a full load.
    ParsedHistory parseAndStore()
    {
        // The checks here are EXPECT_ because the ASSERT_ macros need a function that returns
        // void. Limit 0 parses the whole text, so the stored cache can later answer for smaller
        // limits too.
        HistoryFileText file;
        EXPECT_TRUE(file.open(history).ok());
        Result<ParsedHistory> parsed = parseHistoryText(file.text(), history, 0);
        EXPECT_TRUE(parsed.ok());
        storeCachedHistory(history, file.text(), *parsed);
        return *parsed;
    }
    // Returns whichever entry the directory lists first, in an unspecified order, so the result is
    // meaningful only while a single cache file exists. An empty folder gives an empty path; a
    // folder that does not exist makes directory_iterator throw.
    fs::path cacheFile() const
    {
        for (const auto& entry : fs::directory_iterator(folder / "cache" / "kestrelon"))
            return entry.path();
        return {};
    }
    static void expectSame(const ParsedHistory& a, const ParsedHistory& b)
    {
        // Equal sizes must be established before memcmp, which would otherwise read past the
        // shorter vector. A failed ASSERT_ leaves only this helper, not the calling test.
        ASSERT_EQ(a.candles.size(), b.candles.size());
        // Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, and so would any padding
        // inside TCandleRec.
        EXPECT_EQ(std::memcmp(a.candles.data(), b.candles.data(), a.candles.size() * sizeof(TCandleRec)), 0);
        EXPECT_EQ(a.fileCandles, b.fileCandles);
        EXPECT_EQ(a.skipped, b.skipped);
        EXPECT_EQ(a.limitAboveCount, b.limitAboveCount);
        EXPECT_EQ(a.ticker, b.ticker);
        EXPECT_EQ(a.periodCode, b.periodCode);
    }

    fs::path folder;
    std::string history;
    std::string savedCache;
    bool hadCache = false;
};

TEST_F(HistoryCacheTest, CachedLoadIsTheTextParseForEveryLimit)
{
    EXPECT_FALSE(loadCachedHistory(history, 0)); // nothing cached yet
    parseAndStore();
    ASSERT_FALSE(cacheFile().empty());
    EXPECT_EQ(cacheFile().parent_path(), folder / "cache" / "kestrelon");
    // The mask drops special bits such as set-uid, leaving the ordinary permissions, which must be
    // exactly 0600.
    EXPECT_EQ(fs::status(cacheFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The text has four candles: 1 and 3 cut it, 4 fits exactly, 9 exceeds it, and 0 and -3 cover
    // the values that are not a positive count. One stored file has to answer for each of them.
    for (long long limit : { 0LL, -3LL, 1LL, 3LL, 4LL, 9LL }) {
        HistoryFileText file;
        ASSERT_TRUE(file.open(history).ok());
        const Result<ParsedHistory> parsed = parseHistoryText(file.text(), history, limit);
        ASSERT_TRUE(parsed.ok());
        const std::optional<ParsedHistory> cached = loadCachedHistory(history, limit);
        ASSERT_TRUE(cached) << limit;
        expectSame(*cached, *parsed);
    }
}

TEST_F(HistoryCacheTest, ChangedSourceIsNotServedFromTheCache)
{
    parseAndStore();
    std::string changed = kText;
    // Counting back from the end: '\n', '\r', '9', '8', '7'. The '7' becomes '8', so 123456789
    // turns into 123456889 and a check of the file size alone would notice nothing.
    changed[changed.size() - 5] = '8'; // same size, another volume on the last line
    write(changed);
    EXPECT_FALSE(loadCachedHistory(history, 0));
    parseAndStore();
    const std::optional<ParsedHistory> cached = loadCachedHistory(history, 0);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->candles.back().volume, 123456889);
}

// Damage of every kind makes the file unusable; it is rewritten by the next text parse.
TEST_F(HistoryCacheTest, DamagedOrForeignCacheFileIsIgnored)
{
    // The damage functions capture nothing, so the lambdas convert to plain function pointers.
    struct Damage {
        const char* name;
        void (*apply)(std::string& bytes);
    };
    const Damage damages[] = {
        { "payload byte", [](std::string& b) { b[b.size() - 20] ^= 0x01; } },
        { "truncated", [](std::string& b) { b.resize(b.size() - 9); } },
        { "longer", [](std::string& b) { b += "x"; } },
        { "magic", [](std::string& b) { b[0] = 'X'; } },
        { "hash", [](std::string& b) { b[b.size() - 1] ^= 0x40; } },
        { "empty", [](std::string& b) { b.clear(); } },
        { "candle count", [](std::string& b) { b[64] ^= 0x02; } },
    };
    for (const Damage& damage : damages) {
        // Each round begins with a freshly stored file, so one kind of damage does not carry over
        // into the next.
        const ParsedHistory parsed = parseAndStore();
        const fs::path file = cacheFile();
        std::string bytes;
        {
            // The inner block closes the input stream before the same file is truncated and
            // written again.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        damage.apply(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(loadCachedHistory(history, 0)) << damage.name;
        // Storing over the damaged file must work too, otherwise one bad file would disable the
        // cache for this history for good.
        parseAndStore();
        const std::optional<ParsedHistory> again = loadCachedHistory(history, 0);
        ASSERT_TRUE(again) << damage.name;
        expectSame(*again, parsed);
    }
}

TEST_F(HistoryCacheTest, CacheFileThatIsASymbolicLinkIsRewrittenInTheFileItNames)
{
    parseAndStore();
    // The cache file moved elsewhere, a symbolic link left in its place; then the source changes.
    const fs::path file = cacheFile();
    fs::create_directories(folder / "elsewhere");
    const fs::path moved = folder / "elsewhere" / "history.khist";
    fs::rename(file, moved);
    fs::create_symlink(moved, file);
    std::string changed = kText;
    changed[changed.size() - 5] = '8';
    write(changed);
    EXPECT_FALSE(loadCachedHistory(history, 0));
    parseAndStore();
    // Replacing the directory entry, for instance by renaming a new file onto it, would turn the
    // link into an ordinary file. The link must survive while its target gets the new content.
    EXPECT_TRUE(fs::is_symlink(file));
    const std::optional<ParsedHistory> cached = loadCachedHistory(history, 0);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->candles.back().volume, 123456889);
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder / "elsewhere"))
        names.push_back(entry.path());
    // The target must be the sole entry, so a temporary file left behind by the rewrite would fail
    // this check.
    EXPECT_EQ(names, std::vector<fs::path> { moved });
}

TEST_F(HistoryCacheTest, AnotherHistoryNeverReadsThisOnesFile)
{
    // A second name of the same file (a hard link): size, times and inode all match.
    const std::string other = (folder / "data" / "EURUSD_60.txt").string();
    fs::create_hard_link(history, other);
    parseAndStore();
    EXPECT_FALSE(loadCachedHistory(other, 0));
    // The first file's cache copied over the second's: the path recorded in it is not the second's.
    const fs::path first = cacheFile();
    HistoryFileText text;
    ASSERT_TRUE(text.open(other).ok());
    storeCachedHistory(other, text.text(), *parseHistoryText(text.text(), other, 0));
    ASSERT_TRUE(loadCachedHistory(other, 0));
    // The other entry belongs to the second name. Overwriting it with the first file's bytes gives
    // a cache file that is intact but records the wrong path.
    for (const auto& entry : fs::directory_iterator(first.parent_path()))
        if (entry.path() != first)
            fs::copy_file(first, entry.path(), fs::copy_options::overwrite_existing);
    EXPECT_FALSE(loadCachedHistory(other, 0));
    EXPECT_TRUE(loadCachedHistory(history, 0));
}

} // namespace
} // namespace kestrelon::core
