/*
 * Copies the program settings into the plain numbers that the trading rules read. The result is a
 * snapshot: settings changed later have no effect on it until it is built again.
 */
#include "core/trading/TradingConditions.h"

#include "core/settings/ProgramSettings.h"

namespace kestrelon::core {

TradingConditions tradingConditionsFrom(const ProgramSettings& settings)
{
    TradingConditions conditions;
    conditions.minLot = settings.minLotValue();
    conditions.maxLot = settings.maxLotValue();
    conditions.marga = settings.margaValue();
    conditions.marga2Depo = settings.marga2DepoValue();
    conditions.marga2 = settings.marga2Value();
    conditions.swapToLog = settings.swapToLog;
    conditions.oppositeCandlePath = settings.oppositeCandlePath;
    // The same row selects the name and the slot in pairs, which is what lets pairRow find a
    // pair's terms later.
    for (int row = 0; row < kPairRows; ++row) {
        const std::string_view pair = kPairRowNames[static_cast<std::size_t>(row)];
        PairTerms& terms = conditions.pairs[static_cast<std::size_t>(row)];
        terms.longSwap = settings.swapLong(pair);
        terms.shortSwap = settings.swapShort(pair);
        terms.spreadPips = settings.spreadPips(pair);
    }
    return conditions;
}

} // namespace kestrelon::core
