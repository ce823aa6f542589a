/*
 * Binds each INI key of the program settings and of the history profile to the member that holds
 * its value, as two constant tables of key and accessor function. readFields and writeFields walk
 * a table from first to last and call each accessor on the settings object, so one entry serves
 * both directions. The reference type an accessor returns selects the variant alternative, and
 * with it whether the value is handled as a bool, an integer or a text. On reading, an absent key
 * leaves the member as it was, so the object must hold its defaults before the table is applied.
 */
#include "core/settings/SettingsKeys.h"

#include "core/settings/HistoryProfile.h"
#include "core/settings/ProgramSettings.h"

#include <array>

namespace kestrelon::core {

namespace {

using ProgramField = SettingField<ProgramSettings>;
using ProfileField = SettingField<HistoryProfile>;

// clang-format off
const std::array kProgramSettingFields {
    ProgramField { "AutoRunIDLoader", +[](ProgramSettings& o) -> bool& { return o.autoRunIdLoader; } },
    ProgramField { "SwapToLog", +[](ProgramSettings& o) -> bool& { return o.swapToLog; } },
    ProgramField { "CreateBackup", +[](ProgramSettings& o) -> bool& { return o.createBackup; } },
    ProgramField { "ScriptsPath", +[](ProgramSettings& o) -> std::string& { return o.scriptsPath; } },
    ProgramField { "InfoBkColor", +[](ProgramSettings& o) -> std::int64_t& { return o.infoBkColor; } },
    ProgramField { "StuckSize", +[](ProgramSettings& o) -> std::string& { return o.stuckSize; } },
    ProgramField { "VisualLoop", +[](ProgramSettings& o) -> std::string& { return o.visualLoop; } },
    ProgramField { "MinLot", +[](ProgramSettings& o) -> std::string& { return o.minLot; } },
    ProgramField { "MaxLot", +[](ProgramSettings& o) -> std::string& { return o.maxLot; } },
    ProgramField { "Marga", +[](ProgramSettings& o) -> std::string& { return o.marga; } },
    ProgramField { "Marga2Depo", +[](ProgramSettings& o) -> std::string& { return o.marga2Depo; } },
    ProgramField { "Marga2", +[](ProgramSettings& o) -> std::string& { return o.marga2; } },
    ProgramField { "USD/CHF_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[0].swapLong; } },
    ProgramField { "EUR/USD_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[1].swapLong; } },
    ProgramField { "GBP/USD_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[2].swapLong; } },
    ProgramField { "USD/JPY_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[3].swapLong; } },
    ProgramField { "USD/CAD_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[4].swapLong; } },
    ProgramField { "NZD/USD_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[5].swapLong; } },
    ProgramField { "AUD/USD_Long", +[](ProgramSettings& o) -> std::string& { return o.swaps[6].swapLong; } },
    ProgramField { "USD/CHF_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[0].swapShort; } },
    ProgramField { "EUR/USD_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[1].swapShort; } },
    ProgramField { "GBP/USD_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[2].swapShort; } },
    ProgramField { "USD/JPY_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[3].swapShort; } },
    ProgramField { "USD/CAD_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[4].swapShort; } },
    ProgramField { "NZD/USD_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[5].swapShort; } },
    ProgramField { "AUD/USD_Short", +[](ProgramSettings& o) -> std::string& { return o.swaps[6].swapShort; } },
    ProgramField { "USD/CHF_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[0].spread; } },
    ProgramField { "EUR/USD_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[1].spread; } },
    ProgramField { "GBP/USD_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[2].spread; } },
    ProgramField { "USD/JPY_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[3].spread; } },
    ProgramField { "USD/CAD_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[4].spread; } },
    ProgramField { "NZD/USD_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[5].spread; } },
    ProgramField { "AUD/USD_Spread", +[](ProgramSettings& o) -> std::string& { return o.swaps[6].spread; } },
    ProgramField { "OppositeCandlePath", +[](ProgramSettings& o) -> bool& { return o.oppositeCandlePath; } },
    ProgramField { "ScriptMemoryMB", +[](ProgramSettings& o) -> std::int64_t& { return o.scriptMemoryMB; } },
};

// The lambda's declared return type must match the member exactly: a reference to std::int64_t
// cannot bind to a std::string, so a changed member type stops the build here. The unary plus
// turns each lambda into a plain function pointer, which is what the variant stores. Names do not
// reveal the kind: ShowPosResult and ShowFPType are integers while ShowOrders is a bool, and
// widths such as CandleWidth are texts while colours are integers. Nothing checks that a key
// belongs to its member, so a copied row whose member was left unchanged compiles and ties two
// keys to one value.
const std::array kHistoryProfileFields {
    ProfileField { "ShowCandles", +[](HistoryProfile& o) -> bool& { return o.showCandles; } },
    ProfileField { "CandleWidth", +[](HistoryProfile& o) -> std::string& { return o.candleWidth; } },
    ProfileField { "WhiteColor", +[](HistoryProfile& o) -> std::int64_t& { return o.whiteColor; } },
    ProfileField { "BlackColor", +[](HistoryProfile& o) -> std::int64_t& { return o.blackColor; } },
    ProfileField { "BGCandleWidth", +[](HistoryProfile& o) -> std::string& { return o.bgCandleWidth; } },
    ProfileField { "BGWhiteColor", +[](HistoryProfile& o) -> std::int64_t& { return o.bgWhiteColor; } },
    ProfileField { "BGBlackColor", +[](HistoryProfile& o) -> std::int64_t& { return o.bgBlackColor; } },
    ProfileField { "ShowOrders", +[](HistoryProfile& o) -> bool& { return o.showOrders; } },
    ProfileField { "OrderWidth", +[](HistoryProfile& o) -> std::string& { return o.orderWidth; } },
    ProfileField { "ExOrderColor", +[](HistoryProfile& o) -> std::int64_t& { return o.exOrderColor; } },
    ProfileField { "OrderColor", +[](HistoryProfile& o) -> std::int64_t& { return o.orderColor; } },
    ProfileField { "ShowOrdersSign", +[](HistoryProfile& o) -> bool& { return o.showOrdersSign; } },
    ProfileField { "ShowPositions", +[](HistoryProfile& o) -> bool& { return o.showPositions; } },
    ProfileField { "ProfitColor", +[](HistoryProfile& o) -> std::int64_t& { return o.profitColor; } },
    ProfileField { "ProfitWidth", +[](HistoryProfile& o) -> std::string& { return o.profitWidth; } },
    ProfileField { "LossColor", +[](HistoryProfile& o) -> std::int64_t& { return o.lossColor; } },
    ProfileField { "LossWidth", +[](HistoryProfile& o) -> std::string& { return o.lossWidth; } },
    ProfileField { "ParitetColor", +[](HistoryProfile& o) -> std::int64_t& { return o.paritetColor; } },
    ProfileField { "ParitetWidth", +[](HistoryProfile& o) -> std::string& { return o.paritetWidth; } },
    ProfileField { "ShowPosResult", +[](HistoryProfile& o) -> std::int64_t& { return o.showPosResult; } },
    ProfileField { "RndVolatile", +[](HistoryProfile& o) -> std::string& { return o.rndVolatile; } },
    ProfileField { "RndGap", +[](HistoryProfile& o) -> std::string& { return o.rndGap; } },
    ProfileField { "RndShadowDelim", +[](HistoryProfile& o) -> std::string& { return o.rndShadowDelim; } },
    ProfileField { "RndBalWhite", +[](HistoryProfile& o) -> std::string& { return o.rndBalWhite; } },
    ProfileField { "RndBalBlack", +[](HistoryProfile& o) -> std::string& { return o.rndBalBlack; } },
    ProfileField { "LoopAfterHistoryGenerated", +[](HistoryProfile& o) -> bool& { return o.loopAfterHistoryGenerated; } },
    ProfileField { "PanelVisible", +[](HistoryProfile& o) -> bool& { return o.panelVisible; } },
    ProfileField { "LoopFromFirst", +[](HistoryProfile& o) -> bool& { return o.loopFromFirst; } },
    ProfileField { "LoopAfterHistoryLoaded", +[](HistoryProfile& o) -> bool& { return o.loopAfterHistoryLoaded; } },
    ProfileField { "AutoUpdateSeconds", +[](HistoryProfile& o) -> std::string& { return o.autoUpdateSeconds; } },
    ProfileField { "DebugWidth", +[](HistoryProfile& o) -> std::string& { return o.debugWidth; } },
    ProfileField { "DebugScale", +[](HistoryProfile& o) -> std::string& { return o.debugScale; } },
    ProfileField { "ShowGistBargains", +[](HistoryProfile& o) -> bool& { return o.showGistBargains; } },
    ProfileField { "ShowGistAccount", +[](HistoryProfile& o) -> bool& { return o.showGistAccount; } },
    ProfileField { "ShowMaxAccountValue", +[](HistoryProfile& o) -> bool& { return o.showMaxAccountValue; } },
    ProfileField { "ShowAccount", +[](HistoryProfile& o) -> bool& { return o.showAccount; } },
    ProfileField { "GistBargains_color", +[](HistoryProfile& o) -> std::int64_t& { return o.gistBargainsColor; } },
    ProfileField { "MaxAccountValue_color", +[](HistoryProfile& o) -> std::int64_t& { return o.maxAccountValueColor; } },
    ProfileField { "Account_color", +[](HistoryProfile& o) -> std::int64_t& { return o.accountColor; } },
    ProfileField { "GistAccount_positive_color", +[](HistoryProfile& o) -> std::int64_t& { return o.gistAccountPositiveColor; } },
    ProfileField { "GistAccount_negative_color", +[](HistoryProfile& o) -> std::int64_t& { return o.gistAccountNegativeColor; } },
    ProfileField { "ShowFPType", +[](HistoryProfile& o) -> std::int64_t& { return o.showFpType; } },
    ProfileField { "ShowFPCount", +[](HistoryProfile& o) -> std::string& { return o.showFpCount; } },
    ProfileField { "ShowFPColor", +[](HistoryProfile& o) -> std::int64_t& { return o.showFpColor; } },
    ProfileField { "MinCandle", +[](HistoryProfile& o) -> std::string& { return o.minCandle; } },
    ProfileField { "LastCandle", +[](HistoryProfile& o) -> std::string& { return o.lastCandle; } },
};
// clang-format on

} // namespace

// The swap and spread rows depend on kSwapPairs: the index in each accessor must be the pair's
// position there. USD/JPY is item 3 of that list, so USD/JPY_Long, USD/JPY_Short and
// USD/JPY_Spread all reach swaps[3]; reordering the list alone would give the values to other
// pairs. OppositeCandlePath and ScriptMemoryMB follow the swap table, at the end of the order. A
// renamed key is absent from existing files, so the value stored under the old name is no longer
// read and the default stays in force.
std::span<const SettingField<ProgramSettings>> programSettingFields()
{
    // The span refers to the array at namespace scope without copying it, so it stays valid for as
    // long as the program runs and its entries cannot be changed through it. The array's length is
    // deduced from its rows, so a new setting needs a member and a row here but no count to
    // adjust.
    return kProgramSettingFields;
}

// The same accessors serve any HistoryProfile object, as they take the owner as an argument and
// keep no state. A member added to the profile without a row in the table still compiles, but is
// neither read nor written through it. The keys carry no section name; the caller passes the
// section to readFields or writeFields together with this span.
std::span<const SettingField<HistoryProfile>> historyProfileFields()
{
    // Like the program table, this is a view of a constant array and not a copy, so callers may
    // keep the span but must not expect to add rows.
    return kHistoryProfileFields;
}

} // namespace kestrelon::core
