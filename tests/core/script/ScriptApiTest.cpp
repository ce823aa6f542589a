// The names the program gives scripts: the constant and function tables, and the indicator
// functions over small hand-made series.

#include "core/script/ScriptApi.h"
#include "core/common/Rounding.h"
#include "core/script/ScriptHost.h"
#include "core/script/ScriptIndicators.h"
#include "core/script/ScriptInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrelon::core;

namespace {

// Positions and values are both fixed: _Level is at index 13 but has the value 16, so a value
// cannot be derived from the position.
TEST(ScriptApiTest, ConstantsComeInTheirOrderWithTheirValues)
{
    const auto constants = scriptConstants();
    ASSERT_EQ(constants.size(), 39U);
    EXPECT_EQ(constants.front().name, "_Date");
    EXPECT_EQ(constants[13].name, "_Level");
    EXPECT_EQ(constants[13].value().toInt32(), 16); // 16, not 14
    EXPECT_EQ(constants[28].name, "osActive");
    EXPECT_EQ(constants[28].value().toText(), "Активный");
    EXPECT_EQ(constants[31].value().toText(), "Отменен");
    EXPECT_EQ(constants[32].name, "BID");
    EXPECT_TRUE(constants[32].value().toBoolean());
    EXPECT_FALSE(constants[33].value().toBoolean());
    EXPECT_EQ(constants.back().name, "lrDrawType");
    EXPECT_EQ(constants.back().value().toInt32(), 5);
    // One joined text checks order, spelling and completeness at once, and a failure shows the
    // whole list.
    std::string joined;
    for (const auto& constant : constants)
        joined += std::string(constant.name) + " ";
    EXPECT_EQ(joined, "_Date _Time _Open _High _Low _Close _Volume _Code _Type _Body _ShadowUp _ShadowDown _Signal "
                      "_Level _Absent _Small _Average _Large _Black _White _Bottom _Top oState oDate oTime "
                      "oCurrency oLot oRate osActive osWaiting osExecuted osCanceled BID ASK lrRate lrWidth "
                      "lrColor lrLineType lrDrawType ");
}

// The id of a function equals its index in the table, so the table can be indexed by the enum. A
// new entry has to be put at the same place in both.
TEST(ScriptApiTest, FunctionsComeInTheirOrderWithCategories)
{
    const auto functions = scriptFunctions();
    ASSERT_EQ(functions.size(), kScriptFunctionCount);
    std::string joined;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(functions[i].id), i);
        // The description is the bare name, not a sentence; the shared scope below must carry the
        // same text.
        EXPECT_EQ(functions[i].description(), functions[i].name);
        joined += std::string(functions[i].name) + ":" + std::string(functions[i].category) + " ";
    }
    EXPECT_EQ(joined, "SimpleRoundTo:Additional Sign:Additional AddItems:Special USDIsBased:Special Profit:Special "
                      "Get:Special SetOrder:Special GetOrder:Special DeleteOrders:Special ItemsBetween:Special "
                      "AddToLog:Special LotValid:Special TrimLot:Special Spread:Special GetPeriodCandle:Special "
                      "ChangeAccount:Special GetMarginRate:Special SingleCourse_ON:Special CrossMA:Special "
                      "Move:Indicators PriceChannel:Indicators Fibo:Indicators ");
    EXPECT_EQ(scriptFunction(ScriptFunction::Fibo).declaration,
              "function Fibo(BeginRate, EndRate: real; Level: real = 0.3820): real");
}

TEST(ScriptApiTest, EveryUpperCaseNameFindsItsOwnSlot)
{
    // The two names a table-order compare used to miss included: each of the 22 has its own slot.
    for (const ScriptFunctionDef& def : scriptFunctions()) {
        std::string upper(def.name);
        // Shifts a..z alone, without the locale: 'm' becomes 'M', while the underscore in
        // SingleCourse_ON stays as it is.
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(scriptFunctionFromUpperName(upper), def.id) << upper;
    }
    EXPECT_EQ(scriptFunctionFromUpperName("GETPERIODCANDLE"), ScriptFunction::GetPeriodCandle);
    EXPECT_EQ(scriptFunctionFromUpperName("GETMARGINRATE"), ScriptFunction::GetMarginRate);
    EXPECT_FALSE(scriptFunctionFromUpperName("Move").has_value()); // the engine passes upper case
    // A known name followed by one more letter must not match, so comparing a prefix is not
    // enough.
    EXPECT_FALSE(scriptFunctionFromUpperName("MOVES").has_value());
}

// Compares the scope the engine looks names up in with the two tables it has to reflect, so that a
// change in a table cannot go unnoticed here.
TEST(ScriptApiTest, TheSharedScopeHoldsEveryNameAsDeclared)
{
    const kestrelon::engine::GlobalScope& scope = scriptScope();
    // The constants follow the standard library's, in their order.
    std::vector<std::string> names;
    for (const auto* constant : scope.constants())
        names.emplace_back(constant->name);
    // Other constants may precede _Date, so its position is searched for instead of being assumed
    // to be 0.
    const auto first = std::find(names.begin(), names.end(), "_Date");
    ASSERT_NE(first, names.end());
    // The loop below indexes from first onwards; this makes sure that enough entries follow it.
    ASSERT_GE(static_cast<std::size_t>(names.end() - first), scriptConstants().size());
    for (std::size_t i = 0; i < scriptConstants().size(); ++i)
        EXPECT_EQ(first[static_cast<std::ptrdiff_t>(i)], scriptConstants()[i].name);
    EXPECT_EQ(scope.findConstant("osWaiting")->value.toText(), "Ожидание");

    for (const ScriptFunctionDef& def : scriptFunctions()) {
        const auto* function = scope.findFunction(def.name);
        ASSERT_NE(function, nullptr) << def.name;
        EXPECT_EQ(function->declaration, def.declaration);
        EXPECT_EQ(function->category, def.category);
        EXPECT_EQ(function->description, def.name);
    }
    // Defaults as declared: Get takes every argument from its declaration, Profit needs two.
    const auto* get = scope.findFunction("Get");
    // Fatal, because params[5] is read next.
    ASSERT_EQ(get->params.size(), 10U);
    EXPECT_EQ(get->requiredCount, 0U);
    EXPECT_EQ(get->params[5].defaultValue.toReal(), -1.0);
    EXPECT_EQ(scope.findFunction("Profit")->requiredCount, 2U);
    EXPECT_EQ(scope.findFunction("Fibo")->params[2].defaultValue.toReal(), 0.382);
    // Defaults come in different types: a negative number for Get, a fraction for Fibo and a
    // Boolean here.
    EXPECT_FALSE(scope.findFunction("ItemsBetween")->params[2].defaultValue.toBoolean());
    // AddToLog is a procedure, so a script cannot use it as a value.
    EXPECT_FALSE(scope.findFunction("AddToLog")->isFunction);
    // The loop found this function by its mixed-case name; here the upper-case spelling finds it
    // too.
    EXPECT_EQ(scope.findFunction("SINGLECOURSE_ON")->upperName, "SINGLECOURSE_ON");
}

TEST(ScriptApiTest, InterfaceDescriptionNamesEveryConstantVariableAndFunction)
{
    const std::string text = scriptInterfaceText();
    // The leading spaces and the colon are part of the search text, so a name that merely occurs
    // inside a description does not count. Functions are matched with deeper indentation and their
    // line end.
    for (const ScriptConstantDef& constant : scriptConstants())
        EXPECT_NE(text.find("  " + std::string(constant.name) + ": "), std::string::npos) << constant.name;
    for (const ScriptFunctionDef& function : scriptFunctions())
        EXPECT_NE(text.find("    " + std::string(function.declaration) + "\r\n"), std::string::npos) << function.name;
    // Numbers appear bare and strings in single quotes, as a script would write them.
    EXPECT_NE(text.find("  _Level: integer = 16\r\n"), std::string::npos);
    EXPECT_NE(text.find("  osActive: string = 'Активный'\r\n"), std::string::npos);
    EXPECT_NE(text.find("  SetLot*: int64 - "), std::string::npos);
    EXPECT_NE(text.find("  Num: integer - "), std::string::npos);
}

TEST(ScriptApiTest, InterfaceDescriptionGivesEveryNameAMeaningAndEveryConstantAndFunctionAnExample)
{
    const std::string text = scriptInterfaceText();
    // This placeholder would mark a name without a description, so its absence shows that none was
    // forgotten.
    EXPECT_EQ(text.find("(описание отсутствует)"), std::string::npos);
    for (std::string_view name : scriptVariableNames())
        EXPECT_NE(text.find("\r\n  " + std::string(name)), std::string::npos) << name;
    std::size_t examples = 0;
    // Searching on from at + 1 steps past the match just found; from at itself the loop would find
    // the same one forever.
    for (std::size_t at = text.find("Пример: "); at != std::string::npos; at = text.find("Пример: ", at + 1))
        ++examples;
    // The total is exact: a missing example and a surplus one both fail, unless they cancel each
    // other out.
    EXPECT_EQ(examples, scriptConstants().size() + scriptFunctions().size());
    // The meaning and the example follow the declaration they describe.
    const std::size_t fibo = text.find("function Fibo(");
    ASSERT_NE(fibo, std::string::npos);
    // Compares positions: the first example after the declaration of Fibo must be Fibo's own. Its
    // value is 1.5 - 0.1 * 0.382 = 1.4618.
    EXPECT_EQ(text.find("Пример: Fibo(1.5, 1.4) = 1.4618"), text.find("Пример: ", fibo));
}

// A series of n candles with close = closes[i], high = close + 0.001, low = close - 0.001.
std::vector<TCandleRec> series(const std::vector<double>& closes)
{
    // Candle numbers therefore start at 1: closes[0] becomes candle 1, and a window that reaches
    // entry 0 has run out of history.
    std::vector<TCandleRec> candles(1); // entry 0 holds zeros
    double date = 45000;
    for (double close : closes) {
        TCandleRec rec;
        rec.date = date++;
        rec.time = 0.5;
        rec.open = close;
        rec.close = close;
        // High and low lie equally far from the close, so the median (high + low) / 2 is the close
        // again and the expected averages can be worked out from the closes.
        rec.high = close + 0.001;
        rec.low = close - 0.001;
        rec.volume = 100;
        candles.push_back(rec);
    }
    return candles;
}

// The window has candles entries and ends at candle, where 0 stands for the current one. So 3
// candles ending at 2 would begin at candle 0, while 2 candles ending at 2 begin at candle 1 and
// are valid.
struct MoveCase {
    const char* name;
    int current;
    int candles;
    int param;
    int candle;
    double expected;
};

// closes 1.1002, 1.1004, ... 1.1080 on candles 1..40 (close = 1.1 + 0.0002 * num)
const MoveCase kMoveCases[] = {
    { "window_reaching_candle_zero_is_zero", 40, 3, 6, 2, 0.0 },
    { "two_candles_ending_at_two", 40, 2, 6, 2, 1.1003 },             // (1.1002 + 1.1004) / 2
    { "candle_beyond_current_is_lowered", 40, 5, 6, 1000, 1.1076 },   // candles 36..40: 1.1072 .. 1.1080
    { "candle_beyond_current_but_in_history", 20, 5, 6, 30, 1.1036 }, // lowered to 20: 1.1032 .. 1.1040
    { "zero_candles_is_zero", 40, 0, 6, 0, 0.0 },
    { "negative_candles_is_zero", 40, -3, 6, 0, 0.0 },
    { "time_code_averages_the_median", 40, 4, 2, 0, 1.1077 }, // (h + l) / 2 = close; 1.1074 .. 1.1080
    { "high_field", 40, 1, 4, 0, 1.109 },                     // 1.1080 + 0.001
    { "volume_field", 40, 4, 7, 0, 100.0 },
    { "unknown_code_is_zero", 40, 4, 8, 0, 0.0 },
    { "code_zero_is_zero", 40, 4, 0, 0, 0.0 },
};

class MoveTest : public ::testing::TestWithParam<MoveCase> { };

TEST_P(MoveTest, AveragesTheWindow)
{
    std::vector<double> closes;
    for (int i = 1; i <= 40; ++i)
        closes.push_back(1.1 + i * 0.0002);
    const auto candles = series(closes);
    const MoveCase& c = GetParam();
    const CandleSeriesView view { candles, c.current };
    // The tolerance is far below the fourth decimal, so a wrong window or a missing rounding
    // cannot hide in it.
    EXPECT_NEAR(moveAverage(view, c.candles, c.param, c.candle), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Indicators, MoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(IndicatorsTest, MoveRoundsToFourDecimals)
{
    const auto candles = series(std::vector<double>(4, 1.23456));
    EXPECT_DOUBLE_EQ(moveAverage(CandleSeriesView { candles, 4 }, 4, 6, 0), 1.2346);
}

// Code 4 asks for the highest high, 5 for the lowest low and 6 for a close. The window ends at the
// last argument, with 0 for the current candle, and a window without enough history gives 0.
TEST(IndicatorsTest, PriceChannelTakesTheExtremeOfTheWindow)
{
    const auto candles = series({ 1.10, 1.15, 1.12, 1.08, 1.11, 1.13, 1.09, 1.14, 1.10, 1.12, 1.11, 1.16 });
    const CandleSeriesView view { candles, 12 };
    EXPECT_DOUBLE_EQ(priceChannel(view, 1, 4, 0), 1.161);          // the current candle's high
    EXPECT_DOUBLE_EQ(priceChannel(view, 10, 5, 0), 1.08 - 0.001);  // lowest low of candles 3..12
    // The high of 1.15 belongs to candle 2, the first of the window, and candle 12 with 1.16 lies
    // outside. A window shifted by one in either direction would give another result.
    EXPECT_DOUBLE_EQ(priceChannel(view, 10, 4, 11), 1.15 + 0.001); // highest high of candles 2..11
    EXPECT_DOUBLE_EQ(priceChannel(view, 10, 6, 0), 1.16);          // close: the last candle alone
    EXPECT_DOUBLE_EQ(priceChannel(view, 13, 4, 0), 0.0);           // would reach candle 0
    EXPECT_DOUBLE_EQ(priceChannel(view, 10, 9, 0), 0.0);
}

TEST(IndicatorsTest, FiboAndSign)
{
    EXPECT_DOUBLE_EQ(fiboLevel(1.5, 1.4, 0.382), 1.4618); // 1.5 - 0.1 * 0.382 = 1.4618
    // The level also works upwards: 1.4 + 0.1 * 0.5 = 1.45.
    EXPECT_DOUBLE_EQ(fiboLevel(1.4, 1.5, 0.5), 1.45);
    EXPECT_EQ(scriptSign(-0.0), 0);
    EXPECT_EQ(scriptSign(0.0), 0);
    // No tolerance around zero: even the tiniest negative number has the sign -1.
    EXPECT_EQ(scriptSign(-1e-300), -1);
    EXPECT_EQ(scriptSign(3.5), 1);
}

TEST(IndicatorsTest, FourDecimalRoundingIsSimpleRoundTo)
{
    // The indicators round without computing a power per call; the result must stay the
    // program's SimpleRoundTo(x, -4), halves away from zero included.
    for (int i = -20000; i <= 20000; ++i) {
        const double level = i * 0.0000137;
        EXPECT_EQ(fiboLevel(1.3, 1.4, level), simpleRoundTo(1.3 + 0.1 * level, -4)) << level;
    }
    // 0.00005 lies half way between two results; it goes up to 0.0001 and its negative down to
    // -0.0001.
    EXPECT_EQ(fiboLevel(0, 1, 0.00005), 0.0001);
    EXPECT_EQ(fiboLevel(0, -1, 0.00005), -0.0001);
}

TEST(IndicatorsTest, CrossMAReportsTheCandleOfTheCross)
{
    // Falling for 20 candles, then rising steeply: the 2-candle average of the median crosses the
    // 5-candle one upward.
    std::vector<double> closes;
    // Candles 1..20 fall from 1.2000 to 1.1810; candles 21..30 then rise from 1.1840 to 1.2110.
    for (int i = 0; i < 20; ++i)
        closes.push_back(1.2000 - i * 0.0010);
    for (int i = 1; i <= 10; ++i)
        closes.push_back(1.1810 + i * 0.0030);
    const auto candles = series(closes);
    // Candle 5 is the first with both windows; the slow average of candle 4 is 0 (its window would
    // reach candle 0), so the distance there is far positive and candle 5 reports a downward cross.
    EXPECT_EQ(crossMA(CandleSeriesView { candles, 5 }, "EUR/USD", 2, 5, 0, 2, 0), -1);
    int firstUp = 0;
    // Begins after candle 5, whose downward cross comes from the missing history. The vector holds
    // all 30 candles, but the view's number sets the current one, so each call answers as of
    // candle num.
    for (int num = 6; num <= 30; ++num) {
        const int result = crossMA(CandleSeriesView { candles, num }, "EUR/USD", 2, 5, 0, 2, 0);
        // The fast average stays below the slow one throughout the fall and crosses once, upwards,
        // so a downward report here would be false.
        EXPECT_NE(result, -1) << num;
        if (result == 1 && firstUp == 0)
            firstUp = num;
    }
    // Candle 21 (close 1.1840): Move(2) = (1.1810 + 1.1840) / 2 = 1.1825, Move(5) of candles 17..21
    // = (1.1840 + 1.1830 + 1.1820 + 1.1810 + 1.1840) / 5 = 1.1828: -3 pips. Candle 22 (1.1870):
    // Move(2) = 1.1855, Move(5) = (1.1830 + 1.1820 + 1.1810 + 1.1840 + 1.1870) / 5 = 1.1834: +21.
    EXPECT_EQ(firstUp, 22);
    // Earlier than Period2: 0.
    EXPECT_EQ(crossMA(CandleSeriesView { candles, 4 }, "EUR/USD", 2, 5, 0, 2, 0), 0);
}

} // namespace
