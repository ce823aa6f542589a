/*
 * Builds, at compile time, one constant table that ties each script variable to the way its value
 * is obtained. An entry takes its value from a captureless lambda over ScriptVariables, from an
 * index into hostTexts or, for Layers alone, from neither. Values that mean something only while a
 * position is open pass through positionValue, which tests the open lot first. The table is
 * indexed by the hostslot enumerators, so row order and enum order must stay the same, and the
 * static assertions check this at selected slots. Callers reach the table only through
 * hostVariables.
 */
#include "core/script/HostVariables.h"

namespace kestrelon::core {

using namespace hostslot;

using engine::Value;

namespace {

using V = const ScriptVariables&;

// No position: the position values are small integers (value kind byte), as the program has
// always written them.
Value positionValue(V v, double value)
{
    // Any nonzero lot counts as a position, whatever its sign. With openLot 0 the number passed in
    // is dropped, so a leftover openRate of 1.25 comes out as byte 0, and a script sees another
    // value kind than the "real" its entry names.
    return v.openLot != 0 ? Value(value) : Value::byte(0);
}

// Rows are matched to slots by position alone, so a new variable needs its row and its enumerator
// at the same place. The casts choose the kind of the Value: SetLot's 0 is widened to int64
// because a plain 0 would be an int. Text rows spell out nullptr only to reach the text index
// behind it. Layers leaves both at their defaults, null and -1, so test value before calling it.
constexpr std::array<HostVariableDef, VarCount> kHostVariables { {
    { "Terminate", "boolean", "False; True прерывает работу скрипта", true, [](V) { return Value(false); } },
    { "SingleCourse", "boolean", "торговля отключена (SingleCourse_ON, переход к свече)", false,
      [](V v) { return Value(v.singleCourse); } },
    { "StartAccount", "real", "начальный депозит", false, [](V v) { return Value(v.startAccount); } },
    { "LotParam", "string", "управление лотом: лот (\"10000\") или кратность депозита (\"Дх2\")", false, nullptr, 0 },
    { "MinLot", "integer", "минимальный лот", false, [](V v) { return Value(static_cast<int>(v.minLot)); } },
    { "MaxLot", "integer", "максимальный лот", false, [](V v) { return Value(static_cast<int>(v.maxLot)); } },
    { "Currency_", "string", "валютная пара, например \"GBP/USD\"", false, nullptr, 1 },
    { "Period", "string", "период графика, например \"день\"", false, nullptr, 2 },
    { "MinCandle", "integer", "первая обрабатываемая свеча", false,
      [](V v) { return Value(static_cast<int>(v.minCandle)); } },
    { "Cnt", "integer", "номер последней свечи", false, [](V v) { return Value(static_cast<int>(v.cnt)); } },
    { "PrevState", "string", "изменение позиции после прошлого запуска (один раз) или пусто", false, nullptr, 3 },
    { "PrevItems", "real", "результат этого изменения в пунктах", false, [](V v) { return Value(v.prevItems); } },
    { "PrevProfit", "real", "результат этого изменения в долларах", false, [](V v) { return Value(v.prevProfit); } },
    { "OpenLot", "int64", "лот открытой позиции, 0 без позиции", false, [](V v) { return Value(v.openLot); } },
    { "OpenDate", "real", "дата открытия позиции", false, [](V v) { return positionValue(v, v.openDate); } },
    { "CarryDate", "real", "дата последнего переноса позиции", false, [](V v) { return positionValue(v, v.carryDate); } },
    { "OpenTime", "real", "время открытия позиции", false, [](V v) { return positionValue(v, v.openTime); } },
    { "CarryTime", "real", "время последнего переноса позиции", false, [](V v) { return positionValue(v, v.carryTime); } },
    { "OpenRate", "real", "курс открытия позиции", false, [](V v) { return positionValue(v, v.openRate); } },
    { "CarryRate", "real", "курс последнего переноса позиции", false, [](V v) { return positionValue(v, v.carryRate); } },
    { "TodayProfit", "real", "прибыль позиции от CarryRate до закрытия свечи", false,
      [](V v) { return positionValue(v, v.todayProfit); } },
    { "PosProfit", "real", "прибыль позиции от OpenRate до закрытия свечи", false,
      [](V v) { return positionValue(v, v.posProfit); } },
    { "Num", "integer", "номер текущей свечи", false, [](V v) { return Value(static_cast<int>(v.num)); } },
    { "Account", "real", "текущий депозит", false, [](V v) { return Value(v.account); } },
    { "Removal", "real", "всего снято со счета", false, [](V v) { return Value(v.removal); } },
    { "Payment", "real", "всего внесено на счет", false, [](V v) { return Value(v.payment); } },
    { "PipsProfit", "real", "чистая прибыль в пунктах", false, [](V v) { return Value(v.pipsProfit); } },
    { "USDProfit", "real", "чистая прибыль в долларах", false, [](V v) { return Value(v.usdProfit); } },
    { "PercProfit", "real", "чистая прибыль в процентах", false, [](V v) { return Value(v.percProfit); } },
    { "PipsMIDD", "real", "максимальная просадка в пунктах", false, [](V v) { return Value(v.pipsMIDD); } },
    { "USDMIDD", "real", "максимальная просадка в долларах (МИДД)", false, [](V v) { return Value(v.usdMIDD); } },
    { "PercMIDD", "real", "максимальная просадка в процентах", false, [](V v) { return Value(v.percMIDD); } },
    { "PF", "real", "профит-фактор (ПФ)", false, [](V v) { return Value(v.pf); } },
    { "DPF", "real", "профит-фактор без лучшей сделки (ДПФ)", false, [](V v) { return Value(v.dpf); } },
    { "FV", "real", "фактор восстановления (ФВ)", false, [](V v) { return Value(v.fv); } },
    { "SetLot", "int64", "0; лот сделки по закрытию свечи", true, [](V) { return Value(static_cast<std::int64_t>(0)); } },
    { "Layers", "array [слой, lrRate..lrDrawType] of real", "графические слои; lrRate обнуляется перед запуском", true },
    { "LayersCount", "integer", "число графических слоев ТС", false,
      [](V v) { return Value(static_cast<int>(v.layersCount)); } },
    { "CandleColor", "shortint", "-1; цвет текущей свечи", true, [](V) { return Value::shortInt(-1); } },
} };

// The slots the script host treats apart, where the enum and the table must agree.
static_assert(kHostVariables[LotParam].text == 0 && kHostVariables[Currency].text == 1);
// These numbers must also follow the order of the array hostTexts returns, which no assertion
// compares: reordering it would swap texts between variables and still compile.
static_assert(kHostVariables[Period].text == 2 && kHostVariables[PrevState].text == 3);
static_assert(kHostVariables[Layers].name == "Layers" && kHostVariables[Layers].value == nullptr);
static_assert(kHostVariables[Terminate].name == "Terminate" && kHostVariables[SetLot].name == "SetLot");
// This is the last slot, 38, so it also catches a missing row: the array would be filled up with a
// default entry whose name is empty. Two neighbouring unchecked rows swapped, such as MinLot and
// MaxLot, still pass.
static_assert(kHostVariables[CandleColor].name == "CandleColor");

} // namespace

// The reference stays valid for the whole run and needs no locking, since the table is constant
// and initialised before any code executes.
const std::array<HostVariableDef, VarCount>& hostVariables()
{
    return kHostVariables;
}

} // namespace kestrelon::core
