#pragma once
// The random history generator: replaces the prices of a chart's candles after MinCandle by a
// random walk, to test a trading system on prices without real structure. Dates, times, volumes
// and candle colours are kept, and so are the prices of MinCandle and every candle before it. The
// generated prices live in memory only; reloading the history brings the real prices back.
//
// Parameters (profile texts): V "RndVolatile" (typical body size in points), G "RndGap" (largest
// gap between a close and the next open), D "RndShadowDelim" (body-to-shadow ratio), BW
// "RndBalWhite" and BB "RndBalBlack" (shadow balance of rising and of falling candles). An empty V
// or G takes the period's default, an empty D, BW or BB "1.3", "3" and "2". A text that does not
// convert (V, G, BW and BB convert to a 32-bit integer, as the dialog's boxes do), a negative
// value, and a D, BW or BB of 0 (which cannot divide) are all rejected with
// "Параметры заданы некорректно..." before anything changes.
//
// Per candle i = MinCandle + 1 ... Cnt the draws come in exactly this order: r = Random(10) for the
// body range, the sign and the size of the gap, the sign and the size of the body, the size of the
// upper shadow, the size of the lower shadow. Random(n) is uniform in 0 ... n - 1 (0 for n = 0,
// which still consumes a draw); a sign is +1 when Random(10) > 4, else -1. A point is 1 / PipFactor.
//
// The generator is deterministic for a given seed: the core never reads the clock. Callers that
// want a fresh walk pass clockSeed().

#include "core/common/Result.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kestrelon::core {

class Chart;
struct HistoryProfile;

inline constexpr std::string_view kRandomParametersInvalid = "Параметры заданы некорректно...";

// Random(n) as the generator draws it: a whole number from 0 to n - 1, 0 when n <= 0.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::int64_t below(std::int64_t n) = 0;
};

// A small seedable uniform generator (xoshiro256**), the same sequence on every platform.
class RandomGenerator final : public RandomSource {
public:
    explicit RandomGenerator(std::uint64_t seed);
    // Always advances the generator, also for n <= 0.
    std::int64_t below(std::int64_t n) override;

private:
    std::uint64_t next();
    std::uint64_t m_state[4] {};
};

// A seed from the wall clock, for the program's "seed from the clock".
std::uint64_t clockSeed();

struct RandomHistoryParameters {
    std::int64_t volatility = 0;   // V
    std::int64_t gap = 0;          // G
    double shadowDelim = 1.3;      // D
    std::int64_t balanceWhite = 3; // BW
    std::int64_t balanceBlack = 2; // BB
};

// Step 1: the five texts of the profile; period gives the defaults of an empty V and G.
Result<RandomHistoryParameters> randomHistoryParameters(const HistoryProfile& profile, std::string_view period);

// Step 4: the walk over candles MinCandle + 1 ... Cnt. Nothing happens with Cnt <= MinCandle.
void generateRandomPrices(Chart& chart, const RandomHistoryParameters& parameters, RandomSource& random);

// What the generator asks of the run driver and the chart view; empty functions are skipped.
struct RandomHistoryActions {
    std::function<void()> goToFirst;     // acFirst: log and results cleared, MinCandle processed
    std::function<void()> positionChart; // PositionChart(false, false)
    std::function<void()> loop;          // acLoop
};

// The button "Сгенерировать случайную историю" on the chart that owns the profile: convert the
// parameters (an error leaves the chart untouched and nothing runs), go to the first candle,
// generate, position the chart, and start the loop when LoopAfterHistoryGenerated is on.
Result<void> generateRandomHistory(Chart& chart, std::uint64_t seed, const RandomHistoryActions& actions);

} // namespace kestrelon::core
