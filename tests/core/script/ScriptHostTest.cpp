// The script host over a chart: the variables as a script sees them, the read-back, the calls of
// the 22 functions from a running script, and CompileTS.

#include "core/script/ScriptHost.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/script/TemplateScript.h"
#include "core/trading/DeskState.h"
#include "core/trading/TradeLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kestrelon::core;
using kestrelon::engine::ValueKind;

namespace {

// A EUR/USD daily chart of 40 candles: close 1.2000 + 0.0010 * num (1.2010 ... 1.2400), high and
// low 20 pips around it, white candles (open 5 pips below the close).
class ScriptHostTest : public ::testing::Test {
protected:
    // The dealer is built from the four members declared before it, so they must exist first. The
    // body then fills the chart that the dealer already refers to.
    ScriptHostTest() : dealer(chart, desk, prefix, loopRunning)
    {
        // Element 0 is a placeholder, so that a candle's index equals its number: candle 1 is the
        // first real one and Cnt comes out as 40, not 41.
        std::vector<TCandleRec> candles(1);
        for (int num = 1; num <= 40; ++num) {
            TCandleRec rec;
            // The date grows by one per candle, from 45001 to 45040, so each step is a new day for
            // the dealer. The expected OpenDate 45001 and CarryDate 45002 further down come from
            // this.
            rec.date = 45000 + num;
            rec.close = 1.2 + 0.001 * num;
            rec.open = rec.close - 0.0005;
            rec.high = rec.close + 0.002;
            rec.low = rec.close - 0.002;
            rec.volume = 10;
            // The value -1 stands for a candle without a colour. Tests compare with it to show
            // that a script has coloured nothing.
            rec.candleColor = -1;
            candles.push_back(rec);
        }
        chart.setSeries(candles);
        chart.currency = "EUR/USD";
        chart.period = "день";
        chart.historyPeriod = "день";
        // With this chart alone open, the script's Layers array gets five layers. Scripts in this
        // file that index Layers stay within them.
        chart.layersCount = 5;
    }

    // Puts a script on the chart and makes it ready to step: set the text, hand the object to the
    // chart, compile, clear the statistics. A compile error is not raised here but kept in the
    // system, so tests check compileError() before they step. External parameters must be set on
    // the chart before this call. The returned reference is valid as long as chart.trading.system
    // holds the same object.
    ScriptTradingSystem& attach(std::string_view text)
    {
        auto system = std::make_unique<ScriptTradingSystem>();
        system->instance().setText(text);
        // Taken before the move below, which empties the local pointer. The object itself does not
        // change its address, so the reference stays good.
        ScriptTradingSystem& result = *system;
        chart.trading.system = std::move(system);
        // The compile step sizes Layers from the charts in this list, and here that is the
        // fixture's chart alone. A test that needs more charts has to call compileTradingSystem
        // itself.
        const Chart* charts[] = { &chart };
        compileTradingSystem(result, chart, desk, charts);
        dealer.clearStatistic(0);
        return result;
    }

    // Plays one candle: the current number and the log's date and time are set first, because the
    // dealer works from them, then the dealer runs the script and trades on what it left. The
    // number must lie in 1..40. Callers go upwards, as positions, orders and PrevState carry over
    // from one step to the next.
    void step(int num)
    {
        chart.num = num;
        prefix.setCandle(chart.candle(num).date, chart.candle(num).time);
        dealer.processCandle();
    }

    // Returns a copy, so lines taken by a test do not change when a later step adds to the log.
    std::vector<std::string> logLines() const { return chart.log.shownLines(); }

    // Declaration order matters from here on: the dealer is constructed from the members above it,
    // so it has to stay last, to be created after them and destroyed before them.
    Chart chart;
    DeskState desk;
    LogPrefix prefix;
    // Becomes false when a run ends through Terminate, a run-time error or a value that cannot be
    // read back. step() does not look at it, so a loop over candles has to test it itself.
    bool loopRunning = true;
    Dealer dealer;
};

// One row pairs a host variable with the kind it must have while no position is open. The row's
// place in the table is checked too.
struct KindCase {
    const char* name;
    ValueKind kind;
};

// Table order and kinds of the host variables, with no position open.
const KindCase kFlatKinds[] = {
    { "Terminate", ValueKind::Boolean },
    { "SingleCourse", ValueKind::Boolean },
    { "StartAccount", ValueKind::Real },
    { "LotParam", ValueKind::String },
    { "MinLot", ValueKind::Integer },
    { "MaxLot", ValueKind::Integer },
    { "Currency_", ValueKind::String },
    { "Period", ValueKind::String },
    { "MinCandle", ValueKind::Integer },
    { "Cnt", ValueKind::Integer },
    { "PrevState", ValueKind::String },
    { "PrevItems", ValueKind::Real },
    { "PrevProfit", ValueKind::Real },
    { "OpenLot", ValueKind::Int64 },
    { "OpenDate", ValueKind::Byte },
    { "CarryDate", ValueKind::Byte },
    { "OpenTime", ValueKind::Byte },
    { "CarryTime", ValueKind::Byte },
    { "OpenRate", ValueKind::Byte },
    { "CarryRate", ValueKind::Byte },
    { "TodayProfit", ValueKind::Byte },
    { "PosProfit", ValueKind::Byte },
    { "Num", ValueKind::Integer },
    { "Account", ValueKind::Real },
    { "Removal", ValueKind::Real },
    { "Payment", ValueKind::Real },
    { "PipsProfit", ValueKind::Real },
    { "USDProfit", ValueKind::Real },
    { "PercProfit", ValueKind::Real },
    { "PipsMIDD", ValueKind::Real },
    { "USDMIDD", ValueKind::Real },
    { "PercMIDD", ValueKind::Real },
    { "PF", ValueKind::Real },
    { "DPF", ValueKind::Real },
    { "FV", ValueKind::Real },
    { "SetLot", ValueKind::Int64 },
    { "Layers", ValueKind::Array },
    { "LayersCount", ValueKind::Integer },
    { "CandleColor", ValueKind::ShortInt },
};

// Compares by index as well as by name, so inserting or moving a host variable breaks the test
// even if its kind is right. Variables after the listed ones are allowed.
TEST_F(ScriptHostTest, VariablesComeInTableOrderWithTheirKinds)
{
    ScriptTradingSystem& system = attach("// kinds\nbegin\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    // The kinds are read after a run, since the host gives the variables their values around it.
    // The script trades nothing, so the position variables keep their flat kind, Byte.
    step(1);
    const auto variables = system.instance().variables();
    ASSERT_GE(variables.size(), std::size(kFlatKinds));
    for (std::size_t i = 0; i < std::size(kFlatKinds); ++i) {
        EXPECT_EQ(variables[i].name, kFlatKinds[i].name);
        EXPECT_EQ(system.instance().variable(kFlatKinds[i].name).kind(), kFlatKinds[i].kind) << kFlatKinds[i].name;
    }
    EXPECT_EQ(system.instance().variable("Currency_").toText(), "EUR/USD");
    EXPECT_EQ(system.instance().variable("Period").toText(), "день");
    EXPECT_EQ(system.instance().variable("Cnt").toInt32(), 40);
    EXPECT_EQ(system.instance().variable("LotParam").toText(), "10000");
}

// A deal is made after the script's run, so the run that orders it cannot see it. PrevState is
// empty on candle 1, names the opening on candle 2 and is empty again on candle 3. SetLot is 0 on
// candles 2 and 3, which leaves the position as it is.
TEST_F(ScriptHostTest, OpeningIsSeenOnceAndPositionValuesFollow)
{
    ScriptTradingSystem& system = attach("// prev\n"
                                         "begin\n"
                                         "  if PrevState <> '' then AddToLog('seen ' + PrevState);\n"
                                         "  if Num = 1 then SetLot:= 10000;\n"
                                         "end.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1); // buys 10000 at the ask of candle 1's close
    step(2);
    EXPECT_EQ(system.instance().variable("OpenLot").toInt64(), 10000);
    // OpenRate changes its kind with the position: Byte while flat, Real once a position is open.
    EXPECT_EQ(system.instance().variable("OpenRate").kind(), ValueKind::Real);
    EXPECT_DOUBLE_EQ(system.instance().variable("OpenRate").toReal(), chart.trading.position.openRate);
    step(3);
    std::size_t seen = 0;
    // Searches for the script's own word "seen" together with the state, because the dealer's line
    // about the deal also contains ОТКРЫТИЕ.
    for (const std::string& line : logLines())
        if (line.find("seen ОТКРЫТИЕ") != std::string::npos)
            ++seen;
    EXPECT_EQ(seen, 1U); // the script's line, on candle 2 only
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "");
}

// Colour is assigned on candle 1 alone and rates on candles 1 and 2. On candle 3 nothing is
// assigned, so the rate must be 0 while the colour is still there: the host clears the rate
// between runs but keeps the other attributes.
TEST_F(ScriptHostTest, LayerAttributesPersistWhileRatesAreResetEachCandle)
{
    ScriptTradingSystem& system = attach("// layers\n"
                                         "begin\n"
                                         "  if Num = 1 then Layers[2, lrColor]:= clRed;\n"
                                         "  if Num <= 2 then Layers[2, lrRate]:= Get(_Close);\n"
                                         "end.");
    ASSERT_EQ(system.compileError(), nullptr);
    for (int num = 1; num <= 3; ++num)
        step(num);
    EXPECT_DOUBLE_EQ(chart.layerValue(1, 2, LayerAttribute::Rate), 1.201);
    EXPECT_DOUBLE_EQ(chart.layerValue(2, 2, LayerAttribute::Rate), 1.202);
    EXPECT_DOUBLE_EQ(chart.layerValue(3, 2, LayerAttribute::Rate), 0.0);    // not set on candle 3
    EXPECT_DOUBLE_EQ(chart.layerValue(3, 2, LayerAttribute::Color), 255.0); // clRed kept
    EXPECT_DOUBLE_EQ(chart.candle(3).candleColor, -1.0);
    EXPECT_EQ(chart.trading.position.openLot, 0);
}

// A run-time error stops the loop but does not discard what the script did before it. The division
// fails before its result is assigned, so SetLot still holds 20000, and the lot, the candle colour
// and the layer rate are all taken over.
TEST_F(ScriptHostTest, ReadBackHappensAfterARunTimeError)
{
    ScriptTradingSystem& system = attach("// error\n"
                                         "var Zero: integer;\n"
                                         "begin\n"
                                         "  SetLot:= 20000;\n"
                                         "  CandleColor:= clBlue;\n"
                                         "  Layers[1, lrRate]:= 1.5;\n"
                                         "  Zero:= 0;\n"
                                         "  SetLot:= SetLot div Zero;\n"
                                         "end.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    // The run has ended, yet the deal below was still made on the same candle.
    EXPECT_FALSE(loopRunning);
    EXPECT_FALSE(chart.trading.lastRunError.empty());
    EXPECT_EQ(chart.trading.position.openLot, 20000);
    EXPECT_DOUBLE_EQ(chart.candle(1).candleColor, 16711680.0); // clBlue = $FF0000
    EXPECT_DOUBLE_EQ(chart.layerValue(1, 1, LayerAttribute::Rate), 1.5);
}

TEST_F(ScriptHostTest, ExternalParameterNamedNumOverridesTheCandleNumber)
{
    // The script uses Depth without declaring it, so the parameters have to be on the chart before
    // attach() compiles the text. Names and values are matched by position: Num is 7.0 and Depth
    // is 2.5.
    chart.trading.parameterNames = { "Num", "Depth" };
    chart.trading.parameterValues = { 7.0, 2.5 };
    // With the parameter in force the sum is 7000 + 5000 = 12000. If the host's candle number won,
    // candle 1 would give 1000 + 5000 = 6000.
    ScriptTradingSystem& system = attach("// params\nbegin\n  SetLot:= Round(Num * 1000 + Depth * 2000);\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    EXPECT_EQ(chart.trading.position.openLot, 12000); // 7 * 1000 + 2.5 * 2000, not 1 * 1000 + 5000
}

// A text this short is not run as a script: a default text takes its place, visible through
// lines(). It compiles without error and terminates on the first candle.
TEST_F(ScriptHostTest, ShortScriptIsReplacedByTheDefaultAndTerminates)
{
    ScriptTradingSystem& system = attach("begin end.");
    ASSERT_EQ(system.compileError(), nullptr);
    EXPECT_EQ(system.lines().front(), "// Скрипт ТС отсутствует");
    step(1);
    EXPECT_FALSE(loopRunning);
    // A shown line is the entry's date and time prefix followed by its text, so the expected line
    // is put together from the stored prefix.
    EXPECT_EQ(logLines().back(), chart.log.entries().back().prefix + "> Работа скрипта прервана...");
}

TEST_F(ScriptHostTest, CompileErrorIsKeptWithItsPosition)
{
    ScriptTradingSystem& system = attach("// broken\nbegin\n  SetLot:= ;\nend.");
    ASSERT_NE(system.compileError(), nullptr);
    EXPECT_EQ(system.compileError()->position.substr(0, 2), "3:");
    // Searching backwards from index 0 can match only at the very start, so this tests how the
    // message begins and leaves the column and the rest open.
    EXPECT_EQ(compileErrorText(*system.compileError()).rfind("Ошибка компиляции в 3:", 0), 0U);
}

// The array belongs to the desk and is shared by the open charts, so it takes the largest layer
// count among them: max(5, 12) = 12. The steps of attach() are repeated by hand because that
// helper passes a single chart.
TEST_F(ScriptHostTest, LayersArrayIsSizedFromAllOpenCharts)
{
    Chart other;
    other.layersCount = 12;
    auto system = std::make_unique<ScriptTradingSystem>();
    system->instance().setText("// size\nbegin\n  SetLot:= Length(Layers) * 1000;\nend.");
    ScriptTradingSystem& script = *system;
    chart.trading.system = std::move(system);
    const Chart* charts[] = { &chart, &other };
    // The return value is the compile error, null on success.
    ASSERT_EQ(compileTradingSystem(script, chart, desk, charts), nullptr);
    EXPECT_EQ(desk.layers.layers(), 12);
    dealer.clearStatistic(0);
    step(1);
    EXPECT_EQ(chart.trading.position.openLot, 12000); // 12 rows, though this chart uses 5
}

// One expression and the text the evaluator must show for it. Comparing text checks the formatting
// too, for example "1.45" without trailing zeros and "True" for a Boolean.
struct CallCase {
    const char* name;
    const char* expression;
    const char* expected;
};

// Evaluated on candle 40 of the fixture chart (close 1.2400, spread 4 pips).
const CallCase kCallCases[] = {
    { "simple_round_to_hundredths", "SimpleRoundTo(-2.376)", "-2.38" },
    { "simple_round_half_up", "SimpleRoundTo(2.5, 0)", "3" },
    { "simple_round_half_down", "SimpleRoundTo(-2.5, 0)", "-3" },
    { "simple_round_to_hundreds", "SimpleRoundTo(1250, 2)", "1300" },
    { "sign_of_negative_zero", "Sign(-0.0)", "0" },
    { "sign_of_negative", "Sign(-3.5)", "-1" },
    { "fibo_default_level", "Fibo(1.5, 1.4)", "1.4618" },
    { "fibo_half", "Fibo(1.4, 1.5, 0.5)", "1.45" },
    { "move_needs_candle_zero", "Move(3, _Close, 2)", "0" },
    { "move_two_candles", "Move(2, _Close, 2)", "1.2015" },          // (1.2010 + 1.2020) / 2
    { "move_lowered_to_current", "Move(5, _Close, 1000)", "1.238" }, // candles 36..40
    { "price_channel_one_high", "PriceChannel(1, _High)", "1.242" },
    { "price_channel_close", "PriceChannel(10, _Close)", "1.24" },
    { "price_channel_default_low", "PriceChannel", "1.229" }, // lowest low of 31..40: 1.2310 - 0.0020
    { "cross_ma_too_early", "CrossMA(5, 20, 0, 2, 10)", "0" },
    { "get_close_default", "Get", "1.24" },
    { "get_period_candle_high", "GetPeriodCandle(40, 'день', _High)", "1.242" },
    { "margin_rate_long", "GetMarginRate(1000, 1.5, 10000)", "1.4" },
    { "margin_rate_short", "GetMarginRate(1000, 1.5, -10000)", "1.6" },
    { "items_between", "ItemsBetween(1.2345, 1.23)", "45" },
    { "items_between_negative", "ItemsBetween(1.23, 1.2345)", "-45" },
    { "add_items", "AddItems(1.2345, -45)", "1.23" },
    { "trim_lot", "TrimLot(-12999)", "-12000" },
    { "lot_valid_default_minimum", "LotValid", "1000" },
    { "usd_is_based", "USDIsBased('USD/JPY')", "True" },
    { "profit_of_ten_pips", "SimpleRoundTo(Profit(1.2, 1.201))", "10" },                  // (1.201 - 1.2) * 10000
    { "profit_usd_based", "SimpleRoundTo(Profit(110, 111, 10000, 'USD/JPY'))", "90.09" }, // 10000 / 111
    { "spread_to_ask", "Spread(1.24)", "1.2404" },
    { "get_order_absent", "GetOrder(oState, 5)", "0" },
    { "delete_orders_empty", "DeleteOrders", "False" },
    { "level_is_sixteen", "_Level", "16" },
    { "code_fourteen_is_not_the_level", "FloatToStr(Get(14, 1, 0, 1.0)) + '|' + FloatToStr(Get(_Level, 1, 0, 1.0))",
      "0|2" }, // 14 names nothing; the level: the candle lies above the band
    { "cross_ma_before_period_two_on_the_current_candle", "CrossMA(5, 41)", "0" },
    // Values of absurd size saturate or stay in floating point (no undefined integer conversion).
    { "items_between_saturates_up", "ItemsBetween(10000000, 0)", "2147483647" },
    { "items_between_saturates_down", "ItemsBetween(0, 10000000)", "-2147483648" },
    { "items_between_of_absurd_rates", "ItemsBetween(1e300, -1e300)", "2147483647" },
    { "spread_of_a_huge_rate", "Spread(200000000000) - 200000000000 > 0.0003", "True" },
    { "spread_of_an_absurd_rate", "Spread(1e300) > 0", "True" },
    { "add_items_huge", "AddItems(1.2, 2000000000) > 0", "True" },
    { "margin_rate_of_a_huge_account", "GetMarginRate(1e300, 1.5, 10000) < 0", "True" },
    { "lot_valid_of_a_huge_lot", "LotValid(9223372036854775807) > 0", "True" },
};

// Adds a table row to the chart fixture. The parameter interface must be separate from the base,
// as ScriptHostTest already derives from the googletest base class.
class ScriptCallTest : public ScriptHostTest, public ::testing::WithParamInterface<CallCase> { };

// The attached script does nothing; it only provides the compiled context in which the expression
// is evaluated. The step goes straight to candle 40, because the functions read the chart's series
// and need no earlier runs.
TEST_P(ScriptCallTest, GivesTheDocumentedResult)
{
    ScriptTradingSystem& system = attach("// calls\nbegin\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(40);
    // Passing the dealer gives the expression access to the chart and the orders. Without it,
    // functions that need a chart fail.
    const auto result = system.evaluate(GetParam().expression, &dealer);
    // On failure the text holds the error message in place of a value, so it is printed here.
    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_EQ(result.text, GetParam().expected);
}

// The row's name becomes part of the test name. It must be unique within the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Functions, ScriptCallTest, ::testing::ValuesIn(kCallCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Both expressions are evaluated without a dealer. Rounding needs its arguments alone and works,
// while Move has no candles to read and must fail with a message that names the function.
TEST_F(ScriptHostTest, ChartFunctionsNeedAChartGeneralOnesDoNot)
{
    ScriptTradingSystem& system = attach("// calls\nbegin\nend.");
    EXPECT_EQ(system.evaluate("SimpleRoundTo(1.006, -2)").text, "1.01");
    const auto move = system.evaluate("Move(3)");
    EXPECT_FALSE(move.ok);
    EXPECT_NE(move.text.find("Move"), std::string::npos);
}

// Get of a plain field with constant arguments is read straight from the candle; the same call with
// a candle computed at run time takes the general path. Both must agree for every field and for
// candles before, at and after the current one (clamped to it), the last one and none.
TEST_F(ScriptHostTest, ConstantCallsGiveWhatTheGeneralCallGives)
{
    // Z is a variable that stays 0. Adding it to a constant keeps the value but makes the argument
    // known only at run time, which forces the general path. The constant Get in the script gives
    // the disassembly something to show.
    ScriptTradingSystem& system
        = attach("// fields\nvar Z: integer; C: real;\nbegin\n  Z:= 0;\n  C:= Get(_Close, 1, 19);\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(20);
    // Confirms that the constant call really was compiled to a reader. Without this, the
    // comparisons below would also pass if both calls took the general path.
    EXPECT_NE(system.instance().disassemble().find("Get (reader)"), std::string::npos);
    // call(arguments) with its last argument as a constant, then as that constant + Z (Z = 0).
    auto expectSame = [&](const std::string& call, const std::string& arguments) {
        const auto fast = system.evaluate("FloatToStr(" + call + "(" + arguments + "))", &dealer);
        const auto slow = system.evaluate("FloatToStr(" + call + "(" + arguments + " + Z))", &dealer);
        // ASSERT inside the lambda returns from the lambda only, so after a failure the loops
        // continue with the next call.
        ASSERT_TRUE(fast.ok && slow.ok) << call << "(" << arguments << "): " << fast.text << " / " << slow.text;
        EXPECT_EQ(fast.text, slow.text) << call << "(" << arguments << ")";
    };
    const char* const fields[] = { "_Date", "_Time", "_Open", "_High", "_Low", "_Close", "_Volume" };
    // On candle 20 these are the neighbours of the current candle, the last one and the one after
    // it, a negative number and both 32-bit limits. Adding Z to a limit does not overflow, since Z
    // is 0.
    const char* const candles[] = { "0", "1", "19", "20", "21", "40", "41", "-1", "2147483647", "-2147483648" };
    for (const char* field : fields) {
        for (const char* candle : candles)
            expectSame("Get", std::string(field) + ", 1, " + candle);
    }
    // Move and PriceChannel with constants compute their window without arguments. Windows longer
    // than the history, an absent field, candles past the current one and arguments too large to
    // pack into a reader.
    const char* const windows[] = { "3, _Close, 0", "10, _Close, 0",  "30, _High, 0",     "5, _Low, 12",
                                    "2, _Open, 25", "1, _Volume, 0",  "0, _Close, 0",     "-3, _Close, 0",
                                    "4, 99, 0",     "5, _Close, -20", "1048576, _Low, 0", "3, _Close, 1048575" };
    // Move and PriceChannel take the same arguments in the same order, so one list of windows
    // serves both.
    for (const char* function : { "Move", "PriceChannel" }) {
        for (const char* window : windows)
            expectSame(function, window);
    }
    // Agreement alone would not reveal that both paths are wrong in the same way, so a few results
    // are also checked against known values.
    EXPECT_EQ(system.evaluate("Move(2, _Close)", &dealer).text, "1.2195");  // (1.2190 + 1.2200) / 2
    EXPECT_EQ(system.evaluate("Get(_Close, 1, 30)", &dealer).text, "1.22"); // clamped to candle 20
    EXPECT_EQ(system.evaluate("Get(_Open, 1, -1)", &dealer).text, "-255");  // no such candle
    // Without a chart both fail alike.
    const auto fast = system.evaluate("Get(_Close)");
    // No dealer is passed, so there is no chart. The two paths must fail with the same text, so
    // that a script's error message does not depend on how the call was compiled.
    const auto slow = system.evaluate("Get(_Close, 1, Z)");
    EXPECT_FALSE(fast.ok);
    EXPECT_EQ(fast.text, slow.text);
    EXPECT_NE(fast.text.find("Get: no chart is open"), std::string::npos) << fast.text;
    EXPECT_EQ(system.evaluate("Move(3)").text, system.evaluate("Move(3 + Z)").text);
    EXPECT_EQ(system.evaluate("PriceChannel(3)").text, system.evaluate("PriceChannel(3 + Z)").text);
}

// The variant hides the text from the compiler, so the failure comes at run time, when Get needs a
// number. SetLot has not been assigned by then and is still 0, so no deal follows, unlike the
// division error above, where a lot was already set.
TEST_F(ScriptHostTest, ArgumentThatDoesNotConvertEndsTheRun)
{
    ScriptTradingSystem& system
        = attach("// conversion\nvar P: variant;\nbegin\n  P:= 'abc';\n  SetLot:= Round(Get(P));\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    EXPECT_FALSE(chart.trading.lastRunError.empty());
    EXPECT_EQ(chart.trading.position.openLot, 0);
}

TEST_F(ScriptHostTest, TemplateCompilesAndTradesNothing)
{
    // The template shows how a script tests an order's state.
    EXPECT_NE(templateScriptText().find("if VarToStr(GetOrder(oState)) = osActive then"), std::string_view::npos);
    ScriptTradingSystem& system = attach(templateScriptText());
    ASSERT_EQ(system.compileError(), nullptr) << system.compileError()->position << " " << system.compileError()->message;
    // Stops early if the run ends before its time; the log checks below would then fail, as the
    // end of the history is reported on candle 40.
    for (int num = 1; num <= 40 && loopRunning; ++num)
        step(num);
    EXPECT_EQ(chart.trading.statistics.tradeCount, 0);
    EXPECT_EQ(chart.trading.position.openLot, 0);
    // The mean of ten evenly spaced closes, 1.2310 to 1.2400, is (1.2310 + 1.2400) / 2 = 1.2355.
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 1, LayerAttribute::Rate), 1.2355);     // Move: candles 31..40
    EXPECT_DOUBLE_EQ(chart.layerValue(40, 1, LayerAttribute::Color), 8421376.0); // clTeal = $808000
    // This line is compared whole: it carries no date and time prefix. The totals stand directly
    // before it.
    EXPECT_EQ(logLines().back(), "> Достигнут конец истории.");
    EXPECT_NE(logLines()[logLines().size() - 2].find("Всего сигналов: 0"), std::string::npos);
}

} // namespace

namespace {

// The functions change the host's state in the middle of a run, and the script's own variables
// must follow before its next statement. Otherwise the logged Account would still show the start
// deposit of 1000.
TEST_F(ScriptHostTest, CallsThatChangeVariablesAreSeenAtOnce)
{
    ScriptTradingSystem& system = attach("// at once\n"
                                         "begin\n"
                                         "  ChangeAccount(250);\n"
                                         "  AddToLog(FloatToStr(Account) + ' ' + FloatToStr(Payment));\n"
                                         "  ChangeAccount(-50);\n"
                                         "  AddToLog(FloatToStr(Account) + ' ' + FloatToStr(Removal));\n"
                                         "  SingleCourse_ON('');\n"
                                         "  if SingleCourse then AddToLog('off');\n"
                                         "  Terminate:= True;\n"
                                         "end.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    const std::vector<std::string> lines = logLines();
    // Compares the end of a line, because each begins with a date and time. The leading space in
    // the searched text keeps a longer number or word from matching.
    auto has = [&lines](const std::string& tail) {
        for (const std::string& line : lines)
            if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(" 1250 1250")); // 1000 + 250, Payment = start deposit + 250
    EXPECT_TRUE(has(" 1200 50"));   // 1250 - 50
    EXPECT_TRUE(has(" off"));
}

// The order is placed on candle 1 and read on candle 2. Its rate of 1.15 lies below candle 2's low
// of 1.2000, so it is not executed and its state is still Активный.
TEST_F(ScriptHostTest, OrderFieldsComeBackAsTheirKinds)
{
    ScriptTradingSystem& system
        = attach("// orders\n"
                 "begin\n"
                 "  if Num = 1 then SetOrder(1.15, -10000);\n"
                 "  if Num = 2 then\n"
                 "  begin\n"
                 "    AddToLog(VarToStr(GetOrder(oLot)) + '|' + VarToStr(VarType(GetOrder(oLot))));\n"
                 "    AddToLog(VarToStr(GetOrder(oRate) + 1) + '|' + VarToStr(GetOrder(oState)));\n"
                 "    AddToLog(VarToStr(GetOrder(6, 0)) + '|' + VarToStr(GetOrder(6, 9)));\n"
                 "  end;\n"
                 "end.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    step(2);
    const std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 3U);
    // The script's three lines are the last in the log, so they are counted from the end; whatever
    // the dealer logged before them does not matter.
    const std::size_t n = lines.size();
    // The lot is text (VarType 256 or 258 for a string), the rate a real, code 6 the number.
    EXPECT_NE(lines[n - 3].find("-10000|25"), std::string::npos) << lines[n - 3];
    // Adding 1 to the field proves that it is a number: 1.15 becomes 2.15.
    EXPECT_NE(lines[n - 2].find("2.15|Активный"), std::string::npos) << lines[n - 2]; // 1.15 + 1
    // For code 6 the first order answers with its number, 1. There is no order 9, and an absent
    // order gives 0 and not an error.
    EXPECT_NE(lines[n - 1].find("1|0"), std::string::npos) << lines[n - 1];
}

} // namespace

namespace {

// Records the general error reports of a run so that a test can count and read them. Other events
// keep the base class's behaviour.
class GeneralErrors final : public TradingEvents {
public:
    // The view is copied into a string of its own, since the text behind it need not outlive the
    // call.
    void generalError(std::string_view message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

struct ReadBackCase {
    const char* name;
    const char* statement;
    const char* variable; // named in the message
};

// Each statement compiles, because the faulty value is noticed only when the host reads the
// variable back after the run. Layers must be an array with two dimensions, layer and attribute; a
// plain number and a one-dimensional array both fail.
const ReadBackCase kReadBackCases[] = {
    { "layers_not_an_array", "Layers:= 5;", "Layers" },
    { "layers_one_dimension", "Layers:= VarArrayCreate([0, 4], varVariant);", "Layers" },
    { "set_lot_text", "SetLot:= 'abc';", "" },
    { "candle_colour_text", "CandleColor:= 'red';", "" },
    { "terminate_text", "Terminate:= 'maybe';", "" },
};

class ReadBackTest : public ScriptHostTest, public ::testing::WithParamInterface<ReadBackCase> { };

// A value the script leaves that does not convert is the general error report; the run stops and
// no trade is made.
TEST_P(ReadBackTest, ValueThatDoesNotConvertStopsTheRun)
{
    GeneralErrors errors;
    desk.events = &errors;
    // A valid SetLot comes first, so in the cases that leave it alone a lot of 10000 is waiting.
    // The position must still be 0: one value that cannot be read cancels the candle's deal as a
    // whole.
    ScriptTradingSystem& system
        = attach(std::string("// read-back\nbegin\n  SetLot:= 10000;\n  ") + GetParam().statement + "\nend.");
    ASSERT_EQ(system.compileError(), nullptr) << system.compileError()->message;
    step(1);
    EXPECT_FALSE(loopRunning);
    // Exactly one report: the faulty value must not be announced again further up the call chain.
    ASSERT_EQ(errors.messages.size(), 1U);
    EXPECT_NE(errors.messages.front().find(GetParam().variable), std::string::npos) << errors.messages.front();
    EXPECT_EQ(chart.trading.position.openLot, 0);
    // The recorder is a local object and dies before the fixture's desk, so the desk must not keep
    // pointing to it.
    desk.events = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Variables, ReadBackTest, ::testing::ValuesIn(kReadBackCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

namespace {

TEST_F(ScriptHostTest, ScriptThatAssignsNothingTradesNothingAndDrawsNothing)
{
    // Width and colour are left in the Layers array from an earlier run: without a rate they draw
    // nothing, and SetLot and CandleColor are reset before every run.
    desk.layers.reset(5);
    // The width is set on candle 1 and never again, so the check after the loop shows that it
    // lasted to candle 6 while the rates stayed 0.
    ScriptTradingSystem& system = attach("// nothing\nbegin\n  if Num = 1 then Layers[3, lrWidth]:= 2;\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    for (int num = 1; num <= 6; ++num) {
        step(num);
        // Read after the run: the script did not touch SetLot, so it still shows the 0 it was
        // reset to.
        EXPECT_EQ(system.instance().variable("SetLot").toInt64(), 0) << num;
        EXPECT_DOUBLE_EQ(chart.candle(num).candleColor, -1.0) << num;
        for (int layer = 1; layer <= chart.layersCount; ++layer)
            EXPECT_DOUBLE_EQ(chart.layerValue(num, layer, LayerAttribute::Rate), 0.0) << num << " " << layer;
    }
    EXPECT_DOUBLE_EQ(chart.layerValue(6, 3, LayerAttribute::Width), 2.0);
    EXPECT_EQ(chart.trading.position.openLot, 0);
    EXPECT_EQ(chart.trading.statistics.tradeCount, 0);
}

// One position variable and its value on the candle after the opening. The flat value needs no
// column, as it is 0 of kind Byte for each of them.
struct PositionValueCase {
    const char* name;
    const char* variable;
    double opened; // on the candle after the opening
};

// Bought 10000 at the close of candle 1 (1.2010, the spread is charged on the deal). Candle 2 is a
// new day: the roll-over carries the position to candle 2's date and close (1.2020) before the
// script runs, so TodayProfit is 0 and PosProfit (1.2020 - 1.2010) * 10000 = 10 dollars.
const PositionValueCase kPositionValues[] = {
    { "open_date", "OpenDate", 45001 },   { "carry_date", "CarryDate", 45002 }, { "open_time", "OpenTime", 0 },
    { "carry_time", "CarryTime", 0 },     { "open_rate", "OpenRate", 1.201 },   { "carry_rate", "CarryRate", 1.202 },
    { "today_profit", "TodayProfit", 0 }, { "pos_profit", "PosProfit", 10 },
};

class PositionValueTest : public ScriptHostTest, public ::testing::WithParamInterface<PositionValueCase> { };

// Follows one position through four candles. SetLot is the size of a deal and not a target: +10000
// opens on candle 1, and -10000 on candle 2 brings the position back to 0. Each deal appears in
// PrevState on the following candle.
TEST_P(PositionValueTest, ZeroWhenFlatTheOpeningAfterwards)
{
    ScriptTradingSystem& system = attach("// position\nbegin\n  if Num = 1 then SetLot:= 10000;\n"
                                         "  if Num = 2 then SetLot:= -10000;\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    const char* name = GetParam().variable;
    step(1);
    // The kind matters as much as the value. OpenTime, for instance, is 0 both when flat and when
    // open, and only Byte against Real tells the two apart.
    EXPECT_EQ(system.instance().variable(name).kind(), ValueKind::Byte);
    EXPECT_EQ(system.instance().variable(name).toReal(), 0.0);
    // The position is already open here, though the variables checked above still describe the
    // moment before the run.
    ASSERT_EQ(chart.trading.position.openLot, 10000);
    step(2); // the variables describe the position opened on candle 1; the script closes it
    // The closing deal has been made by now, but the variables keep what was given to the script
    // before its run.
    EXPECT_EQ(system.instance().variable(name).kind(), ValueKind::Real);
    EXPECT_NEAR(system.instance().variable(name).toReal(), GetParam().opened, 1e-9);
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "ОТКРЫТИЕ");
    step(3); // flat again
    EXPECT_EQ(system.instance().variable(name).kind(), ValueKind::Byte);
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "ЗАКРЫТИЕ");
    step(4);
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "");
}

INSTANTIATE_TEST_SUITE_P(Variables, PositionValueTest, ::testing::ValuesIn(kPositionValues),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

namespace {

// Only the variables a script names are written and read back per candle; the others must still
// act and read as if they had been written before every run.
TEST_F(ScriptHostTest, ParameterNamedLikeAnUnusedVariableStillActs)
{
    // The script never names CandleColor or SetLot: the external parameters of those names write
    // their slots, and the read-back takes them.
    chart.trading.parameterNames = { "CandleColor", "SetLot" };
    // Matched to the names by position: colour 7 and a lot of 10000. The script's only condition,
    // Num = 0, is never true, so both effects can come from the parameters alone.
    chart.trading.parameterValues = { 7, 10000 };
    ScriptTradingSystem& system = attach("// parameters\nbegin\n  if Num = 0 then AddToLog('never');\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    step(1);
    EXPECT_DOUBLE_EQ(chart.candle(1).candleColor, 7.0);
    EXPECT_EQ(chart.trading.position.openLot, 10000);
}

// Reading a variable from outside must give the current value even if the script never names it,
// so that skipping the unused ones cannot be noticed.
TEST_F(ScriptHostTest, UnusedVariablesReadByNameShowTheLastPublication)
{
    ScriptTradingSystem& system = attach("// uses Num only\nbegin\n  if Num = 1 then SetLot:= 10000;\nend.");
    ASSERT_EQ(system.compileError(), nullptr);
    // Num occurs in the script and OpenRate does not. This makes sure that the reads below really
    // concern variables that are skipped during a run.
    EXPECT_TRUE(system.instance().usesVariable(system.instance().variableHandle("Num")));
    EXPECT_FALSE(system.instance().usesVariable(system.instance().variableHandle("OpenRate")));
    step(1);
    step(2);
    // OpenLot, OpenRate and Account were never written into the script on these candles.
    EXPECT_EQ(system.instance().variable("OpenLot").toInt64(), 10000);
    EXPECT_DOUBLE_EQ(system.instance().variable("OpenRate").toReal(), chart.trading.position.openRate);
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "ОТКРЫТИЕ");
    // Evaluated without a dealer: unlike the chart functions, the variables can be read without
    // one. Cnt is 40 and OpenLot 10000, which gives 10040.
    const kestrelon::engine::EvaluationResult shown = system.evaluate("Cnt + OpenLot");
    ASSERT_TRUE(shown.ok) << shown.text;
    EXPECT_EQ(shown.text, "10040");
    // PrevState must also be emptied for a script that does not use it; a value kept from candle 2
    // would still show the opening.
    step(3);
    EXPECT_EQ(system.instance().variable("PrevState").toText(), "");
    EXPECT_DOUBLE_EQ(system.instance().variable("Account").toReal(), chart.trading.account.account);
}

} // namespace
