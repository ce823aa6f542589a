#include "core/script/ScriptInterface.h"

#include "core/script/ScriptApi.h"

#include <array>
#include <string_view>

namespace kestrelon::core {

namespace {

struct VariableLine {
    std::string_view name;
    std::string_view kind;
    std::string_view meaning;
    bool readBack;
};

// In the order the program writes them before every run.
constexpr std::array<VariableLine, 39> kVariables { {
    { "Terminate", "boolean", "False; True прерывает работу скрипта", true },
    { "SingleCourse", "boolean", "торговля отключена (SingleCourse_ON, переход к свече)", false },
    { "StartAccount", "real", "начальный депозит", false },
    { "LotParam", "string", "управление лотом: лот (\"10000\") или кратность депозита (\"Дх2\")", false },
    { "MinLot", "integer", "минимальный лот", false },
    { "MaxLot", "integer", "максимальный лот", false },
    { "Currency_", "string", "валютная пара, например \"GBP/USD\"", false },
    { "Period", "string", "период графика, например \"день\"", false },
    { "MinCandle", "integer", "первая обрабатываемая свеча", false },
    { "Cnt", "integer", "номер последней свечи", false },
    { "PrevState", "string", "изменение позиции после прошлого запуска (один раз) или пусто", false },
    { "PrevItems", "real", "результат этого изменения в пунктах", false },
    { "PrevProfit", "real", "результат этого изменения в долларах", false },
    { "OpenLot", "int64", "лот открытой позиции, 0 без позиции", false },
    { "OpenDate", "real", "дата открытия позиции", false },
    { "CarryDate", "real", "дата последнего переноса позиции", false },
    { "OpenTime", "real", "время открытия позиции", false },
    { "CarryTime", "real", "время последнего переноса позиции", false },
    { "OpenRate", "real", "курс открытия позиции", false },
    { "CarryRate", "real", "курс последнего переноса позиции", false },
    { "TodayProfit", "real", "прибыль позиции от CarryRate до закрытия свечи", false },
    { "PosProfit", "real", "прибыль позиции от OpenRate до закрытия свечи", false },
    { "Num", "integer", "номер текущей свечи", false },
    { "Account", "real", "текущий депозит", false },
    { "Removal", "real", "всего снято со счета", false },
    { "Payment", "real", "всего внесено на счет", false },
    { "PipsProfit", "real", "чистая прибыль в пунктах", false },
    { "USDProfit", "real", "чистая прибыль в долларах", false },
    { "PercProfit", "real", "чистая прибыль в процентах", false },
    { "PipsMIDD", "real", "максимальная просадка в пунктах", false },
    { "USDMIDD", "real", "максимальная просадка в долларах (МИДД)", false },
    { "PercMIDD", "real", "максимальная просадка в процентах", false },
    { "PF", "real", "профит-фактор (ПФ)", false },
    { "DPF", "real", "профит-фактор без лучшей сделки (ДПФ)", false },
    { "FV", "real", "фактор восстановления (ФВ)", false },
    { "SetLot", "int64", "0; лот сделки по закрытию свечи", true },
    { "Layers", "array [слой, lrRate..lrDrawType] of real", "графические слои; lrRate обнуляется перед запуском", true },
    { "LayersCount", "integer", "число графических слоев ТС", false },
    { "CandleColor", "shortint", "-1; цвет текущей свечи", true },
} };

std::string constantValue(const ScriptConstantDef& constant)
{
    if (constant.typeName == "string")
        return "'" + std::string(constant.text) + "'";
    if (constant.typeName == "boolean")
        return constant.boolean ? "True" : "False";
    return std::to_string(constant.integer);
}

} // namespace

std::string scriptInterfaceText()
{
    constexpr std::string_view eol = "\r\n";
    std::string text;
    auto line = [&text, eol](std::string_view content) {
        text.append(content);
        text.append(eol);
    };
    line("Интерфейс взаимодействия скрипта с платформой");
    line("");
    line("Скрипт ТС выполняется один раз на каждой свече. Перед выполнением программа записывает");
    line("переменные, после выполнения читает Terminate, Layers, CandleColor и SetLot. Внешние");
    line("параметры ТС записываются последними, как переменные типа real с именами параметров.");
    line("");
    line("Константы");
    for (const ScriptConstantDef& constant : scriptConstants())
        line("  " + std::string(constant.name) + ": " + std::string(constant.typeName) + " = " + constantValue(constant));
    line("");
    line("Переменные (* - читаются после выполнения)");
    for (const VariableLine& variable : kVariables)
        line("  " + std::string(variable.name) + (variable.readBack ? "*" : "") + ": " + std::string(variable.kind) + " - "
             + std::string(variable.meaning));
    line("");
    line("Функции");
    std::string_view category;
    for (const ScriptFunctionDef& function : scriptFunctions()) {
        if (function.category != category) {
            category = function.category;
            line("  " + std::string(category));
        }
        line("    " + std::string(function.declaration));
    }
    return text;
}

} // namespace kestrelon::core
