/*
 * Turns the profile's texts into checked numbers, then overwrites a chart's candle prices in place
 * with a seeded random walk. The numbers are converted before the chart is touched, so a bad text
 * stops the run with the old prices intact. The walk draws through the RandomSource interface, and
 * its result depends on the exact order and count of those draws. Adding, dropping or swapping one
 * draw changes the candles that follow for the same seed.
 */
#include "core/history/RandomHistory.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/history/Chart.h"
#include "core/history/Periods.h"
#include "core/settings/HistoryProfile.h"

#include <chrono>
#include <limits>
#include <optional>
#include <string>

namespace kestrelon::core {

namespace {

// Advances x through the reference and returns a scrambled copy, so repeated calls give a
// sequence. The arithmetic relies on unsigned wraparound.
std::uint64_t splitMix64(std::uint64_t& x)
{
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must lie in 1 ... 63, because k = 0 would shift by 64, which is undefined. The callers here
// pass 7 and 45.
std::uint64_t rotateLeft(std::uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

Error invalidParameters(std::string where)
{
    return makeError("random-history.bad-parameters", std::string(kRandomParametersInvalid), std::move(where));
}

// Points per unit of price: 100 for "USD/JPY", 10000 for every other pair (the pip factor).
double pointsPerUnit(std::string_view pair)
{
    return pair == "USD/JPY" ? 100.0 : 10000.0;
}

// Returns a view into one of its arguments and copies nothing, so the chosen text must outlive the
// result.
std::string_view orDefault(const std::string& text, std::string_view fallback)
{
    return text.empty() ? fallback : std::string_view(text);
}

// A whole number >= minimum that fits the dialog's 32-bit integer (its StrToInt), or none.
std::optional<std::int64_t> wholeAtLeast(std::string_view text, std::int64_t minimum)
{
    const auto value = parseInteger(text);
    // The upper bound also keeps the doubling of the volatility in generateRandomPrices far inside
    // 64 bits.
    if (!value || *value < minimum || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

} // namespace

// The seed is a by-value copy that each call advances, so the four words differ and even seed 0
// cannot give the all-zero state, from which the generator would never leave.
RandomGenerator::RandomGenerator(std::uint64_t seed)
{
    for (auto& word : m_state)
        word = splitMix64(seed);
}

std::uint64_t RandomGenerator::next()
{
    // The result is taken from the state before the update. The xor steps below feed each other,
    // so their order is part of the sequence.
    const std::uint64_t result = rotateLeft(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotateLeft(m_state[3], 45);
    return result;
}

std::int64_t RandomGenerator::below(std::int64_t n)
{
    // Drawn before n is tested, so that an empty range uses up a number too and the later draws
    // stay aligned.
    std::uint64_t draw = next();
    if (n <= 0)
        return 0;
    const auto range = static_cast<std::uint64_t>(n);
    // Rejection keeps the draw uniform: values in the last incomplete block are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    // For n = 10 the remainder of UINT64_MAX is 5, so the six highest values are drawn again and
    // the count of accepted values is a multiple of 10. One call can therefore advance the
    // generator more than once.
    while (draw >= limit)
        draw = next();
    return static_cast<std::int64_t>(draw % range);
}

std::uint64_t clockSeed()
{
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

Result<RandomHistoryParameters> randomHistoryParameters(const HistoryProfile& profile, std::string_view period)
{
    // Named strings, because orDefault may return a view into them.
    const std::string volatilityDefault = periodVolatilityDefault(period);
    const std::string gapDefault = periodGapDefault(period);
    RandomHistoryParameters parameters;
    const auto volatility = wholeAtLeast(orDefault(profile.rndVolatile, volatilityDefault), 0);
    if (!volatility)
        return invalidParameters("RndVolatile");
    const auto gap = wholeAtLeast(orDefault(profile.rndGap, gapDefault), 0);
    if (!gap)
        return invalidParameters("RndGap");
    const auto shadowDelim = parseReal(orDefault(profile.rndShadowDelim, "1.3"));
    // Written as a negated comparison so that a NaN is rejected as well.
    if (!shadowDelim || !(*shadowDelim > 0.0))
        return invalidParameters("RndShadowDelim");
    const auto balanceWhite = wholeAtLeast(orDefault(profile.rndBalWhite, "3"), 1);
    if (!balanceWhite)
        return invalidParameters("RndBalWhite");
    const auto balanceBlack = wholeAtLeast(orDefault(profile.rndBalBlack, "2"), 1);
    if (!balanceBlack)
        return invalidParameters("RndBalBlack");
    parameters.volatility = *volatility;
    parameters.gap = *gap;
    parameters.shadowDelim = *shadowDelim;
    parameters.balanceWhite = *balanceWhite;
    parameters.balanceBlack = *balanceBlack;
    return parameters;
}

// Runs in ascending order because each open starts from the previous candle's close, which the
// preceding pass has already replaced. The candle at minCandle is only read, as the anchor.
void generateRandomPrices(Chart& chart, const RandomHistoryParameters& p, RandomSource& random)
{
    const double factor = pointsPerUnit(chart.currency);
    const auto sign = [&random] { return random.below(10) > 4 ? 1.0 : -1.0; };
    const auto points = [factor](double count) { return count / factor; };
    // Prices are kept on the decimal grid (8 places, as the spread conversion does), so that a walk
    // of whole points does not drift by binary noise: with V = 0 the shadows then meet exactly at c.
    const auto onGrid = [](double rate) { return simpleRoundTo(rate, -8); };
    for (int i = chart.minCandle() + 1; i <= chart.cnt(); ++i) {
        TCandleRec& candle = chart.candle(i);
        const std::int64_t r = random.below(10);
        // Three draws in ten halve the range, five keep it and two double it: V = 15 gives 8, 15
        // or 30.
        std::int64_t range = p.volatility;
        if (r <= 2)
            range = roundUp(static_cast<double>(p.volatility) / 2.0);
        else if (r >= 8)
            range = 2 * p.volatility;

        // The sign gets its own statement because C++ does not fix the order in which the operands
        // of one expression are evaluated. With a previous close of 1.2000, a sign of -1 and a
        // draw of 3, the open is 1.1997.
        const double gapSign = sign();
        candle.open = onGrid(chart.candle(i - 1).close + points(gapSign * static_cast<double>(random.below(p.gap))));
        const double bodySign = sign();
        candle.close = onGrid(candle.open + points(bodySign * static_cast<double>(random.below(range))));
        // Negative prices are cut to 0 before the shadows are built, so the centre and the final
        // corrections use the finished body.
        if (candle.open < 0.0)
            candle.open = 0.0;
        if (candle.close < 0.0)
            candle.close = 0.0;

        const bool rising = candle.open < candle.close;
        const double balance = static_cast<double>(rising ? p.balanceWhite : p.balanceBlack);
        // The balance sets how far along the body the shadows start: a rising candle from 1.2000
        // to 1.2030 with a balance of 3 is centred at 1.2010. A balance of 1 puts the centre at
        // the close.
        const double centre = simpleRoundTo(candle.open + (candle.close - candle.open) / balance, -4);
        const std::int64_t shadow = roundUp(static_cast<double>(range) / p.shadowDelim);
        candle.high = onGrid(centre + points(static_cast<double>(random.below(shadow))));
        candle.low = onGrid(centre - points(static_cast<double>(random.below(shadow))));

        // A short shadow drawn from the centre can end inside the body, so high and low are
        // widened to enclose it.
        const double top = rising ? candle.close : candle.open;
        const double bottom = rising ? candle.open : candle.close;
        if (candle.high < top)
            candle.high = top;
        if (candle.low > bottom)
            candle.low = bottom;
    }
}

Result<void> generateRandomHistory(Chart& chart, std::uint64_t seed, const RandomHistoryActions& actions)
{
    const auto parameters = randomHistoryParameters(chart.profile, chart.period);
    if (!parameters)
        return parameters.error();
    if (actions.goToFirst)
        actions.goToFirst();
    // A fresh generator per call: the same seed, parameters and starting close repeat the same
    // walk.
    RandomGenerator random(seed);
    generateRandomPrices(chart, parameters.value(), random);
    if (actions.positionChart)
        actions.positionChart();
    if (chart.profile.loopAfterHistoryGenerated && actions.loop)
        actions.loop();
    return {};
}

} // namespace kestrelon::core
