/*
 * Builds the Russian help text of the script interface by walking the tables of constants,
 * variables and functions and printing each entry in table order. Constants and functions take
 * their wording from two tables kept here, joined to the walked tables by exact name, while a
 * variable brings its own wording along. Everything is appended through one lambda, so the line
 * end is decided in a single place. Nothing is cached: each call builds a fresh string.
 */
#include "core/script/ScriptInterface.h"

#include "core/script/HostVariables.h"
#include "core/script/ScriptApi.h"

#include <array>
#include <string_view>

namespace kestrelon::core {

namespace {

// The words that go with one name. The text walks the program's own tables (the constants and
// functions it adds to the engine) and looks each name up here, so a name added there without a
// description shows up as kUndocumented (and fails the tests). The variables carry their words in
// their own table (HostVariables.h).
struct NameDoc {
    // The key, compared byte for byte, letter case included, with the name in scriptConstants() or
    // scriptFunctions(). A name changed there must be changed here too, or its wording is no
    // longer found.
    std::string_view name;
    // Printed on an indented line of its own under the entry, so it should hold no line break: the
    // indent is added once, in front of the whole text.
    std::string_view meaning;
    // PascalScript text that is only printed, after "Пример: ". Nothing here runs it, so an
    // example has to be kept in step with the function by hand.
    std::string_view example;
};

constexpr std::string_view kUndocumented = "(описание отсутствует)";

// The size is written out and must follow the rows: one row too many does not compile, while one
// too few leaves an entry with an empty name at the end. The order of the rows does not reach the
// output, which follows scriptConstants(); a row whose name is not in that table is simply never
// printed.
constexpr std::array<NameDoc, 39> kConstantDocs { {
    { "_Date", "код параметра Get: дата последней свечи диапазона", "D := Get(_Date);" },
    { "_Time", "код параметра Get: время последней свечи диапазона", "T := Get(_Time);" },
    { "_Open", "код параметра Get: цена открытия первой свечи диапазона", "O := Get(_Open, 3);" },
    { "_High", "код параметра Get: максимум диапазона", "H := Get(_High, 5);" },
    { "_Low", "код параметра Get: минимум диапазона", "L := Get(_Low, 5);" },
    { "_Close", "код параметра Get: цена закрытия последней свечи диапазона", "C := Get(_Close);" },
    { "_Volume", "код параметра Get: сумма объемов диапазона", "V := Get(_Volume, 10);" },
    { "_Code", "код параметра Get: код формы свечи 0..127", "if Get(_Code) = 112 then ..." },
    { "_Type", "код параметра Get: цвет свечи (_Black или _White)", "if Get(_Type) = _White then ..." },
    { "_Body", "код параметра Get: размер тела 0..3", "if Get(_Body) = _Large then ..." },
    { "_ShadowUp", "код параметра Get: размер верхней тени 0..3", "if Get(_ShadowUp) = _Absent then ..." },
    { "_ShadowDown", "код параметра Get: размер нижней тени 0..3", "if Get(_ShadowDown) > _Small then ..." },
    { "_Signal", "код параметра Get: сигнал формы свечи по карте сигналов (Param0 - столбец 0 или 1)",
      "S := Get(_Signal, 1, 0, 1);" },
    { "_Level", "код параметра Get: положение диапазона относительно уровня Param0 (2, 1, 0, -1, -2)",
      "P := Get(_Level, 1, 0, 1.5000, 5);" },
    { "_Absent", "размер элемента свечи: отсутствует", "if Get(_Body) = _Absent then ..." },
    { "_Small", "размер элемента свечи: малый", "if Get(_Body) = _Small then ..." },
    { "_Average", "размер элемента свечи: средний", "if Get(_Body) = _Average then ..." },
    { "_Large", "размер элемента свечи: большой", "if Get(_Body) = _Large then ..." },
    { "_Black", "тип свечи: \"черная\" (закрытие не выше открытия)", "if Get(_Type) = _Black then ..." },
    { "_White", "тип свечи: \"белая\" (закрытие выше открытия)", "if Get(_Type) = _White then ..." },
    { "_Bottom", "нижняя граница", "B := _Bottom;" },
    { "_Top", "верхняя граница", "T := _Top;" },
    { "oState", "код параметра GetOrder: состояние ордера", "if GetOrder(oState, 1) = osActive then ..." },
    { "oDate", "код параметра GetOrder: дата ордера", "D := GetOrder(oDate, 1);" },
    { "oTime", "код параметра GetOrder: время ордера", "T := GetOrder(oTime, 1);" },
    { "oCurrency", "код параметра GetOrder: валютная пара ордера", "S := GetOrder(oCurrency, 1);" },
    { "oLot", "код параметра GetOrder: лот ордера (текст)", "S := GetOrder(oLot, 1);" },
    { "oRate", "код параметра GetOrder: курс ордера", "R := GetOrder(oRate, 1);" },
    { "osActive", "состояние ордера: активный, ждет курса", "if VarToStr(GetOrder(oState)) = osActive then ..." },
    { "osWaiting", "состояние ордера: ожидает исполнения родительского ордера",
      "if GetOrder(oState, 2) = osWaiting then ..." },
    { "osExecuted", "состояние ордера: исполнен", "if GetOrder(oState, 1) = osExecuted then ..." },
    { "osCanceled", "состояние ордера: отменен", "if GetOrder(oState, 1) = osCanceled then ..." },
    { "BID", "сторона цены: bid (цены истории)", "R := Spread(Get(_Close), ASK, BID);" },
    { "ASK", "сторона цены: ask (bid плюс спред)", "R := Spread(Get(_Close), ASK, BID);" },
    { "lrRate", "атрибут слоя: значение (курс) линии слоя", "Layers[1, lrRate] := Move;" },
    { "lrWidth", "атрибут слоя: толщина линии", "Layers[1, lrWidth] := 2;" },
    { "lrColor", "атрибут слоя: цвет линии", "Layers[1, lrColor] := clTeal;" },
    { "lrLineType", "атрибут слоя: тип линии (psSolid, psDash ...)", "Layers[1, lrLineType] := psSolid;" },
    { "lrDrawType", "атрибут слоя: способ рисования (0 линия, 1 отметка)", "Layers[2, lrDrawType] := 1;" },
} };

// Same rules as for kConstantDocs, matched against scriptFunctions(). Examples that show a result
// can be checked by hand: for Fibo, 1.5 + (1.4 - 1.5) * 0.382 = 1.4618, and for Get a range of 3
// candles ending at candle 10 covers 8, 9 and 10.
constexpr std::array<NameDoc, 22> kFunctionDocs { {
    { "SimpleRoundTo", "округление до 10^ADigit, половины от нуля", "SimpleRoundTo(-2.376) = -2.38" },
    { "Sign", "знак числа: -1, 0 или 1", "Sign(-0.5) = -1" },
    { "AddItems", "курс плюс Items пунктов (пункт 0.0001, для USD/JPY 0.01)", "AddItems(1.5000, 20) = 1.5020" },
    { "USDIsBased", "True, когда доллар - базовая валюта пары", "USDIsBased('USD/JPY') = True" },
    { "Profit", "прибыль в долларах лота Lot от OpenRate до CloseRate (пара графика, если Currency пусто)",
      "P := Profit(OpenRate, Get(_Close), OpenLot);" },
    { "Get", "параметр свечи или диапазона CandlesCnt свечей, заканчивающегося свечой Candle (0 - текущая)",
      "H := Get(_High, 3, 10); {максимум свечей 8..10}" },
    { "SetOrder", "выставить ордер (ID 0) или изменить ордер ID; лот со знаком: + покупка, - продажа",
      "SetOrder(AddItems(Get(_High), 10), 10000);" },
    { "GetOrder", "параметр ордера ID (oState, oDate, oTime, oCurrency, oLot, oRate)",
      "if VarToStr(GetOrder(oState)) = osActive then ..." },
    { "DeleteOrders", "снять ордер ID, при ID = 0 все ордера", "DeleteOrders;" },
    { "ItemsBetween", "число пунктов (Rate1 - Rate2), с AbsItems по модулю", "D := ItemsBetween(Move(5), Move(20));" },
    { "AddToLog", "строка в журнал графика с датой и временем свечи", "AddToLog('Всего сигналов: ' + IntToStr(N));" },
    { "LotValid", "лот, допустимый при текущем депозите, плече и пределах лота", "SetLot := LotValid(Account * 2);" },
    { "TrimLot", "лот, усеченный к нулю до кратного 1000", "L := TrimLot(12345); {12000}" },
    { "Spread", "перевод курса со стороны Price на сторону ConvertTo (BID или ASK)", "A := Spread(Get(_Close), ASK, BID);" },
    { "GetPeriodCandle", "параметр Param свечи периода ResultPeriod, содержащей свечу Num1",
      "W := GetPeriodCandle(Num, 'неделя', _High);" },
    { "ChangeAccount", "внести (Value > 0) или снять (Value < 0) деньги со счета", "ChangeAccount(-500);" },
    { "GetMarginRate", "курс, при котором позиция Lot, открытая по OpenRate, теряет Acc долларов",
      "M := GetMarginRate(Account, OpenRate, OpenLot);" },
    { "SingleCourse_ON", "закрыть позицию, снять ордера и отключить торговлю до конца прогона",
      "SingleCourse_ON('Стоп торговли');" },
    { "CrossMA", "пересечение средних Period1 и Period2: 1 вверх, -1 вниз, 0 нет",
      "if CrossMA(5, 20) = 1 then SetLot := 10000;" },
    { "Move", "простая скользящая средняя Candles свечей по параметру Param", "Layers[1, lrRate] := Move(10, _Close);" },
    { "PriceChannel", "граница канала: максимум (_High) или минимум (_Low) Candles свечей",
      "Top := PriceChannel(20, _High);" },
    { "Fibo", "уровень Фибоначчи Level от BeginRate к EndRate", "Fibo(1.5, 1.4) = 1.4618" },
} };

// Linear search for the first entry with exactly this name; the array size is deduced, so one
// function serves both tables. The pointer leads into a constexpr table of static lifetime and
// therefore stays valid, and null means the name has no wording, which the caller must handle.
template <typename Doc, std::size_t N>
const Doc* findDoc(const std::array<Doc, N>& docs, std::string_view name)
{
    // The loop variable has to be a reference: its address is returned, and the address of a copy
    // would dangle.
    for (const Doc& doc : docs)
        if (doc.name == name)
            return &doc;
    return nullptr;
}

// Formats a constant as a Pascal literal. typeName decides which member of the definition is read,
// so a definition must fill the member that belongs to its type.
std::string constantValue(const ScriptConstantDef& constant)
{
    // The text goes between single quotes unchanged: a quote inside it would not be doubled as
    // Pascal requires.
    if (constant.typeName == "string")
        return "'" + std::string(constant.text) + "'";
    if (constant.typeName == "boolean")
        return constant.boolean ? "True" : "False";
    // Every type name other than "string" and "boolean" ends here and is printed from the integer
    // member, so a constant of a new kind, such as a real, needs a branch of its own above.
    return std::to_string(constant.integer);
}

} // namespace

std::string scriptInterfaceText()
{
    constexpr std::string_view eol = "\r\n";
    std::string text;
    // Captures text by reference and adds the line end itself, so callers pass content without
    // one; an empty content gives a blank line.
    auto line = [&text, eol](std::string_view content) {
        text.append(content);
        text.append(eol);
    };
    // Accepts the null that findDoc returns for an unknown name: the placeholder is then printed
    // as the meaning and the example line is left out.
    auto meaningAndExample = [&line](const NameDoc* doc, std::string_view indent) {
        line(std::string(indent) + std::string(doc ? doc->meaning : kUndocumented));
        if (doc)
            line(std::string(indent) + "Пример: " + std::string(doc->example));
    };
    line("Интерфейс взаимодействия скрипта с платформой");
    line("");
    // This introduction is fixed text, not drawn from the tables. The variables it names as read
    // after a run have to be edited here by hand when the readBack marks in hostVariables()
    // change.
    line("Скрипт ТС выполняется один раз на каждой свече. Перед выполнением программа записывает");
    line("переменные, после выполнения читает Terminate, Layers, CandleColor и SetLot. Внешние");
    line("параметры ТС записываются последними, как переменные типа real с именами параметров.");
    line("Примеры записаны в синтаксисе PascalScript; имена те же во всех четырех синтаксисах.");
    line("");
    line("Константы");
    for (const ScriptConstantDef& constant : scriptConstants()) {
        // An integer constant N with the value 5 would be printed as "  N: integer = 5".
        line("  " + std::string(constant.name) + ": " + std::string(constant.typeName) + " = " + constantValue(constant));
        meaningAndExample(findDoc(kConstantDocs, constant.name), "      ");
    }
    line("");
    line("Переменные (* - читаются после выполнения)");
    // The star follows the name directly and marks readBack variables, as the heading above
    // explains. No wording is looked up here, so a variable has no placeholder and no example
    // line.
    for (const HostVariableDef& variable : hostVariables())
        line("  " + std::string(variable.name) + (variable.readBack ? "*" : "") + ": " + std::string(variable.type)
             + " - " + std::string(variable.meaning));
    line("");
    line("Функции");
    std::string_view category;
    for (const ScriptFunctionDef& function : scriptFunctions()) {
        // A heading is printed whenever the category differs from that of the function before.
        // Functions of one category must therefore stand next to each other in the table: the
        // order A, A, B, A would print the heading A twice.
        if (function.category != category) {
            category = function.category;
            line("  " + std::string(category));
        }
        line("    " + std::string(function.declaration));
        // The indent is deeper than for constants because functions stand one level lower, under
        // their category.
        meaningAndExample(findDoc(kFunctionDocs, function.name), "        ");
    }
    return text;
}

} // namespace kestrelon::core
