/*
 * Copies the state of one chart and the desk into the variables a script reads. Lot limits are
 * narrowed to 32 bits on the way, and the position fields depend on whether a position is open.
 * The layer count, the first candle and the two open-position profits come ready-made in the
 * inputs, so nothing is computed from candles here. External parameters are paired by index into a
 * vector the caller owns, and the variables are pointed at it last.
 */
#include "core/dealer/VariablePublisher.h"

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/DeskState.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

// Saturates instead of wrapping: a limit of 3000000000 becomes 2147483647, not a negative number.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void publishVariables(ScriptVariables& variables, std::vector<ExternalParameter>& parameterViews, const Chart& chart,
                      const DeskState& desk, const PublishInputs& inputs)
{
    const TradingState& trading = chart.trading;
    const PositionState& position = trading.position;
    const AccountState& account = trading.account;
    const TradeStatistics& statistics = trading.statistics;
    variables.singleCourse = desk.singleCourse;
    variables.startAccount = startDepositValue(desk);
    variables.lotParam = desk.lotParam;
    variables.minLot = clampToInt32(desk.conditions.minLot);
    variables.maxLot = clampToInt32(desk.conditions.maxLot);
    variables.currency = chart.currency;
    variables.period = chart.period;
    variables.minCandle = inputs.minCandle;
    variables.cnt = chart.cnt();
    variables.prevState = desk.prevState;
    variables.prevItems = desk.prevItems;
    variables.prevProfit = desk.prevProfit;
    variables.openLot = position.openLot;
    if (position.isOpen()) {
        variables.openDate = position.openDate;
        variables.carryDate = position.carryDate;
        variables.openTime = position.openTime;
        variables.carryTime = position.carryTime;
        variables.openRate = position.openRate;
        variables.carryRate = position.carryRate;
        variables.todayProfit = inputs.todayProfit;
        variables.posProfit = inputs.positionProfit;
    } else {
        // Without a position these are zeroed explicitly, so values of the last closed position do
        // not linger in variables. The two profits from inputs are ignored in this case.
        variables.openDate = variables.carryDate = variables.openTime = variables.carryTime = 0.0;
        variables.openRate = variables.carryRate = variables.todayProfit = variables.posProfit = 0.0;
    }
    variables.num = chart.num;
    variables.account = account.account;
    variables.removal = account.removal;
    variables.payment = account.payment;
    variables.pipsProfit = statistics.pipsProfit;
    variables.usdProfit = statistics.usdProfit;
    variables.percProfit = statistics.percProfit;
    variables.pipsMIDD = statistics.pipsMIDD;
    variables.usdMIDD = statistics.usdMIDD;
    variables.percMIDD = statistics.percMIDD;
    variables.pf = statistics.pf;
    variables.dpf = statistics.dpf;
    variables.fv = statistics.fv;
    variables.layersCount = inputs.layersCount;
    // The shorter list decides: three names with two values give two parameters, and neither list
    // is read past its end.
    const std::size_t parameterCount = std::min(trading.parameterNames.size(), trading.parameterValues.size());
    parameterViews.resize(parameterCount);
    for (std::size_t i = 0; i < parameterCount; ++i)
        parameterViews[i] = ExternalParameter { trading.parameterNames[i], trading.parameterValues[i] };
    // Done after the resize, which may move the elements. parameterViews must stay alive and
    // unresized while the variables are in use.
    variables.parameters = parameterViews;
}

} // namespace kestrelon::core
