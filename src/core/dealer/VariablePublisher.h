#pragma once
// The publisher of the script variables (AddVariablesToScript's values): the one mapping from a
// chart and the desk values to the variables a trading system is given before every run and at
// its compilation. How each variable reaches the script (its name, kind and slot) is the script
// host's table (core/script/HostVariables.h).

#include "core/trading/TradingSystem.h"

#include <vector>

namespace kestrelon::core {

class Chart;
struct DeskState;

// What the publisher does not read from the chart and the desk itself.
struct PublishInputs {
    int minCandle = 1;           // the profile's MinCandle as a number
    int layersCount = 0;         // the chart's LayersCount, within 0..kMaxLayers
    double todayProfit = 0.0;    // Profit(CarryRate, Close, OpenLot) on the current candle
    double positionProfit = 0.0; // Profit(OpenRate, Close, OpenLot) on the current candle
};

// Writes every field of variables from chart, desk and inputs (the rest keep what they held: the
// read-back values are the system's). The external parameters are handed over as views in
// parameterViews, which variables.parameters then points to.
void publishVariables(ScriptVariables& variables, std::vector<ExternalParameter>& parameterViews, const Chart& chart,
                      const DeskState& desk, const PublishInputs& inputs);

} // namespace kestrelon::core
