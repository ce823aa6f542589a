#pragma once
// DispatchScriptCall: what each of the 22 script functions does. The engine calls it with the
// function's slot and its arguments (declared defaults filled in, each converted to its declared
// type); it converts the arguments as the program's operations take them, runs the operation on
// the dealer of the chart whose script is running and hands back the result (Empty for the
// procedures).
//
// The general functions (SimpleRoundTo, Sign, Fibo) need no chart. A chart function called while
// no chart's script runs (an expression evaluated without a chart) ends the script with a
// run-time error. A conversion failure of an argument surfaces as the script's run-time error.

#include "core/script/ScriptApi.h"
#include "engine/host/GlobalScope.h"

#include <optional>
#include <string_view>

namespace kestrelon::core {

class Dealer;

engine::Value dispatchScriptCall(ScriptFunction function, engine::CallContext& call);

// The same by the called name in upper case, as the engine reports it ("SINGLECOURSE_ON"). A name
// that is none of the 22 leaves the result untouched: nullopt.
std::optional<engine::Value> dispatchScriptCall(std::string_view upperName, engine::CallContext& call);

// The same as one direct handler per function (its slot fixed in it), for registerScriptApi.
const ScriptCallTable& scriptCalls();

// The binder of a function's constant calls, or nullptr: Get of a plain field (_Date .. _Volume)
// of one candle reads the candle field directly; Move and PriceChannel compute their window
// without arguments to pass. Each gives the general call's result and, when no chart's script
// runs, its error.
engine::ReaderBinder scriptReaderBinder(ScriptFunction function);

} // namespace kestrelon::core
