#pragma once
// The publisher of the script variables (AddVariablesToScript's values): the one mapping from a
// chart and the desk values to the variables a trading system is given before every run and at
// its compilation. How each variable reaches the script (its name, kind and slot) is the script
// host's table (core/script/HostVariables.h).

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/DeskState.h"
#include "core/trading/TradingSystem.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrelon::core {

// What the publisher does not read from the chart and the desk itself.
struct PublishInputs {
    int minCandle = 1;           // the profile's MinCandle as a number
    int layersCount = 0;         // the chart's LayersCount, within 0..kMaxLayers
    double todayProfit = 0.0;    // Profit(CarryRate, Close, OpenLot) on the current candle
    double positionProfit = 0.0; // Profit(OpenRate, Close, OpenLot) on the current candle
};

// A lot setting within the script's integer range.
inline std::int32_t publishedLot(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Writes every field of variables from chart, desk and inputs (the rest keep what they held: the
// read-back values are the system's). The external parameters are handed over as views in
// parameterViews, which variables.parameters then points to. Inline: it runs on every candle.
inline void publishVariables(ScriptVariables& variables, std::vector<ExternalParameter>& parameterViews,
                             const Chart& chart, const DeskState& desk, const PublishInputs& inputs)
{
    const TradingState& trading = chart.trading;
    const PositionState& position = trading.position;
    const AccountState& account = trading.account;
    const TradeStatistics& statistics = trading.statistics;
    variables.singleCourse = desk.singleCourse;
    variables.startAccount = startDepositValue(desk);
    variables.lotParam = desk.lotParam;
    variables.minLot = publishedLot(desk.conditions.minLot);
    variables.maxLot = publishedLot(desk.conditions.maxLot);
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
    const std::size_t parameterCount = std::min(trading.parameterNames.size(), trading.parameterValues.size());
    parameterViews.resize(parameterCount);
    for (std::size_t i = 0; i < parameterCount; ++i)
        parameterViews[i] = ExternalParameter { trading.parameterNames[i], trading.parameterValues[i] };
    variables.parameters = parameterViews;
}

} // namespace kestrelon::core
