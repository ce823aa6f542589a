/*
 * Converts between prices, pips, lots and dollars, and limits the lot an account may trade.
 * pipFactor and usdIsBased hold the pair conventions that the pip and profit calculations build
 * on, while spreads and swaps are looked up through pairRow in the TradingConditions passed in.
 * lotValid derives its ceiling from account and leverage; marginRate goes the other way, from a
 * sum of money to a rate, with the help of addItems and profit. No function keeps state between
 * calls.
 */
#include "core/trading/PriceRules.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/trading/FixedText.h"

#include <cmath>
#include <limits>

namespace kestrelon::core {

namespace {

constexpr std::string_view kYenPair = "USD/JPY";

std::int64_t signOf(std::int64_t value)
{
    return (value > 0) - (value < 0);
}

std::int64_t absLot(std::int64_t lot)
{
    // The most negative 64-bit value has no positive counterpart, so negating it would overflow;
    // the maximum stands in for it, and lotValid can then negate the result without overflow.
    if (lot == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return lot < 0 ? -lot : lot;
}

// a + b, held at the ends of the 64-bit range (lots and limits of absurd accounts).
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Pip distance as a real, rounded half away from zero after taking the product to 8 decimals.
double pipDistance(double rate1, double rate2, std::string_view pair)
{
    const double pips = roundTo8Decimals((rate1 - rate2) * pipFactor(pair));
    return std::trunc(pips >= 0 ? pips + 0.5 : pips - 0.5);
}

} // namespace

int pairRow(std::string_view pair)
{
    for (int row = 0; row < kPairRows; ++row)
        if (kPairRowNames[static_cast<std::size_t>(row)] == pair)
            return row;
    return -1;
}

int pipFactor(std::string_view pair)
{
    return pair == kYenPair ? 100 : 10000;
}

bool usdIsBased(std::string_view pair)
{
    return pair.find("USD/") != std::string_view::npos || pair == "CHF" || pair == "JPY" || pair == "CAD";
}

double addItems(double rate, double items, std::string_view pair)
{
    if (items == 0.0)
        return rate;
    return rate + items / pipFactor(pair);
}

std::int32_t itemsBetween(double rate1, double rate2, bool absItems, std::string_view pair)
{
    double pips = pipDistance(rate1, rate2, pair);
    if (absItems)
        pips = std::fabs(pips);
    constexpr double top = std::numeric_limits<std::int32_t>::max();
    constexpr double bottom = std::numeric_limits<std::int32_t>::min();
    // NaN is unequal to itself and gives 0. This test and the clamps below must precede the cast,
    // since converting NaN or an out-of-range double to an integer is undefined.
    if (!(pips == pips))
        return 0;
    if (pips >= top)
        return std::numeric_limits<std::int32_t>::max();
    if (pips <= bottom)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(pips);
}

double profit(double openRate, double closeRate, std::int64_t lot, std::string_view pair)
{
    double result = (closeRate - openRate) * static_cast<double>(lot);
    // Buying 100000 "USD/JPY" at 150 and closing at 151 earns 100000 yen, which divided by 151 is
    // about 662.25 dollars. A negative lot flips the sign, so a short gains when the rate falls.
    if (usdIsBased(pair))
        result /= closeRate;
    return result;
}

std::int64_t trimLot(std::int64_t lot)
{
    return lot / 1000 * 1000;
}

double spread(double rate, bool convertTo, bool price, std::string_view pair, const TradingConditions& conditions)
{
    // The same side in and out returns the rate untouched, without the rounding to 8 decimals.
    if (convertTo == price)
        return rate;
    const int row = pairRow(pair);
    const double pips = row < 0 ? 0.0 : conditions.pairs[static_cast<std::size_t>(row)].spreadPips;
    const double amount = pips / pipFactor(pair);
    // price bid (true) -> ask: add; ask -> bid: subtract.
    return roundTo8Decimals(price ? rate + amount : rate - amount);
}

double sidePrice(double bid, std::int64_t lot, std::string_view pair, const TradingConditions& conditions)
{
    // A negative lot asks for the bid it already has; a lot of 0 is priced at the ask, like a buy.
    return spread(bid, lot < 0, true, pair, conditions);
}

double swapRate(bool isLong, std::string_view pair, const TradingConditions& conditions)
{
    const int row = pairRow(pair);
    if (row < 0)
        return 0.0;
    const PairTerms& terms = conditions.pairs[static_cast<std::size_t>(row)];
    return isLong ? terms.longSwap : terms.shortSwap;
}

std::string formatRate(std::string_view pair, double rate)
{
    return pair == kYenPair ? fixedText(rate, 2, 4, "0.00##") : fixedText(rate, 4, 6, "0.0000##");
}

std::int64_t lotValid(std::int64_t lot, double account, std::int64_t openLot, const TradingConditions& conditions)
{
    const std::int64_t leverage
        = account > static_cast<double>(conditions.marga2Depo) ? conditions.marga2 : conditions.marga;
    std::int64_t limit = trimLot(roundUpFigure(static_cast<double>(leverage) * account));
    if (conditions.maxLot < limit)
        limit = conditions.maxLot;
    std::int64_t result = 0;
    std::int64_t sign = 1;
    if (lot == kMinimumLotRequest) {
        result = conditions.minLot;
    } else {
        result = absLot(lot);
        sign = signOf(lot);
        // An open position on the same side uses up part of the limit, while an opposite one adds
        // to it, because that much is needed just to close it. With a limit of 500000 and 300000
        // held long, a buy gets at most 200000 and a sell at most 800000.
        if (openLot != 0) {
            if (signOf(openLot) == sign)
                limit = saturatingAdd(limit, -absLot(openLot));
            else
                limit = saturatingAdd(limit, absLot(openLot));
        }
    }
    if (limit < conditions.minLot)
        return 0;
    result = trimLot(result);
    if (result < conditions.minLot)
        result = conditions.minLot;
    if (result > limit)
        result = limit;
    // A lot of 0 has sign 0, so it stays 0 even though the magnitude was raised to minLot.
    return sign * result;
}

double marginRate(double acc, double openRate, std::int64_t lot, std::string_view pair)
{
    if (lot == 0)
        return 0.0;
    const int factor = pipFactor(pair);
    // Money per pip is |lot| / factor in the quote currency: for 100000 "EUR/USD" that is 10
    // dollars, so an acc of 1000 lasts 100 pips and a long from 1.2000 ends at 1.1900.
    const double pips = acc / (static_cast<double>(absLot(lot)) / factor);
    double rate = addItems(openRate, lot > 0 ? -pips : pips, pair);
    if (!usdIsBased(pair))
        return rate;
    double result = rate;
    double step = pair == kYenPair ? 0.01 : 0.0001;
    if (rate < openRate)
        step = -step;
    // Each pass moves one pip away from openRate, so 2000 pips take at most 2001 passes; the cap
    // ends the walk where a pip no longer changes a rate of absurd size.
    for (int pass = 0; pass <= 2001; ++pass) {
        // The dollar value of a pip shifts with the closing rate, hence the walk from the
        // estimate. The result is the last rate tested before the loss reaches acc: 100000
        // "USD/JPY" long from 150 with an acc of 1000 starts at 149.99 and stops at 148.52, since
        // 148.51 would lose about 1003.
        if (profit(openRate, rate, lot, pair) + acc <= 0.0)
            break;
        result = rate;
        rate += step;
        const double distance = std::fabs(pipDistance(rate, openRate, pair));
        // Written as a negation so that a NaN distance ends the walk too.
        if (!(distance <= 2000.0))
            break;
    }
    return result;
}

} // namespace kestrelon::core
