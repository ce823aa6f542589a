#pragma once
// The names the program gives trading-system scripts: 39 constants and 22 functions, added once
// to the engine's global scope, in this order, when the program starts (registerScriptApi).
// This is the one place where the script-visible names, declaration texts and categories live.
//
// Every function is bound to its own slot (ScriptFunction) when it is added, so a call from a
// compiled script reaches its implementation without comparing names. What a call does is the
// business of the script host (ScriptHost.h), which routes it to the chart whose script is
// running. Adding the API twice to one scope changes nothing (the first definitions win).

#include "engine/host/GlobalScope.h"
#include "engine/vm/Value.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace kestrelon::core {

// The 22 functions, in the order in which they are added.
enum class ScriptFunction : unsigned char {
    SimpleRoundTo,
    Sign,
    AddItems,
    USDIsBased,
    Profit,
    Get,
    SetOrder,
    GetOrder,
    DeleteOrders,
    ItemsBetween,
    AddToLog,
    LotValid,
    TrimLot,
    Spread,
    GetPeriodCandle,
    ChangeAccount,
    GetMarginRate,
    SingleCourse_ON,
    CrossMA,
    Move,
    PriceChannel,
    Fibo,
};
inline constexpr std::size_t kScriptFunctionCount = 22;

struct ScriptConstantDef {
    std::string_view name;
    std::string_view typeName; // "integer", "string" or "boolean"
    int integer = 0;           // for integer constants
    std::string_view text;     // for string constants
    bool boolean = false;      // for boolean constants
    engine::Value value() const;
};

struct ScriptFunctionDef {
    ScriptFunction id;
    std::string_view name;
    std::string_view declaration;
    std::string_view category;
    // The description shown in the editor's tree is the bare function name.
    std::string_view description() const { return name; }
};

std::span<const ScriptConstantDef> scriptConstants(); // 39, in order
std::span<const ScriptFunctionDef> scriptFunctions(); // 22, in order
const ScriptFunctionDef& scriptFunction(ScriptFunction id);

// The slot of a function from the upper-case form of its declared name ("SINGLECOURSE_ON"), as the
// engine reports the called name; nullopt for a name that is none of the 22.
std::optional<ScriptFunction> scriptFunctionFromUpperName(std::string_view upperName);

// What each bound function runs, by slot: the engine's direct handler (arguments converted to the
// declared types, defaults filled in). The returned value goes into the result; procedures return
// Empty.
using ScriptCallTable = std::array<engine::DirectHostFunction, kScriptFunctionCount>;

// Adds the constants, then the functions, each bound to its handler in calls. Returns false when
// a declaration was refused by the engine (a programming error; nothing else is undone).
bool registerScriptApi(engine::GlobalScope& scope, const ScriptCallTable& calls);

} // namespace kestrelon::core
