// Move from running sums gives moveAverage's result to the bit: on every candle of every history
// of the shared data, and on the awkward cases (jumps, repeats, signs, NaN, another series).

#include "core/history/HistoryFile.h"
#include "core/script/ScriptIndicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace kestrelon::core {
namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every candle in order, as a script calling Move on each candle of a run sees it.
void expectIdenticalRun(const std::vector<TCandleRec>& candles, int window, int param, const std::string& name)
{
    MoveSums sums;
    int differences = 0;
    for (int num = 1; num < static_cast<int>(candles.size()); ++num) {
        const CandleSeriesView view { candles, num };
        const double expected = moveAverage(view, window, param, 0);
        const double got = sums.average(view, window, param, 0);
        if (!sameBits(expected, got) && ++differences <= 3)
            ADD_FAILURE() << name << " Move(" << window << ", " << param << ") at candle " << num << ": " << got
                          << " instead of " << expected;
    }
    EXPECT_EQ(differences, 0) << name;
}

TEST(MoveSumsTest, IdenticalToTheWindowSumOnEverySharedHistory)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRELON_SHARED_DATA)) {
        if (entry.path().extension() != ".txt")
            continue;
        Result<ParsedHistory> parsed = readHistoryFile(entry.path().string(), 0);
        ASSERT_TRUE(parsed.ok()) << entry.path();
        ++files;
        const std::string name = entry.path().filename().string();
        for (int window : { 10, 30 })
            for (int param : { 6, 2 })
                expectIdenticalRun(parsed->candles, window, param, name);
        // Shorter and longer windows and the other fields on the smaller files.
        if (parsed->cnt() < 100000)
            for (int window : { 1, 2, 5, 200 })
                for (int param : { 3, 4, 5, 7 })
                    expectIdenticalRun(parsed->candles, window, param, name);
    }
    EXPECT_GT(files, 10);
}

struct Call {
    int current;
    int window;
    int param;
    int candle;
};

TEST(MoveSumsTest, JumpsRepeatsAndOddValuesGiveTheWindowSum)
{
    std::vector<TCandleRec> candles(1);
    for (int num = 1; num <= 60; ++num) {
        TCandleRec rec;
        rec.close = num % 7 == 0 ? -1.25 * num : 1.1 + 0.00005 * num; // a few negative values
        rec.high = rec.close + 0.0003;
        rec.low = rec.close - 0.0002;
        rec.volume = num;
        candles.push_back(rec);
    }
    candles[41].close = std::numeric_limits<double>::quiet_NaN();
    const Call calls[] = {
        { 5, 3, 6, 0 },  { 6, 3, 6, 0 },   { 6, 3, 6, 0 },   { 7, 3, 6, 0 },   { 8, 3, 6, 0 },   { 20, 3, 6, 0 },
        { 21, 3, 6, 0 }, { 21, 3, 6, 19 }, { 22, 3, 6, 20 }, { 40, 5, 6, 0 },  { 41, 5, 6, 0 },  { 42, 5, 6, 0 },
        { 46, 5, 6, 0 }, { 47, 5, 6, 0 },  { 50, 5, 2, 0 },  { 51, 5, 2, 0 },  { 52, 5, 7, 0 },  { 53, 5, 8, 0 },
        { 53, 0, 6, 0 }, { 2, 5, 6, 0 },   { 60, 60, 6, 0 }, { 60, 61, 6, 0 }, { 30, 4, 6, 99 }, { 31, 4, 6, 0 },
    };
    MoveSums sums;
    for (const Call& c : calls) {
        const CandleSeriesView view { candles, c.current };
        EXPECT_TRUE(sameBits(sums.average(view, c.window, c.param, c.candle), moveAverage(view, c.window, c.param, c.candle)))
            << c.current << " " << c.window << " " << c.param << " " << c.candle;
    }
    // Another series in the same place: the sums notice the newest candle changed.
    const CandleSeriesView before { candles, 30 };
    (void)sums.average(before, 4, 6, 0);
    candles[30].close += 1.0;
    candles[31].close += 1.0;
    const CandleSeriesView after { candles, 31 };
    EXPECT_TRUE(sameBits(sums.average(after, 4, 6, 0), moveAverage(after, 4, 6, 0)));
}

} // namespace
} // namespace kestrelon::core
