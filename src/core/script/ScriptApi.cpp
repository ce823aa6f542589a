/*
 * Keeps the script-visible names in two compile-time tables and copies them into an engine scope.
 * registerScriptApi walks the constants and then the functions, pairing each function row with the
 * handler found at its slot in the caller's table. The slot number ties everything together: it is
 * the enumerator's value, the row index in kFunctions and the index into the ScriptCallTable.
 * Lookups by slot index the table directly, while lookups by upper-case name scan it. The tables
 * are immutable, so the accessors can be called at any time, before or after registration.
 */
#include "core/script/ScriptApi.h"

namespace kestrelon::core {

namespace {

// The type name decides which of the last three columns value() reads; the others are fillers.
// Numbers repeat on purpose across groups: 1 is _Date, _Small, _White, _Top, oDate and lrRate, so
// a code has meaning only for the parameter it is passed to. Codes 1 to 7 (_Date to _Volume) also
// index kPlainFields in ScriptCalls.cpp, so renumbering them here requires the same change there.
// The array size must follow the row count: with too few rows the rest would silently become
// nameless entries.
constexpr std::array<ScriptConstantDef, 39> kConstants { {
    { "_Date", "integer", 1, {}, false },
    { "_Time", "integer", 2, {}, false },
    { "_Open", "integer", 3, {}, false },
    { "_High", "integer", 4, {}, false },
    { "_Low", "integer", 5, {}, false },
    { "_Close", "integer", 6, {}, false },
    { "_Volume", "integer", 7, {}, false },
    { "_Code", "integer", 8, {}, false },
    { "_Type", "integer", 9, {}, false },
    { "_Body", "integer", 10, {}, false },
    { "_ShadowUp", "integer", 11, {}, false },
    { "_ShadowDown", "integer", 12, {}, false },
    { "_Signal", "integer", 13, {}, false },
    { "_Level", "integer", 16, {}, false }, // 16, not 14: the candle parameter code of the level
    { "_Absent", "integer", 0, {}, false },
    { "_Small", "integer", 1, {}, false },
    { "_Average", "integer", 2, {}, false },
    { "_Large", "integer", 3, {}, false },
    { "_Black", "integer", 0, {}, false },
    { "_White", "integer", 1, {}, false },
    { "_Bottom", "integer", 0, {}, false },
    { "_Top", "integer", 1, {}, false },
    { "oState", "integer", 0, {}, false },
    { "oDate", "integer", 1, {}, false },
    { "oTime", "integer", 2, {}, false },
    { "oCurrency", "integer", 3, {}, false },
    { "oLot", "integer", 4, {}, false },
    { "oRate", "integer", 5, {}, false },
    { "osActive", "string", 0, "Активный", false },
    { "osWaiting", "string", 0, "Ожидание", false },
    { "osExecuted", "string", 0, "Исполнен", false },
    { "osCanceled", "string", 0, "Отменен", false },
    { "BID", "boolean", 0, {}, true },
    { "ASK", "boolean", 0, {}, false },
    { "lrRate", "integer", 1, {}, false },
    { "lrWidth", "integer", 2, {}, false },
    { "lrColor", "integer", 3, {}, false },
    { "lrLineType", "integer", 4, {}, false },
    { "lrDrawType", "integer", 5, {}, false },
} };

// Rows must stay in enumerator order, because scriptFunction() uses the id as an index: Get has
// value 5 and is the sixth row. The parameter order in a declaration is a contract with
// ScriptCalls.cpp, which reads arguments by position; Get's Range, for instance, is argument 4
// there. The name column must match the name inside the declaration, since registration looks the
// function up by it.
constexpr std::array<ScriptFunctionDef, kScriptFunctionCount> kFunctions { {
    { ScriptFunction::SimpleRoundTo, "SimpleRoundTo",
      "function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double", "Additional" },
    { ScriptFunction::Sign, "Sign", "function Sign(AValue: real): integer", "Additional" },
    { ScriptFunction::AddItems, "AddItems", "function AddItems(Rate: real; Items: integer = 0): real", "Special" },
    { ScriptFunction::USDIsBased, "USDIsBased", "function USDIsBased(Currency: string): boolean", "Special" },
    { ScriptFunction::Profit, "Profit",
      "function Profit(OpenRate, CloseRate: real; Lot: integer = 10000; Currency: string = ''): real", "Special" },
    { ScriptFunction::Get, "Get",
      "function Get(Param: integer = 6; CandlesCnt: integer = 1; Candle: integer = 0; Param0: real = 0; "
      "Range: integer = 5; Absent1: real = -1; Small1: integer = -1; Average1: integer = -1; "
      "CandlesP1: integer = -1; Mode1: integer = -1): real",
      "Special" },
    { ScriptFunction::SetOrder, "SetOrder",
      "function SetOrder(OrdRate: real = 0; OrdLot: integer = 10000; Items: integer = 0; OrderType: string = ''; "
      "ID: integer = 0): boolean",
      "Special" },
    { ScriptFunction::GetOrder, "GetOrder", "function GetOrder(Param: integer = 5; ID: integer = 1): variant", "Special" },
    { ScriptFunction::DeleteOrders, "DeleteOrders", "function DeleteOrders(ID: integer = 0): boolean", "Special" },
    { ScriptFunction::ItemsBetween, "ItemsBetween",
      "function ItemsBetween(Rate1: real; Rate2: real = 0; AbsItems: boolean = False): integer", "Special" },
    { ScriptFunction::AddToLog, "AddToLog", "procedure AddToLog(str: string)", "Special" },
    { ScriptFunction::LotValid, "LotValid", "function LotValid(Lot: integer = 255): integer", "Special" },
    { ScriptFunction::TrimLot, "TrimLot", "function TrimLot(Lot: integer): integer", "Special" },
    { ScriptFunction::Spread, "Spread",
      "function Spread(Rate: real; ConvertTo: boolean = False; Price: boolean = True): real", "Special" },
    { ScriptFunction::GetPeriodCandle, "GetPeriodCandle",
      "function GetPeriodCandle(Num1: integer; ResultPeriod: string; Param: byte = 0): real", "Special" },
    { ScriptFunction::ChangeAccount, "ChangeAccount", "procedure ChangeAccount(Value: real = 0)", "Special" },
    { ScriptFunction::GetMarginRate, "GetMarginRate",
      "function GetMarginRate(Acc: real; OpenRate: real; Lot: integer = 10000): real", "Special" },
    { ScriptFunction::SingleCourse_ON, "SingleCourse_ON", "procedure SingleCourse_ON(Note: string)", "Special" },
    { ScriptFunction::CrossMA, "CrossMA",
      "function CrossMA(Period1, Period2: integer; ItemsBefore: integer = 0; ItemsAfter: integer = 2; "
      "Candle: integer = 0): integer",
      "Special" },
    { ScriptFunction::Move, "Move",
      "function Move(Candles: integer = 10; Param: integer = 6; Candle: integer = 0): real", "Indicators" },
    { ScriptFunction::PriceChannel, "PriceChannel",
      "function PriceChannel(Candles: integer = 10; Param: integer = 5; Candle: integer = 0): real", "Indicators" },
    { ScriptFunction::Fibo, "Fibo", "function Fibo(BeginRate, EndRate: real; Level: real = 0.3820): real", "Indicators" },
} };

// Folds only the table's name, and only its ASCII letters, so the result does not depend on the
// locale. The caller's text is taken as it is: "GET" matches "Get", but "get" does not.
bool equalsUpper(std::string_view upper, std::string_view name)
{
    // Equal lengths also keep upper[i] in range in the loop below.
    if (upper.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // For 'e' this gives 101 - 97 + 65 = 69, which is 'E'; digits and the underscore in
        // SingleCourse_ON pass through unchanged.
        const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (u != upper[i])
            return false;
    }
    return true;
}

} // namespace

// Any type name other than the two tested here falls through to the integer, so a misspelt type in
// the table would yield a number instead of an error.
engine::Value ScriptConstantDef::value() const
{
    if (typeName == "string")
        return engine::Value(text);
    if (typeName == "boolean")
        return engine::Value(boolean);
    return engine::Value(integer);
}

// The span views a table with static storage, so callers may keep it for the life of the program.
std::span<const ScriptConstantDef> scriptConstants()
{
    return kConstants;
}
std::span<const ScriptFunctionDef> scriptFunctions()
{
    return kFunctions;
}

// There is no range check: id must be one of the declared enumerators, as a cast from a larger
// number would index past the table.
const ScriptFunctionDef& scriptFunction(ScriptFunction id)
{
    return kFunctions[static_cast<std::size_t>(id)];
}

std::optional<ScriptFunction> scriptFunctionFromUpperName(std::string_view upperName)
{
    // Table order, exact comparison with the upper-case form of each declared name.
    for (const ScriptFunctionDef& def : kFunctions)
        if (equalsUpper(upperName, def.name))
            return def.id;
    return std::nullopt;
}

bool registerScriptApi(engine::GlobalScope& scope, const ScriptCallTable& calls)
{
    // Adding constants has no influence on the return value, which reports on functions alone.
    for (const ScriptConstantDef& def : kConstants)
        scope.addConstant(def.name, def.typeName, def.value());
    bool ok = true;
    // A refused declaration does not end the loop, so the functions after it are still added.
    for (const ScriptFunctionDef& def : kFunctions) {
        const engine::DirectHostFunction call = calls[static_cast<std::size_t>(def.id)];
        // A true result means the engine refused the function. Looking the name up then tells the
        // two causes apart: if it is present, this is a repeat registration and ok stays true; if
        // it is absent, the declaration itself failed.
        if (auto error = scope.addFunction(def.declaration, def.category, def.description(), call, nullptr)) {
            // A second registration reports the redeclaration; the first binding stays.
            if (!scope.findFunction(def.name))
                ok = false;
        } else {
            // Reached just for functions added by this call; one that was already in the scope is
            // not marked again.
            scope.markReadsArgumentsOnly(def.name); // the calls only read their arguments
        }
    }
    return ok;
}

} // namespace kestrelon::core
