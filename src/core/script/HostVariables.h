#pragma once
// The host variables: the one table of the 39 variables the program writes into a trading
// system's script before every run, in the order it writes them - name as scripts spell it,
// script type, meaning (for the interface description), whether it is read back after the run,
// and how its value is taken from the published ScriptVariables. The script host binds them to
// engine slots in this order; the interface description lists them from here.

#include "core/trading/TradingSystem.h"
#include "engine/vm/Value.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrelon::core {

// The slots, in publication order (a namespace of their own: the names are the scripts').
namespace hostslot {
enum HostVariable : std::size_t {
    Terminate,
    SingleCourse,
    StartAccount,
    LotParam,
    MinLot,
    MaxLot,
    Currency,
    Period,
    MinCandle,
    Cnt,
    PrevState,
    PrevItems,
    PrevProfit,
    OpenLot,
    OpenDate,
    CarryDate,
    OpenTime,
    CarryTime,
    OpenRate,
    CarryRate,
    TodayProfit,
    PosProfit,
    Num,
    Account,
    Removal,
    Payment,
    PipsProfit,
    USDProfit,
    PercProfit,
    PipsMIDD,
    USDMIDD,
    PercMIDD,
    PF,
    DPF,
    FV,
    SetLot,
    Layers,
    LayersCount,
    CandleColor,
    VarCount
};
} // namespace hostslot

using hostslot::VarCount;

// The four text variables, in the order of hostText's index.
inline constexpr std::size_t kHostTextCount = 4;

struct HostVariableDef {
    std::string_view name;
    std::string_view type;    // as the interface description names it
    std::string_view meaning; // Russian, for the interface description
    bool readBack = false;
    // A scalar's value from the published variables (null for the texts and Layers).
    engine::Value (*value)(const ScriptVariables&) = nullptr;
    // The text variables: index into hostTexts (-1 for the others).
    int text = -1;
};

const std::array<HostVariableDef, VarCount>& hostVariables();

// The texts of the published variables, in the order of HostVariableDef::text.
inline std::array<std::string_view, kHostTextCount> hostTexts(const ScriptVariables& variables)
{
    return { variables.lotParam, variables.currency, variables.period, variables.prevState };
}

} // namespace kestrelon::core
