// The example trading system of the script-language notes, written in each of the four syntaxes,
// run over three fake candles (Num = 1..3, MinCandle = 1, Cnt = 3) against a small fake host:
// every syntax must end each candle with the same SetLot, CandleColor and Layers[1, 1..4] and
// write exactly one log line, on candle 3. Also: host-function defaults from every syntax,
// evaluation of "=" expressions and the line hook's positions in C++Script and JScript.

#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/vm/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrelon::engine {
namespace {

// SetLot is written twice per candle. LotParam "Дх2" contains "х", so the first write takes the
// text from position 3, "2", and gives 1000 * 2 = 2000; the try block then converts the whole of
// "Дх2", fails and leaves 0. The first StrToInt stands outside the try, so its handler would not
// catch a failure there. The four example texts must keep the same meaning, because one expected
// state is compared with them all.
const char* const kPascalExample = R"SCRIPT(// My system
const
  Up = 1;
  Down = -1;
var
  High, Low: real;
  Trend, SignalCount: integer;     // no initialisers: the values persist from candle to candle

procedure SetLayers;
begin
  Layers[1, lrRate] := Move;       // Move called with all its defaults
  Layers[1, lrWidth] := 2;
  Layers[1, lrColor] := clTeal;
  Layers[1, lrLineType] := psSolid;
end;

begin
  SetLayers;
  High := Get(_High);
  Low := Get(_Low);
  if Num = MinCandle then
  begin
    Trend := 0;
    SignalCount := 0;
  end;
  case Trend of
    Up:   CandleColor := clRed;
    Down: CandleColor := clFuchsia;
  end;
  if Pos('х', LotParam) > 0 then   // Cyrillic "х", as in "Дх2"
    SetLot := LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
  if VarToStr(GetOrder(oState)) = osActive then DeleteOrders;
  try
    SetLot := StrToInt(LotParam);
  except
    SetLot := 0;
  end;
  if Num = Cnt then AddToLog('Всего сигналов: ' + IntToStr(SignalCount));
end.
)SCRIPT";

// The main program is the bare block after SetLayers. Its case branches have no break: in this
// dialect a branch ends at the next label, so Trend = 1 would give clRed without running on into
// clFuchsia. With Trend at 0 neither branch is taken, so the run shows that the switch compiles
// and is passed over, not how a branch ends.
const char* const kCppExample = R"SCRIPT(// My system
#define Up 1
#define Down -1

double High, Low;
int Trend, SignalCount;          // no initialisers: values persist between candles

void SetLayers()
{
  Layers[1, lrRate] = Move();    // Layers[1][lrRate] also works in C++Script
  Layers[1, lrWidth] = 2;
  Layers[1, lrColor] = clTeal;
  Layers[1, lrLineType] = psSolid;
}

{
  SetLayers();
  High = Get(_High);
  Low = Get(_Low);
  if (Num == MinCandle) { Trend = 0; SignalCount = 0; }
  switch (Trend)
  {
    case Up:   CandleColor = clRed;
    case Down: CandleColor = clFuchsia;
  }
  if (Pos("х", LotParam) > 0)
    SetLot = LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
  if (VarToStr(GetOrder(oState)) == osActive) DeleteOrders();
  try
  {
    SetLot = StrToInt(LotParam);
  }
  except
  {
    SetLot = 0;
  }
  if (Num == Cnt) AddToLog("Всего сигналов: " + IntToStr(SignalCount));
}
)SCRIPT";

// The top-level statements are the main program. Trend must get its 0 on candle 1 before the
// switch reads it; on candles 2 and 3 the MinCandle branch is skipped and the value kept from
// candle 1 is used.
const char* const kJsExample = R"SCRIPT(// My system
var Up = 1, Down = -1;           // JScript has no const; re-assigned on every run (harmless here)
var High, Low, Trend, SignalCount;  // no initialisers: values persist (Null until first set)

function SetLayers()
{
  Layers[1, lrRate] = Move();
  Layers[1, lrWidth] = 2;
  Layers[1, lrColor] = clTeal;
  Layers[1, lrLineType] = psSolid;
}

SetLayers();
High = Get(_High);
Low = Get(_Low);
if (Num == MinCandle) { Trend = 0; SignalCount = 0; }
switch (Trend)
{
  case Up:   CandleColor = clRed;
  case Down: CandleColor = clFuchsia;
}
if (Pos("х", LotParam) > 0)
  SetLot = LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
if (VarToStr(GetOrder(oState)) == osActive) DeleteOrders();
try
{
  SetLot = StrToInt(LotParam);
}
except
{
  SetLot = 0;
}
if (Num == Cnt) AddToLog("Всего сигналов: " + IntToStr(SignalCount));
)SCRIPT";

// SetLayers, Move and DeleteOrders are called by bare name, without parentheses, and & joins the
// log text. The one-line If carries two assignments separated by a colon.
const char* const kBasicExample = R"SCRIPT(' My system
Dim Up = 1, Down = -1             ' no constants in BasicScript
Dim High, Low, Trend, SignalCount ' Variants: Null until first set, then persist between candles

Sub SetLayers
  Layers[1, lrRate] = Move
  Layers[1, lrWidth] = 2
  Layers[1, lrColor] = clTeal
  Layers[1, lrLineType] = psSolid
End Sub

SetLayers
High = Get(_High)
Low = Get(_Low)
If Num = MinCandle Then Trend = 0 : SignalCount = 0
Select Case Trend
  Case Up: CandleColor = clRed
  Case Down: CandleColor = clFuchsia
End Select
If Pos("х", LotParam) > 0 Then SetLot = LotValid(Account * StrToInt(Copy(LotParam, 3, 3)))
If VarToStr(GetOrder(oState)) = osActive Then DeleteOrders
Try
  SetLot = StrToInt(LotParam)
Catch
  SetLot = 0
End Try
If Num = Cnt Then AddToLog("Всего сигналов: " & IntToStr(SignalCount))
)SCRIPT";

// What the fake host saw and what the script left after each candle.
struct HostRecord {
    // Each entry is prefixed with the candle number, so comparing the texts also checks when the
    // line was written.
    std::vector<std::string> log;
    // The arguments are recorded after the defaults are filled in, and the name arrives in
    // capitals although it is declared as "Get".
    std::vector<std::string> getCalls; // "GET 2 1"
    int deleteOrdersCalls = 0;
    // Current candle, set by setCandle before each run; Get, GetOrder and AddToLog read it.
    int num = 0;
};

// The host functions are captureless and shared by all the scripts, so they reach the current
// test's record through this pointer. It must point to a live record while a script that calls
// Get, GetOrder, DeleteOrders or AddToLog is running; tests that leave it null run scripts that
// call none of them.
HostRecord* g_record = nullptr;

// Get(p, n) = 10 * p + n + Num / 10, Move = 1.5, LotValid(x) = x, GetOrder(oState) is
// osActive on candle 2 only.
GlobalScope& fakeHost()
{
    // Built once on first use and then shared by every ScriptInstance in these tests; it is not
    // deleted. Anything that differs between runs therefore belongs in the record, not in the
    // scope.
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        s->addConstant("_High", "integer", Value(2));
        s->addConstant("_Low", "integer", Value(3));
        // The lr constants are the second index into Layers, so 1..4 is also the order in which
        // runExample lists the results.
        s->addConstant("lrRate", "integer", Value(1));
        s->addConstant("lrWidth", "integer", Value(2));
        s->addConstant("lrColor", "integer", Value(3));
        s->addConstant("lrLineType", "integer", Value(4));
        s->addConstant("oState", "integer", Value(1));
        // Must stay the same text as GetOrder returns on candle 2: the scripts compare the two as
        // strings to decide whether to call DeleteOrders.
        s->addConstant("osActive", "string", Value("Активный"));
        // The declaration is written in Pascal form whatever syntax the calling script uses, and
        // the defaults are taken from it: a bare Get arrives here as 6 and 1.
        s->addFunction("function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Host", "", [](CallContext& c) {
            std::string call(c.name());
            // argCount includes the defaulted arguments, so Get(_High) is recorded as "GET 2 1".
            for (std::size_t i = 0; i < c.argCount(); ++i)
                call += " " + c.arg(i).displayText();
            g_record->getCalls.push_back(call);
            // Get(_High) on candle 1 gives 10 * 2 + 1 + 0.1 = 21.1.
            return Value(10.0 * c.realArg(0) + c.realArg(1) + g_record->num / 10.0);
        });
        s->addFunction("function Move(Param: integer = 0): real", "Host", "", [](CallContext&) { return Value(1.5); });
        s->addFunction("function LotValid(Lot: real): real", "Host", "",
                       [](CallContext& c) { return Value(c.realArg(0)); });
        // On candles 1 and 3 the empty text differs from osActive, so the scripts skip
        // DeleteOrders.
        s->addFunction("function GetOrder(Param: integer): variant", "Host", "",
                       [](CallContext&) { return g_record->num == 2 ? Value("Активный") : Value(""); });
        s->addFunction("procedure DeleteOrders", "Host", "", [](CallContext&) {
            ++g_record->deleteOrdersCalls;
            return Value();
        });
        s->addFunction("procedure AddToLog(Text: string)", "Host", "", [](CallContext& c) {
            g_record->log.push_back("candle " + std::to_string(g_record->num) + ": " + c.textArg(0));
            return Value();
        });
        return s;
    }();
    return *scope;
}

// Results are kept as display text, so one comparison covers integers, reals and colours alike,
// and a value of the wrong kind shows up as a different text.
struct CandleState {
    std::string setLot, candleColor, layers;
    bool operator==(const CandleState&) const = default;
};

// Lets GoogleTest print a readable state when EXPECT_EQ finds a difference.
std::ostream& operator<<(std::ostream& out, const CandleState& s)
{
    return out << "SetLot=" << s.setLot << " CandleColor=" << s.candleColor << " Layers=" << s.layers;
}

struct ExampleRun {
    std::vector<CandleState> candles;
    HostRecord record;
};

// Compiles the text once and runs the same instance for three candles, so the script's own
// variables live on from one run to the next as they would in the host. The state is read back
// after each run, before setCandle overwrites it for the next one.
ExampleRun runExample(Syntax syntax, const char* text)
{
    ExampleRun result;
    // The record sits inside the result, so what the host functions write during the runs is
    // returned along with the candle states.
    g_record = &result.record;
    ScriptInstance script(fakeHost());
    script.setSyntax(syntax);
    script.setText(text);
    // Rewrites all the host variables, including those the script changed, so that a candle cannot
    // pass on values left over from the one before.
    auto setCandle = [&](int num) {
        result.record.num = num;
        script.setVariable("Num", Value(num));
        script.setVariable("MinCandle", Value(1));
        script.setVariable("Cnt", Value(3));
        script.setVariable("LotParam", Value("Дх2"));
        script.setVariable("Account", Value(1000));
        // -1 marks a variable the script has not touched: SetLot must turn into 0, while
        // CandleColor must still be -1 at the end.
        script.setVariable("SetLot", Value(-1));
        script.setVariable("CandleColor", Value(-1));
        // A new array for each candle, with row 1 and columns 1 to 5. The scripts fill columns 1
        // to 4, and SetLayers has to do so again on each run.
        Value layers = Value::array({ ArrayBounds { 1, 1 }, ArrayBounds { 1, 5 } });
        script.setVariable("Layers", layers);
    };
    // Sets the host variables before compiling, so that names such as Num and Layers already exist
    // when the script is compiled; the loop then sets candle 1 again.
    setCandle(1);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(script.compile()) << script.firstError().position() << " " << script.firstError().message;
    for (int num = 1; num <= 3; ++num) {
        setCandle(num);
        RunResult run = script.run();
        EXPECT_TRUE(run.ok()) << "candle " << num << ": " << run.position() << " " << run.message;
        CandleState state;
        state.setLot = script.variable("SetLot").displayText();
        state.candleColor = script.variable("CandleColor").displayText();
        Value layers = script.variable("Layers");
        // If the script replaced Layers with something that is no array, nothing is indexed and
        // the text stays empty, which then fails the comparison. Otherwise the four values are
        // joined by commas.
        for (std::int64_t i = 1; i <= 4 && layers.isArray(); ++i)
            state.layers += (i > 1 ? "," : "") + layers.element({ 1, i }).displayText();
        result.candles.push_back(state);
    }
    // The record is about to leave with the result, so the pointer must not outlive this function.
    g_record = nullptr;
    return result;
}

struct ExampleCase {
    const char* name;
    Syntax syntax;
    // Address of one of the script constants above, hence the extra dereference in the test.
    const char* const* text;
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
const ExampleCase kExamples[] = {
    { "PascalScript", Syntax::PascalScript, &kPascalExample },
    { "CppScript", Syntax::CppScript, &kCppExample },
    { "JScript", Syntax::JScript, &kJsExample },
    { "BasicScript", Syntax::BasicScript, &kBasicExample },
};

class ExampleSystemTest : public ::testing::TestWithParam<ExampleCase> { };

TEST_P(ExampleSystemTest, EndsEachCandleAsTheOtherSyntaxes)
{
    ExampleRun run = runExample(GetParam().syntax, *GetParam().text);
    // StrToInt("Дх2") fails inside the try, so the handler leaves SetLot 0 on every candle;
    // CandleColor stays as the host wrote it (Trend is 0: no case matches);
    // Layers[1] = Move 1.5, width 2, clTeal = $808000 = 8421376, psSolid = 0.
    const CandleState expected { "0", "-1", "1.5,2,8421376,0" };
    ASSERT_EQ(run.candles.size(), 3u);
    for (const CandleState& c : run.candles)
        EXPECT_EQ(c, expected);
    // Comparing the whole list also proves that candles 1 and 2 logged nothing. The count is 0
    // because no script increases SignalCount.
    EXPECT_EQ(run.record.log, std::vector<std::string> { "candle 3: Всего сигналов: 0" });
    EXPECT_EQ(run.record.deleteOrdersCalls, 1); // GetOrder(oState) is osActive on candle 2 only
    // High and Low: Get(_High) and Get(_Low), the second argument from the declared default.
    ASSERT_EQ(run.record.getCalls.size(), 6u);
    // Six calls are two per candle; the first two belong to candle 1, High before Low.
    EXPECT_EQ(run.record.getCalls[0], "GET 2 1");
    EXPECT_EQ(run.record.getCalls[1], "GET 3 1");
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, ExampleSystemTest, ::testing::ValuesIn(kExamples),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Host-function defaults fill in whatever syntax calls: Get, Get(), Get(_High), Get(_High, 3).
struct DefaultsCase {
    const char* name;
    Syntax syntax;
    const char* text;
};

// The C++Script row declares its variables, while the JScript row relies on undeclared names being
// created by assignment. Both must make the four calls in the same order, since the recorded list
// is compared in order.
const DefaultsCase kDefaults[] = {
    { "CppScript", Syntax::CppScript, "Variant a, b, c, d;\n{ a = Get; b = Get(); c = Get(_High); d = Get(_High, 3); }" },
    { "JScript", Syntax::JScript, "a = Get; b = Get(); c = Get(_High); d = Get(_High, 3);" },
};

class HostDefaultsTest : public ::testing::TestWithParam<DefaultsCase> { };

TEST_P(HostDefaultsTest, FillsTrailingArguments)
{
    HostRecord record;
    g_record = &record;
    ScriptInstance script(fakeHost());
    script.setSyntax(GetParam().syntax);
    script.setText(GetParam().text);
    ASSERT_TRUE(script.compile()) << script.firstError().position() << " " << script.firstError().message;
    EXPECT_TRUE(script.run().ok());
    // Cleared before the local record goes out of scope.
    g_record = nullptr;
    EXPECT_EQ(record.getCalls, (std::vector<std::string> { "GET 6 1", "GET 6 1", "GET 2 1", "GET 2 3" }));
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, HostDefaultsTest, ::testing::ValuesIn(kDefaults),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// A plain TEST may use this suite name beside the TEST_P above: the instantiated suite is
// registered as "Syntaxes/HostDefaultsTest", so GoogleTest does not see two fixtures in one suite.
TEST(HostDefaultsTest, TooManyArgumentsIsACompileErrorInEverySyntax)
{
    for (auto [syntax, text] : { std::pair { Syntax::CppScript, "{\n  Get(1, 2, 3);\n}" },
                                 std::pair { Syntax::JScript, "x = 1;\nGet(1, 2, 3);" } }) {
        ScriptInstance script(fakeHost());
        script.setSyntax(syntax);
        script.setText(text);
        EXPECT_FALSE(script.compile());
        EXPECT_EQ(script.firstError().line, 2) << syntaxName(syntax);
        EXPECT_EQ(script.firstError().message, "Too many actual parameters") << syntaxName(syntax);
    }
}

// The editor's "=" evaluation wraps the text as an expression of the script's syntax and sees
// the script's globals.
struct EvaluationCase {
    const char* name;
    Syntax syntax;
    const char* script;
    const char* expression;
    bool ok;
    // The displayed value when ok is true, otherwise the error message.
    const char* text;
};

// The parentheses in CppPascalPrecedence matter: && binds tighter than ==, so without them 1 && 2
// would be grouped first. In the last row the expression ends after x, and the "=" left over is
// what gets reported.
const EvaluationCase kEvaluations[] = {
    { "CppSum", Syntax::CppScript, "{ }", "1+2", true, "3" },
    { "CppSeesGlobals", Syntax::CppScript, "int Count = 4;\n{ }", "Count * 2", true, "8" },
    { "CppIntegerDivision", Syntax::CppScript, "{ }", "7 div 2", true, "3" },
    { "CppPascalPrecedence", Syntax::CppScript, "{ }", "(1 == 1) && (2 == 2)", true, "True" },
    { "CppSyntaxError", Syntax::CppScript, "{ }", "1 +", false, "Expression expected" },
    { "JsSum", Syntax::JScript, "", "1+2", true, "3" },
    { "JsSeesGlobals", Syntax::JScript, "var s = \"ab\";", "s + \"c\"", true, "abc" },
    { "JsAssignmentIsNoExpression", Syntax::JScript, "", "x = 1", false, "end of text expected" },
};

class EvaluationTest : public ::testing::TestWithParam<EvaluationCase> { };

TEST_P(EvaluationTest, EvaluatesInTheScriptsSyntax)
{
    const EvaluationCase& c = GetParam();
    ScriptInstance script(fakeHost());
    script.setSyntax(c.syntax);
    script.setText(c.script);
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    // The script must run before the evaluation, because a JScript initialiser is an assignment in
    // the main program: s is "ab" only after the run.
    ASSERT_TRUE(script.run().ok());
    EvaluationResult result = script.evaluate(c.expression);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, EvaluationTest, ::testing::ValuesIn(kEvaluations),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The line hook sees each executed statement's "line:column"; a loop statement once when entered.
TEST(LineHookTest, ReportsStatementPositionsInCppAndJs)
{
    const std::pair<Syntax, const char*> scripts[] = {
        { Syntax::CppScript, "int i;\n{\n  i = 0;\n  while (i < 2)\n    i++;\n}" },
        { Syntax::JScript, "var i;\n  i = 0;\nwhile (i < 2)\n    i++;" },
    };
    // The declaration and the enclosing block give no event. In the first script i = 0 is at 3:3,
    // the while at 4:3, and i++ at 5:5 is seen twice, for i = 0 and i = 1; the failing third test
    // of the condition adds nothing.
    const std::vector<std::string> expected[] = {
        { "3:3", "4:3", "5:5", "5:5" },
        { "2:3", "3:1", "4:5", "4:5" },
    };
    // Scripts and expected lists are paired by index.
    for (int k = 0; k < 2; ++k) {
        ScriptInstance script(fakeHost());
        script.setSyntax(scripts[k].first);
        script.setText(scripts[k].second);
        std::vector<std::string> seen;
        // Continue lets the run go on after each event, so the list covers the whole script.
        script.setLineHook([&](const LineEvent& e) {
            seen.push_back(e.position());
            return HookAction::Continue;
        });
        ASSERT_TRUE(script.compile()) << script.firstError().message;
        EXPECT_TRUE(script.run().ok());
        EXPECT_EQ(seen, expected[k]) << syntaxName(scripts[k].first);
    }
}

} // namespace
} // namespace kestrelon::engine
