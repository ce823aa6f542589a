// The host side of the engine: global scope (constants, functions from declaration texts),
// instance variables (by name and by handle), the line hook, evaluation, interrupts, and the
// workbench's own pattern of use (variables written before compiling and before every run).

#include "engine/host/ScriptInstance.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <sstream>

namespace {

using namespace kestrelon::engine;

// The 22 declaration texts of the workbench's script interface.
struct DeclarationCase {
    const char* name;
    const char* text;
    // Counted by name, not by group: "OpenRate, CloseRate: real" adds two.
    std::size_t params;
    // Parameters without a default, which a call has to pass. Profit has four parameters, and the
    // two with defaults leave two required.
    std::size_t required;
};
// The name of a row serves three times: as the name given to addFunction, as the key for
// findFunction and as the gtest name of the case. It must therefore match the name in the
// declaration text and be a plain identifier.
constexpr DeclarationCase kDeclarations[] = {
    { "SimpleRoundTo", "function SimpleRoundTo(const AValue: Double; const ADigit: Integer = -2): Double", 2, 1 },
    { "Sign", "function Sign(AValue: real): integer", 1, 1 },
    { "AddItems", "function AddItems(Rate: real; Items: integer = 0): real", 2, 1 },
    { "USDIsBased", "function USDIsBased(Currency: string): boolean", 1, 1 },
    { "Profit", "function Profit(OpenRate, CloseRate: real; Lot: integer = 10000; Currency: string = ''): real", 4, 2 },
    { "Get",
      "function Get(Param: integer = 6; CandlesCnt: integer = 1; Candle: integer = 0; Param0: real = 0; Range: "
      "integer = 5; Absent1: real = -1; Small1: integer = -1; Average1: integer = -1; CandlesP1: integer = -1; "
      "Mode1: integer = -1): real",
      10, 0 },
    { "SetOrder",
      "function SetOrder(OrdRate: real = 0; OrdLot: integer = 10000; Items: integer = 0; OrderType: string = ''; "
      "ID: integer = 0): boolean",
      5, 0 },
    { "GetOrder", "function GetOrder(Param: integer = 5; ID: integer = 1): variant", 2, 0 },
    { "DeleteOrders", "function DeleteOrders(ID: integer = 0): boolean", 1, 0 },
    { "ItemsBetween", "function ItemsBetween(Rate1: real; Rate2: real = 0; AbsItems: boolean = False): integer", 3, 1 },
    { "AddToLog", "procedure AddToLog(str: string)", 1, 1 },
    { "LotValid", "function LotValid(Lot: integer = 255): integer", 1, 0 },
    { "TrimLot", "function TrimLot(Lot: integer): integer", 1, 1 },
    { "Spread", "function Spread(Rate: real; ConvertTo: boolean = False; Price: boolean = True): real", 3, 1 },
    { "GetPeriodCandle", "function GetPeriodCandle(Num1: integer; ResultPeriod: string; Param: byte = 0): real", 3, 2 },
    { "ChangeAccount", "procedure ChangeAccount(Value: real = 0)", 1, 0 },
    { "GetMarginRate", "function GetMarginRate(Acc: real; OpenRate: real; Lot: integer = 10000): real", 3, 2 },
    { "SingleCourse_ON", "procedure SingleCourse_ON(Note: string)", 1, 1 },
    { "CrossMA",
      "function CrossMA(Period1, Period2: integer; ItemsBefore: integer = 0; ItemsAfter: integer = 2; Candle: "
      "integer = 0): integer",
      5, 2 },
    { "Move", "function Move(Candles: integer = 10; Param: integer = 6; Candle: integer = 0): real", 3, 0 },
    { "PriceChannel", "function PriceChannel(Candles: integer = 10; Param: integer = 5; Candle: integer = 0): real", 3, 0 },
    { "Fibo", "function Fibo(BeginRate, EndRate: real; Level: real = 0.3820): real", 3, 2 },
};

class DeclarationTest : public ::testing::TestWithParam<DeclarationCase> { };

TEST_P(DeclarationTest, ParsesWithDefaults)
{
    GlobalScope scope;
    scope.addConstant("BID", "boolean", Value(true));
    const DeclarationCase& c = GetParam();
    // addFunction hands back a Diagnostic when it refuses a declaration, so an empty optional
    // means success. The same holds for the EXPECT_FALSE and ASSERT_FALSE checks around
    // addFunction in the tests below.
    std::optional<Diagnostic> error = scope.addFunction(c.text, "Special", c.name, [](CallContext&) { return Value(); });
    ASSERT_FALSE(error.has_value()) << error->position() << " " << error->message;
    const FunctionInfo* f = scope.findFunction(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->params.size(), c.params);
    EXPECT_EQ(f->requiredCount, c.required);
    EXPECT_EQ(f->upperName, upperName(c.name));
}

INSTANTIATE_TEST_SUITE_P(Workbench, DeclarationTest, ::testing::ValuesIn(kDeclarations),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DeclarationParser, DefaultsTakeConstantsNegativeNumbersAndStrings)
{
    GlobalScope scope;
    // The constant has to be added before the declaration that names it, because defaults are
    // resolved while the declaration text is read.
    ASSERT_TRUE(scope.addConstant("Seven", "integer", Value(7)));
    ASSERT_FALSE(
        scope.addFunction("function F(a: integer = Seven; b: real = -1.5; c: string = 'x'; d: boolean = True): integer",
                          "Test", "F", [](CallContext&) { return Value(); }));
    // Declared as F and looked up as f: function names are matched without regard to case.
    const FunctionInfo* f = scope.findFunction("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->params[0].defaultValue.rawInteger(), 7);
    EXPECT_EQ(f->params[1].defaultValue.rawReal(), -1.5);
    EXPECT_EQ(f->params[2].defaultValue.toText(), "x");
    EXPECT_TRUE(f->params[3].defaultValue.rawBoolean());
}

TEST(DeclarationParser, RejectsBadTextsWithAPosition)
{
    GlobalScope scope;
    auto none = [](CallContext&) { return Value(); };
    std::optional<Diagnostic> e1 = scope.addFunction("function G(a: integer): Money", "T", "G", none);
    ASSERT_TRUE(e1.has_value());
    EXPECT_EQ(e1->message, "Unknown type: 'Money'");
    std::optional<Diagnostic> e2 = scope.addFunction("function G(a: integer = NoSuchConstant): real", "T", "G", none);
    ASSERT_TRUE(e2.has_value());
    EXPECT_EQ(e2->message, "Constant expression expected");
    std::optional<Diagnostic> e3 = scope.addFunction("function G(a integer): real", "T", "G", none);
    ASSERT_TRUE(e3.has_value());
    // Positions are line and column, both counted from 1. In "function G(a integer)" the word
    // integer, found where a colon was due, starts at column 14.
    EXPECT_EQ(e3->position(), "1:14");
    // A refused declaration registers nothing, so after three failed attempts the name is still
    // unknown.
    EXPECT_EQ(scope.findFunction("G"), nullptr);
}

TEST(GlobalScopeTest, FirstConstantWins)
{
    GlobalScope scope;
    EXPECT_TRUE(scope.addConstant("_High", "integer", Value(4)));
    // The name differs only in case, so it counts as the same constant. The call returns false and
    // the value stays 4, not 99.
    EXPECT_FALSE(scope.addConstant("_HIGH", "integer", Value(99)));
    EXPECT_FALSE(scope.addConstant("clRed", "integer", Value(1))); // the library's colour stays
    EXPECT_FALSE(scope.addConstant("NewOne", "NoSuchType", Value(1)));
    EXPECT_EQ(scope.findConstant("_high")->value.rawInteger(), 4);
}

// A scope with a recording host function `Get` (all defaults) and a log.
struct Host {
    GlobalScope scope;
    // One row for each call of Get, holding copies of the arguments as the handler received them,
    // with defaults filled in and types converted.
    std::vector<std::vector<Value>> calls;
    std::vector<std::string> log;

    // The handlers for Get and AddToLog capture this, so a Host must not be moved or copied once
    // it is built and must outlive every run that uses its scope.
    Host()
    {
        scope.addConstant("_High", "integer", Value(4));
        scope.addConstant("lrRate", "integer", Value(1));
        scope.addConstant("lrColor", "integer", Value(3));
        EXPECT_FALSE(scope.addFunction("function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Special",
                                       "Get", [this](CallContext& c) {
                                           // The handler sees its name in upper case, although the
                                           // declaration says Get.
                                           EXPECT_EQ(c.name(), "GET");
                                           calls.emplace_back(c.args().begin(), c.args().end());
                                           return Value(1.5);
                                       }));
        EXPECT_FALSE(scope.addFunction("procedure AddToLog(str: string)", "Special", "AddToLog", [this](CallContext& c) {
            log.push_back(c.textArg(0));
            return Value();
        }));
        // The parameter is declared var, so what the handler assigns to arg(0) is written back to
        // the caller's variable.
        EXPECT_FALSE(scope.addFunction("procedure Twice(var x: integer)", "Test", "Twice", [](CallContext& c) {
            c.arg(0) = Value::integer(c.int64Arg(0) * 2);
            return Value();
        }));
        // fail ends the run with this message, so the handler has no value to return. The result
        // type is spelled out because there is no return statement to deduce it from.
        EXPECT_FALSE(scope.addFunction("function Fail(a: integer): integer", "Test", "Fail",
                                       [](CallContext& c) -> Value { c.fail("host says no"); }));
    }
};

// Compiles and runs in one step. Variables the host has set on the instance beforehand are kept,
// so tests can publish their inputs first and then call this.
RunResult runPascal(ScriptInstance& script, const std::string& text)
{
    script.setSyntax(Syntax::PascalScript);
    script.setText(text);
    return script.compileAndRun();
}

TEST(HostFunctions, DefaultsFilledAndArgumentsConverted)
{
    Host host;
    ScriptInstance script(host.scope);
    // Four calls of Get in order: without brackets, with empty brackets, with one constant and
    // with two variants. The first two show that a bare name is a call as well, and the last one
    // forces conversions from a real and from a text to integer.
    RunResult r = runPascal(script, "var v, t: Variant; x: real;\nbegin\n x := Get; x := Get(); x := Get(_High);\n"
                                    " v := 2.1; t := '3'; x := Get(v, t);\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(host.calls.size(), 4U);
    for (const auto& args : host.calls)
        ASSERT_EQ(args.size(), 2U);
    // The script passed nothing in the first call, so 6 and 1 are the defaults of the declaration.
    EXPECT_EQ(host.calls[0][0].rawInteger(), 6);
    EXPECT_EQ(host.calls[0][1].rawInteger(), 1);
    EXPECT_EQ(host.calls[2][0].rawInteger(), 4);
    // 2.1 rounds upward to 3; the text '3' becomes the number 3.
    EXPECT_EQ(host.calls[3][0].kind(), ValueKind::Integer);
    EXPECT_EQ(host.calls[3][0].rawInteger(), 3);
    EXPECT_EQ(host.calls[3][1].rawInteger(), 3);
}

TEST(HostFunctions, TooManyArgumentsIsACompileError)
{
    Host host;
    ScriptInstance script(host.scope);
    // No syntax is set here, so the text relies on a new instance starting out as PascalScript.
    // The surplus argument is on the third line of the text, which the diagnostic has to name.
    script.setText("var x: real;\nbegin\n  x := Get(1, 2, 3);\nend.");
    ASSERT_FALSE(script.compile());
    EXPECT_EQ(script.firstError().message, "Too many actual parameters");
    EXPECT_EQ(script.firstError().line, 3);
}

TEST(HostFunctions, VarParameterWrittenBackByHandler)
{
    Host host;
    ScriptInstance script(host.scope);
    // Twice doubles its own argument and returns nothing. The script then logs n itself, so "42"
    // appears only if the new value reached the variable.
    RunResult r = runPascal(script, "var n: integer;\nbegin\n n := 21; Twice(n); AddToLog(IntToStr(n));\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(host.log, std::vector<std::string>({ "42" }));
}

TEST(HostFunctions, HandlerFailureIsARuntimeErrorWithPosition)
{
    Host host;
    ScriptInstance script(host.scope);
    RunResult r = runPascal(script, "procedure P;\nbegin\n  Fail(1);\nend;\nbegin\n  P;\nend.");
    EXPECT_EQ(r.status, RunStatus::RuntimeError);
    EXPECT_EQ(r.message, "host says no");
    EXPECT_EQ(r.line, 3);
    ASSERT_EQ(r.callStack.size(), 2U);
    EXPECT_EQ(r.callStack[0].routine, "P");
    EXPECT_EQ(r.callStack[1].line, 6);
}

TEST(HostFunctions, ScriptMayShadowAHostName)
{
    Host host;
    ScriptInstance script(host.scope);
    RunResult r = runPascal(script, "function Get: real;\nbegin\n  Result := 7;\nend;\n"
                                    "begin\n  AddToLog(FloatToStr(Get));\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    // The script's own Get takes precedence over the host function of the same name, so the host
    // handler is not reached and the logged 7 comes from the script.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.log, std::vector<std::string>({ "7" }));
}

TEST(Variables, WrittenBeforeCompileAndReadBack)
{
    Host host;
    ScriptInstance script(host.scope);
    script.setVariable("Num", Value(3));
    script.setVariable("LotParam", Value("Дх2"));
    script.setVariable("SetLot", Value(std::int64_t { 0 }));
    // String positions count characters, not UTF-8 bytes: the third character of "Дх2" is the
    // digit, so the result is 3 * 1000 * 2 = 6000. Counted in bytes, the copy would start among
    // the Cyrillic letters and StrToInt would have no number to read.
    RunResult r = runPascal(script, "begin\n  SetLot := Num * 1000 * StrToInt(Copy(LotParam, 3, 3));\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    // Variables are found without regard to case, and the next line shows that an unknown name
    // yields an empty Value instead of an error.
    EXPECT_EQ(script.variable("setlot").rawInteger(), 6000);
    EXPECT_TRUE(script.variable("NoSuchName").isEmpty());
}

TEST(Variables, ScriptGlobalWithAHostNameIsRedeclared)
{
    Host host;
    ScriptInstance script(host.scope);
    script.setVariable("Num", Value(1));
    // A variable set by the host counts as already declared when the script is compiled, so the
    // script may use it but not declare it again. Host functions differ: a script may replace one
    // with a routine of its own, as ScriptMayShadowAHostName shows.
    script.setText("var Num: integer;\nbegin\nend.");
    ASSERT_FALSE(script.compile());
    EXPECT_EQ(script.firstError().message, "Identifier redeclared: 'Num'");
    EXPECT_EQ(script.firstError().position(), "1:5");
}

TEST(Variables, HandleWritesWithoutLookupAndDiesWithClear)
{
    Host host;
    ScriptInstance script(host.scope);
    // Asking for a handle is enough to create the variable. Num has no value yet at this point,
    // but the script below compiles with it.
    VariableHandle num = script.variableHandle("Num");
    script.setText("var Sum: integer;\nbegin\n  Sum := Sum + Num;\nend.");
    ASSERT_TRUE(script.compile());
    // One compile serves all four runs. The host writes only Num before each run, while Sum, a
    // global of the script, carries its value over from the run before.
    for (int candle = 1; candle <= 4; ++candle) {
        ASSERT_TRUE(script.setVariable(num, Value(candle)));
        ASSERT_TRUE(script.run().ok());
    }
    EXPECT_EQ(script.variable("Sum").rawInteger(), 10); // 1 + 2 + 3 + 4, the global persists
    EXPECT_EQ(script.variable(num).rawInteger(), 4);
    script.clear();
    // clear removes the variables, and a handle taken before it is refused: the write returns
    // false and the read gives an empty Value. A host that keeps handles has to fetch them again
    // after a clear.
    EXPECT_FALSE(script.setVariable(num, Value(1)));
    EXPECT_TRUE(script.variable(num).isEmpty());
    EXPECT_TRUE(script.variable("Sum").isEmpty());
}

TEST(Variables, HostTwoDimensionalArrayIndexedFromARoutine)
{
    Host host;
    ScriptInstance script(host.scope);
    // The array has bounds 1..2 and 1..5, and both script and host address elements by these
    // bounds, not from 0.
    Value layers = Value::array({ ArrayBounds { 1, 2 }, ArrayBounds { 1, 5 } });
    script.setVariable("Layers", layers);
    // The elements are assigned inside a procedure, so the host's array must be reachable from
    // routines and be changed in place there, not in a local copy.
    RunResult r = runPascal(script, "procedure SetLayers;\nbegin\n  Layers[1, lrRate] := Get;\n"
                                    "  Layers[2, lrColor] := clTeal;\nend;\nbegin\n  SetLayers;\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    Value back = script.variable("Layers");
    EXPECT_EQ(back.element({ 1, 1 }).rawReal(), 1.5);
    // lrColor is the constant 3, so Layers[2, lrColor] in the script is element { 2, 3 } for the
    // host.
    EXPECT_EQ(back.element({ 2, 3 }).rawInteger(), 0x808000);
    // The host's own copy is untouched (arrays are values).
    EXPECT_TRUE(layers.element({ 1, 1 }).isEmpty());
}

TEST(Variables, HostFunctionMayCreateAVariableDuringARun)
{
    GlobalScope scope;
    // The name argument is left empty here, and the script can still call the function by the name
    // in its declaration text.
    ASSERT_FALSE(scope.addFunction("procedure Publish", "Test", "", [](CallContext& c) {
        for (int i = 0; i < 100; ++i) // enough new variables to move the storage
            c.instance()->setVariable("Fresh" + std::to_string(i), Value(i));
        return Value();
    }));
    ScriptInstance script(scope);
    // The variable a is written before Publish and read after it. The sum is 5 + 1 = 6 only if the
    // running code still finds a once the variables have moved.
    RunResult r = runPascal(script, "var a, b: integer;\nbegin\n  a := 5;\n  Publish;\n  b := a + 1;\nend.");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(script.variable("b").rawInteger(), 6);
    EXPECT_EQ(script.variable("Fresh99").rawInteger(), 99);
}

TEST(LineHook, SeesEachStatementAndMayStop)
{
    Host host;
    ScriptInstance script(host.scope);
    script.setText("var i: integer;\nbegin\n  for i := 1 to 2 do\n    AddToLog('x');\n  AddToLog('end');\nend.");
    ASSERT_TRUE(script.compile());
    std::vector<std::string> seen;
    script.setLineHook([&](const LineEvent& e) {
        seen.push_back(e.position());
        return HookAction::Continue;
    });
    ASSERT_TRUE(script.run().ok());
    // There is one event per statement reached: the for header once at 3:3, its body at 4:5 on
    // each of the two passes, and then the last call at 5:3.
    EXPECT_EQ(seen, std::vector<std::string>({ "3:3", "4:5", "4:5", "5:3" }));
    script.setLineHook([&](const LineEvent& e) { return e.line == 5 ? HookAction::Stop : HookAction::Continue; });
    host.log.clear();
    RunResult r = script.run();
    EXPECT_EQ(r.status, RunStatus::Stopped);
    EXPECT_EQ(host.log, std::vector<std::string>({ "x", "x" }));
    // A null hook switches the events off, and the same compiled script then runs to its end: two
    // 'x' and one 'end' make three lines.
    script.setLineHook(nullptr);
    host.log.clear();
    EXPECT_TRUE(script.run().ok());
    EXPECT_EQ(host.log.size(), 3U);
}

TEST(Evaluate, ExpressionsSeeTheInstance)
{
    Host host;
    ScriptInstance script(host.scope);
    // An expression can be evaluated before the instance has been given any text.
    EXPECT_EQ(script.evaluate("1+2").text, "3");
    script.setVariable("Num", Value(5));
    script.setText("var Trend: integer;\nfunction Twice(x: integer): integer;\nbegin\n  Result := x * 2;\nend;\n"
                   "begin\n  Trend := -1;\nend.");
    ASSERT_TRUE(script.compileAndRun().ok());
    // Trend still has the -1 that the finished run left in it, so the result is 5 * 10 - 1 = 49.
    // The next call shows that routines of the script can be used as well.
    EvaluationResult e = script.evaluate("Num * 10 + Trend");
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.text, "49");
    EXPECT_EQ(script.evaluate("Twice(Num)").text, "10");
    EXPECT_EQ(script.evaluate("'a' + 'b'").text, "ab");
    // A failed evaluation is reported in the result, with ok false and the message in place of the
    // value. Errors found while compiling the expression and errors raised while running it arrive
    // the same way.
    EvaluationResult bad = script.evaluate("1 +");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, "Expression expected");
    EvaluationResult runtime = script.evaluate("1 div 0");
    EXPECT_FALSE(runtime.ok);
    EXPECT_EQ(runtime.text, "Division by zero");
    // The program still runs after evaluations.
    EXPECT_TRUE(script.run().ok());
}

TEST(Interrupt, CallbackStopsARunawayScript)
{
    Host host;
    ScriptInstance script(host.scope);
    RunLimits limits;
    // The interval is kept at one millisecond so that the three callbacks the test waits for come
    // quickly.
    limits.callbackInterval = std::chrono::milliseconds(1);
    script.setLimits(limits);
    int callbacks = 0;
    // The script has no way out of its loop, so the run ends only through the request made on the
    // third callback. The callback gets the instance as its argument and may call requestInterrupt
    // on it directly.
    script.setInterruptCallback([&](ScriptInstance& s) {
        if (++callbacks == 3)
            s.requestInterrupt();
    });
    // The loop body is a try with an empty except. If such a block could catch the interrupt the
    // loop would simply go on, so the interrupt has to pass through it.
    RunResult r = runPascal(script, "begin\n  while True do\n    try\n    except\n    end;\nend.");
    EXPECT_EQ(r.status, RunStatus::RuntimeError);
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(r.message, kInterruptedMessage);
    // No callback follows the one that made the request.
    EXPECT_EQ(callbacks, 3);
    // The flag is cleared when a run starts.
    script.setInterruptCallback(nullptr);
    script.setText("begin\nend.");
    EXPECT_TRUE(script.compileAndRun().ok());
}

TEST(Syntax, LanguageDirectiveAndNames)
{
    // Syntax names are matched without regard to case, and an unknown name gives an empty
    // optional, not a default syntax.
    EXPECT_EQ(syntaxFromName("c++script"), Syntax::CppScript);
    EXPECT_EQ(syntaxName(Syntax::BasicScript), "BasicScript");
    EXPECT_FALSE(syntaxFromName("Cobol").has_value());
    Host host;
    ScriptInstance script(host.scope);
    script.setSyntax(Syntax::CppScript);
    // A PascalScript text compiled as C++Script fails; the directive switches the syntax.
    script.setText("begin\n  AddToLog('p');\nend.");
    EXPECT_FALSE(script.compile());
    // The instance is still set to CppScript. The directive in the first line of the text
    // overrides that setting.
    script.setText("#language PascalScript\nbegin\n  AddToLog('p');\nend.");
    ASSERT_TRUE(script.compileAndRun().ok());
    EXPECT_EQ(host.log, std::vector<std::string>({ "p" }));
}

TEST(Introspection, TreeOfFunctionsVariablesAndBytecode)
{
    Host host;
    ScriptInstance script(host.scope);
    script.setVariable("Num", Value(1));
    script.setText("var Trend: integer;\nbegin\n  Trend := Round(Get);\nend.");
    ASSERT_TRUE(script.compile());
    // The list holds the host's variables as well as the script's globals, told apart by fromHost.
    // Num comes first, having existed before the compile.
    std::vector<VariableInfo> vars = script.variables();
    ASSERT_EQ(vars.size(), 2U);
    EXPECT_EQ(vars[0].name, "Num");
    EXPECT_TRUE(vars[0].fromHost);
    EXPECT_EQ(vars[1].name, "Trend");
    // The type is reported under the engine's own spelling, Integer, though the script wrote
    // integer.
    EXPECT_EQ(vars[1].typeName, "Integer");
    script.setText("var Trend: integer;\nfunction Half(x: real): real;\nbegin\n  Result := x / 2;\nend;\n"
                   "begin\n  Trend := Round(Get);\nend.");
    ASSERT_TRUE(script.compile());
    std::vector<RoutineInfo> routines = script.routines();
    // Only declared routines are listed: the main program block is not counted as one.
    ASSERT_EQ(routines.size(), 1U);
    EXPECT_EQ(routines[0].name, "Half");
    EXPECT_EQ(routines[0].parameterTypes, std::vector<std::string>({ "Real" }));
    EXPECT_EQ(routines[0].resultType, "Real");
    std::vector<const TypeInfo*> classes = host.scope.classes();
    EXPECT_NE(std::find_if(classes.begin(), classes.end(), [](const TypeInfo* t) { return t->name == "TStringList"; }),
              classes.end());
    std::vector<std::string> categories = host.scope.categories();
    EXPECT_NE(std::find(categories.begin(), categories.end(), "Special"), categories.end());
    std::string listing = script.disassemble();
    EXPECT_NE(listing.find("CallHost"), std::string::npos);
    EXPECT_NE(listing.find("Get"), std::string::npos);
    std::ostringstream trace;
    // The stream is handed over by pointer, so it has to stay alive through every run that is
    // traced. The trace names the instructions as they are executed, while the listing above shows
    // them without a run.
    script.setTrace(&trace);
    ASSERT_TRUE(script.run().ok());
    EXPECT_NE(trace.str().find("CallHost"), std::string::npos);
}

// The reference checklist's first item in PascalScript: three fake candles (Num = 1..3,
// MinCandle = 1, Cnt = 3) end with the same SetLot, CandleColor and Layers values and one log line.
TEST(Workbench, TemplateFragmentOverThreeCandles)
{
    GlobalScope scope;
    std::vector<std::string> log;
    scope.addConstant("_High", "integer", Value(4));
    scope.addConstant("_Low", "integer", Value(5));
    scope.addConstant("oState", "integer", Value(0));
    scope.addConstant("osActive", "string", Value("Активный"));
    for (auto [name, v] : { std::pair { "lrRate", 1 }, { "lrWidth", 2 }, { "lrColor", 3 }, { "lrLineType", 4 } })
        scope.addConstant(name, "integer", Value(v));
    // Makes a handler that ignores its arguments and returns one fixed number, so the rates the
    // script works with are known beforehand.
    auto real = [](double v) { return [v](CallContext&) { return Value(v); }; };
    ASSERT_FALSE(scope.addFunction("function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Special", "Get",
                                   real(1.25)));
    ASSERT_FALSE(
        scope.addFunction("function Move(Candles: integer = 10; Param: integer = 6; Candle: integer = 0): real",
                          "Indicators", "Move", real(1.2)));
    // An empty result stands for having no order. Its text differs from osActive, so the script's
    // comparison with the active state is false.
    ASSERT_FALSE(scope.addFunction("function GetOrder(Param: integer = 5; ID: integer = 1): variant", "Special",
                                   "GetOrder", [](CallContext&) { return Value(); }));
    ASSERT_FALSE(scope.addFunction("function DeleteOrders(ID: integer = 0): boolean", "Special", "DeleteOrders",
                                   [](CallContext&) { return Value(true); }));
    // Integer division rounds down to whole thousands: 10999 would become 10000, and the 10000
    // used in this test stays as it is.
    ASSERT_FALSE(scope.addFunction("function LotValid(Lot: integer = 255): integer", "Special", "LotValid",
                                   [](CallContext& c) { return Value::integer(c.int64Arg(0) / 1000 * 1000); }));
    ASSERT_FALSE(scope.addFunction("procedure AddToLog(str: string)", "Special", "AddToLog", [&](CallContext& c) {
        log.push_back(c.textArg(0));
        return Value();
    }));
    // The script uses Num, LotParam, Layers and the other published names without declaring them.
    // Trend and SignalCount are its own globals, set only on the first candle, so the later
    // candles depend on their values lasting from run to run.
    const char* text = R"(// My system
const
  Up = 1;
  Down = -1;
var
  High, Low: real;
  Trend, SignalCount: integer;

procedure SetLayers;
begin
  Layers[1, lrRate] := Move;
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
    Trend := 1;
    SignalCount := 0;
  end;
  case Trend of
    Up:   CandleColor := clRed;
    Down: CandleColor := clFuchsia;
  end;
  Inc(SignalCount);
  if Pos('х', LotParam) > 0 then
    SetLot := LotValid(Account * StrToInt(Copy(LotParam, 3, 3)));
  if VarToStr(GetOrder(oState)) = osActive then DeleteOrders;
  if Num = Cnt then AddToLog('Всего сигналов: ' + IntToStr(SignalCount));
end.)";
    ScriptInstance script(scope);
    // Sets the inputs and also resets the outputs: SetLot to 0, CandleColor to -1 and Layers to an
    // empty array. What is read after a run was therefore produced on that candle and is not left
    // over from the one before.
    auto publish = [&](int num) {
        script.setVariable("Num", Value(num));
        script.setVariable("MinCandle", Value(1));
        script.setVariable("Cnt", Value(3));
        script.setVariable("LotParam", Value("Дх2"));
        script.setVariable("Account", Value(5000.0));
        script.setVariable("SetLot", Value(std::int64_t { 0 }));
        script.setVariable("CandleColor", Value::shortInt(-1));
        script.setVariable("Layers", Value::array({ ArrayBounds { 1, 1 }, ArrayBounds { 1, 5 } }));
    };
    // The first publishing has to come before compile, because the script refers to these
    // variables and they must exist by then.
    publish(1);
    script.setText(text);
    ASSERT_TRUE(script.compile()) << script.firstError().position() << " " << script.firstError().message;
    for (int num = 1; num <= 3; ++num) {
        publish(num);
        RunResult r = script.run();
        ASSERT_TRUE(r.ok()) << r.position() << " " << r.message;
        EXPECT_EQ(script.variable("SetLot").toInt64(), 10000); // 5000 * 2 = 10000
        // Trend becomes 1 on candle 1 and is not changed later, so the case statement takes its Up
        // branch on all three candles and clRed, 255, is the result each time.
        EXPECT_EQ(script.variable("CandleColor").toInt64(), 255);
        Value layers = script.variable("Layers");
        EXPECT_EQ(layers.element({ 1, 1 }).toReal(), 1.2);
        EXPECT_EQ(layers.element({ 1, 2 }).toInt64(), 2);
        EXPECT_EQ(layers.element({ 1, 3 }).toInt64(), 0x808000);
        EXPECT_EQ(layers.element({ 1, 4 }).toInt64(), 0);
    }
    // SignalCount starts at 0 on candle 1 and grows by one on each candle. The line is written
    // only when Num equals Cnt, so there is a single entry and it says 3.
    EXPECT_EQ(log, std::vector<std::string>({ "Всего сигналов: 3" }));
}

} // namespace

namespace {

// The editor may recompile (or clear) the instance while a step run waits in the line hook.
TEST(LineHook, RecompilingFromTheHookEndsTheOldRunSafely)
{
    GlobalScope scope;
    ScriptInstance script(scope);
    script.setText("var i: integer;\nbegin\n  for i := 1 to 3 do\n    i := i;\nend.");
    ASSERT_TRUE(script.compile());
    bool recompiled = false;
    script.setLineHook([&](const LineEvent&) {
        // As the run keeps its own copy of the hook, the hook might be called again after it has
        // been replaced. The flag limits the change to the first call.
        if (!recompiled) {
            recompiled = true;
            // This drops the program whose run is waiting for the hook to return, and the new text
            // is compiled while that old run is still on the call stack.
            script.clear();
            script.setText("var j: integer;\nbegin\n  j := 1;\nend.");
            EXPECT_TRUE(script.compile());
            script.setLineHook(nullptr); // replaces this very hook: the VM keeps its own copy
        }
        // The hook asks for the run to go on, so it is the engine that has to notice the changed
        // program and end the run with an error.
        return HookAction::Continue;
    });
    RunResult r = script.run();
    EXPECT_EQ(r.status, RunStatus::RuntimeError);
    EXPECT_EQ(r.message, "The script was changed while it was running");
    // The new program runs normally afterwards.
    RunResult next = script.run();
    EXPECT_TRUE(next.ok()) << next.message;
    EXPECT_EQ(script.variable("j").rawInteger(), 1);
}

} // namespace

namespace {

TEST(Includes, ResolverSuppliesIncludedDeclarations)
{
    GlobalScope scope;
    std::vector<std::string> log;
    ASSERT_FALSE(scope.addFunction("procedure AddToLog(str: string)", "Special", "", [&](CallContext& c) {
        log.push_back(c.textArg(0));
        return Value();
    }));
    ScriptInstance script(scope);
    std::vector<std::string> asked;
    // The resolver turns a file name into its text. An empty optional means that there is no such
    // file, which becomes the compile error checked at the end of the test.
    script.setIncludeResolver([&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        if (name == "lib.pas")
            return std::string(
                "uses 'more.pas';\nfunction Twice(x: integer): integer;\nbegin\n  Result := x * 2;\nend;\n"
                "begin\n  AddToLog('lib');\nend.");
        if (name == "more.pas")
            return std::string("const Three = 3;\nbegin\nend.");
        return std::nullopt;
    });
    // Both names mean the same file, since case is ignored, so the resolver is not asked a second
    // time. The constant Three is not in lib.pas itself: it comes from more.pas, which lib.pas
    // uses.
    script.setText("uses 'lib.pas', 'LIB.PAS';\nbegin\n  AddToLog(IntToStr(Twice(Three)));\nend.");
    RunResult r = script.compileAndRun();
    ASSERT_TRUE(r.ok()) << r.message;
    // The main block of an included file runs before that of the script, so 'lib' comes first,
    // followed by Twice(Three) = 6.
    EXPECT_EQ(log, std::vector<std::string>({ "lib", "6" }));
    EXPECT_EQ(asked, std::vector<std::string>({ "lib.pas", "more.pas" })); // each file once
    script.setText("uses 'missing.pas';\nbegin\nend.");
    ASSERT_FALSE(script.compile());
    EXPECT_EQ(script.firstError().message, "File not found: 'missing.pas'");
}

} // namespace

namespace {

// Constant arguments of a function that only reads them are handed over in place; a handler that
// is not marked so gets copies, so what it writes into them never reaches the next call.
TEST(HostFunctions, ConstantArgumentsInPlaceOnlyForReadingHandlers)
{
    GlobalScope scope;
    std::vector<std::vector<Value>> seen;
    // Serves both functions. It copies the arguments before it may overwrite one of them, so seen
    // holds what was handed over and not what the handler wrote.
    auto record = [&seen](CallContext& c) {
        seen.emplace_back(c.args().begin(), c.args().end());
        Value sum = Value(c.arg(0).toReal() + c.arg(1).toReal());
        if (c.name() == "SCRATCH")
            c.arg(0) = Value(-100); // a write the next call must not see
        return sum;
    };
    ASSERT_FALSE(scope.addFunction("function Reads(a: integer = 6; b: real = 2): real", "Test", "Reads", record));
    ASSERT_FALSE(scope.addFunction("function Scratch(a: integer = 6; b: real = 2): real", "Test", "Scratch", record));
    // Only Reads gets the mark, which is a promise that its handler never assigns to an argument.
    // The handler keeps it, because the write above is limited to SCRATCH.
    ASSERT_TRUE(scope.markReadsArgumentsOnly("reads"));
    ScriptInstance script(scope);
    script.setSyntax(Syntax::PascalScript);
    // Scratch(1) stands at two places, in the main program and in F, and each is executed twice.
    // If a write to a constant argument survived at either place, the second pass would receive
    // -100.
    script.setText("var x, y: real; i: integer;\n"
                   "function F: real;\nbegin\n  Result := Scratch(1);\nend;\n"
                   "begin\n  for i := 1 to 2 do begin\n    x := x + Scratch(1);\n    y := y + F;\n  end;\n"
                   "  x := x + Reads + Reads(3, 4);\nend.");
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    EXPECT_NE(script.disassemble().find("CallHostConst"), std::string::npos);
    // The spaces after CallHost are part of the search: without them it would also match
    // CallHostConst and prove nothing about the copying form.
    EXPECT_NE(script.disassemble().find("CallHost        "), std::string::npos);
    const RunResult r = script.run();
    ASSERT_TRUE(r.ok()) << r.message;
    // Scratch(1) is 1 + 2 = 3 on each of the two passes, Reads takes both defaults for 6 + 2 = 8,
    // and Reads(3, 4) is 7.
    EXPECT_DOUBLE_EQ(script.variable("x").toReal(), 3 + 3 + 8 + 7);
    EXPECT_DOUBLE_EQ(script.variable("y").toReal(), 6);
    // Two calls of Scratch come from the loop, two more through F, and two are calls of Reads.
    ASSERT_EQ(seen.size(), 6U);
    for (const std::vector<Value>& args : seen) {
        ASSERT_EQ(args.size(), 2U);
        EXPECT_GT(args[0].rawInteger(), 0);         // never the -100 a handler wrote
        EXPECT_EQ(args[1].kind(), ValueKind::Real); // the integer default converted for the real
    }
}

} // namespace

namespace {

// A direct handler gets its registration context and the converted arguments, like a handler.
Value scaledSum(void* context, CallContext& call)
{
    // The context is the pointer that was given to addFunction, so the object behind it must live
    // as long as the function can be called and must really be a double.
    const double factor = *static_cast<const double*>(context);
    return Value(factor * (call.realArg(0) + call.realArg(1)));
}

TEST(HostFunctions, DirectHandlerGetsItsContextAndTheArguments)
{
    GlobalScope scope;
    double factor = 10;
    ASSERT_FALSE(scope.addFunction("function Scaled(a: real; b: integer = 2): real", "Test", "Scaled", &scaledSum, &factor));
    ScriptInstance script(scope);
    script.setSyntax(Syntax::PascalScript);
    // The first call leaves b to its default of 2, and both calls pass the integer i: once for a
    // real parameter, where it has to be converted, and once for an integer one.
    script.setText("var x: real; i: integer;\nbegin\n  i := 3;\n  x := Scaled(i) + Scaled(1.5, i);\nend.");
    const RunResult r = script.compileAndRun();
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_DOUBLE_EQ(script.variable("x").toReal(), 10 * (3 + 2) + 10 * (1.5 + 3));
    factor = 1; // the context is read on every call
    ASSERT_TRUE(script.run().ok());
    EXPECT_DOUBLE_EQ(script.variable("x").toReal(), 5 + 4.5);
}

// The reader of Pick(n): n * 1.5 from its operand; it fails for n = 13 like a handler would.
double pickReader(const void* context, std::int64_t operand)
{
    // A reader gets no CallContext, so it cannot call fail. It throws ScriptError instead, with
    // the same message as the handler.
    if (operand == 13)
        throw ScriptError("Pick: unlucky");
    return static_cast<double>(operand) * *static_cast<const double*>(context);
}

// Kept at namespace scope because each bound reader holds its address, which must remain valid for
// as long as compiled code may use it.
const double kPickFactor = 1.5;

// Decides while the script is compiled whether a call with constant arguments can become a plain
// read. It gets the arguments with defaults filled in, so Pick(4) arrives as 4 and 0 and yields
// the operand 4. An empty optional leaves the call to the handler, as happens with Pick(4, 1).
std::optional<HostReader> bindPick(std::span<const Value> args)
{
    if (args.size() != 2 || args[1].rawInteger() != 0)
        return std::nullopt; // only Pick(n) and Pick(n, 0)
    return HostReader { &pickReader, &kPickFactor, args[0].rawInteger() };
}

// Host with one function that can be bound to a reader, Pick, and one whose integer result rules
// that out, Whole. The Pick handler captures this, so the object has to stay in place while its
// scope is in use.
struct PickHost {
    PickHost()
    {
        auto pick = [this](CallContext& c) {
            ++handled;
            if (c.arg(0).rawInteger() == 13)
                c.fail("Pick: unlucky");
            // For an offset of 0 this must give the same number as pickReader, or the result would
            // depend on which way the call was compiled.
            return Value(static_cast<double>(c.arg(0).rawInteger() + c.arg(1).rawInteger()) * kPickFactor);
        };
        (void)scope.addFunction("function Pick(n: integer; offset: integer = 0): real", "Test", "Pick", pick);
        (void)scope.addFunction("function Whole(n: integer): integer", "Test", "Whole",
                                [](CallContext& c) { return c.arg(0); });
    }
    GlobalScope scope;
    // Counts the calls that reach the handler of Pick. A call served by a reader leaves it
    // unchanged, which is how the tests tell the two apart.
    int handled = 0;
};

TEST(HostReaders, ConstantCallsAreReadTheOthersCalled)
{
    PickHost host;
    ASSERT_FALSE(host.scope.setReaderBinder("Pick", &bindPick)); // not marked as only reading yet
    ASSERT_TRUE(host.scope.markReadsArgumentsOnly("Pick"));
    ASSERT_TRUE(host.scope.setReaderBinder("pick", &bindPick));
    ASSERT_TRUE(host.scope.markReadsArgumentsOnly("Whole"));
    EXPECT_FALSE(host.scope.setReaderBinder("Whole", &bindPick)); // its result is no real
    ScriptInstance script(host.scope);
    script.setSyntax(Syntax::PascalScript);
    // Pick(i) is the one call with a variable argument. It cannot be bound while compiling, even
    // though i is 2 whenever the call is made.
    script.setText("var x, y, z: real; v: variant; i: integer;\nbegin\n  i := 2;\n  x := Pick(4);\n"
                   "  y := Pick(4) + Pick(2, 0) + Pick(i);\n  v := Pick(6);\n  z := Pick(4, 1);\nend.");
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    const std::string listing = script.disassemble();
    // Pick(4) twice, Pick(2, 0), Pick(6): four reads of three readers, the first one shared; Pick(4, 1)
    // is called with its constants.
    std::size_t reads = 0;
    for (std::size_t at = listing.find("Pick (reader)"); at != std::string::npos;
         at = listing.find("Pick (reader)", at + 1))
        ++reads;
    EXPECT_EQ(reads, 4U) << listing;
    EXPECT_NE(listing.find("d=2    ; 7:"), std::string::npos) << listing;
    const RunResult r = script.run();
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(host.handled, 2); // Pick(i) and Pick(4, 1)
    EXPECT_DOUBLE_EQ(script.variable("x").toReal(), 6);
    EXPECT_DOUBLE_EQ(script.variable("y").toReal(), 6 + 3 + 3);
    // The variant receives the reader's result as a real, just as it would from the handler.
    EXPECT_EQ(script.variable("v").kind(), ValueKind::Real);
    EXPECT_DOUBLE_EQ(script.variable("v").toReal(), 9);
    // The handler computes (4 + 1) * 1.5 = 7.5. A reader bound to the first argument alone would
    // have given 6.
    EXPECT_DOUBLE_EQ(script.variable("z").toReal(), 7.5);
    // The code the line hook runs reads the same readers.
    int lines = 0;
    script.setLineHook([&lines](const LineEvent&) {
        ++lines;
        return HookAction::Continue;
    });
    ASSERT_TRUE(script.run().ok());
    // The five assignments of the main program make one event each.
    EXPECT_EQ(lines, 5);
    EXPECT_DOUBLE_EQ(script.variable("y").toReal(), 12);
    EXPECT_DOUBLE_EQ(script.variable("v").toReal(), 9);
}

// A reader's failure is the run-time error the handler's would be, at the same place.
TEST(HostReaders, FailureEndsTheRunAtTheCall)
{
    std::vector<std::string> positions;
    // Runs the same script twice, first through the handler and then through the reader, and
    // collects the error positions to compare them after the loop.
    for (const bool read : { false, true }) {
        PickHost host;
        ASSERT_TRUE(host.scope.markReadsArgumentsOnly("Pick"));
        if (read) {
            ASSERT_TRUE(host.scope.setReaderBinder("Pick", &bindPick));
        }
        ScriptInstance script(host.scope);
        script.setSyntax(Syntax::PascalScript);
        script.setText("var x: real;\nfunction F: real;\nbegin\n  Result := 1 + Pick(13);\nend;\n"
                       "begin\n  x := 5;\n  x := F;\nend.");
        const RunResult r = script.compileAndRun();
        SCOPED_TRACE(read ? "reader" : "handler");
        EXPECT_EQ(script.disassemble().find("(reader)") != std::string::npos, read);
        EXPECT_EQ(r.status, RunStatus::RuntimeError);
        EXPECT_EQ(r.message, "Pick: unlucky");
        EXPECT_EQ(r.line, 4);
        positions.push_back(r.position());
        ASSERT_EQ(r.callStack.size(), 2U);
        EXPECT_EQ(r.callStack[0].routine, "F");
        EXPECT_EQ(r.callStack[1].line, 8);
        // The error leaves F before its result is assigned, so x keeps the 5 from the statement
        // before.
        EXPECT_DOUBLE_EQ(script.variable("x").toReal(), 5);
        // The handler counts a call before it tests for 13, so the failing call is included. With
        // the reader bound, the handler is not reached.
        EXPECT_EQ(host.handled, read ? 0 : 1);
    }
    // Compares the whole position, column included, so a reader has to report the very spot the
    // handler does.
    EXPECT_EQ(positions[0], positions[1]);
}

} // namespace
