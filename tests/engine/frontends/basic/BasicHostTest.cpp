// BasicScript against the host interface: host-function defaults and var parameters, the
// editor's "=" evaluation, the line hook's positions and choosing the syntax by "#language".

#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/vm/Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrelon::engine {
namespace {

// Get writes its calls here instead of into a captured vector, because the scope that holds its
// lambda is built once and outlives the tests. A test that wants the calls points this at its own
// vector before running, and clears it after the run.
std::vector<std::string>* g_calls = nullptr;

// Returns one scope, built on the first call and never deleted, so the tests share it and building
// it costs nothing after the first. Whatever is added to it here is visible to each of them.
GlobalScope& basicHost()
{
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        s->addConstant("_High", "integer", Value(2));
        // Both parameters have constant defaults, 6 and 1, so a script may leave out the second
        // argument or both.
        auto get = s->addFunction(
            "function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Special", "", [](CallContext& c) {
                // Null unless a test is recording, so scripts can also call Get without a vector
                // to write to.
                if (g_calls)
                    g_calls->push_back(std::string(c.name()) + " " + c.textArg(0) + " " + c.textArg(1));
                return Value(1.5);
            });
        EXPECT_FALSE(get.has_value());
        auto twice = s->addFunction("procedure Twice(var x: integer)", "Test", "", [](CallContext& c) {
            // Assigning to the argument is how a var parameter hands its result back; the returned
            // Value is empty because a procedure has no result.
            c.arg(0) = Value::integer(c.int64Arg(0) * 2);
            return Value();
        });
        EXPECT_FALSE(twice.has_value());
        return s;
    }();
    return *scope;
}

TEST(BasicHostTest, HostDefaultsFillTrailingArguments)
{
    std::vector<std::string> calls;
    g_calls = &calls;
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    // The same function with no parentheses, with empty ones, with one argument and with both.
    // _High is the constant 2, so the third call fills in only CandlesCnt and records "GET 2 1".
    // The name is recorded in upper case although it was declared as Get.
    script.setText("a = Get\nb = Get()\nc = Get(_High)\nd = Get(_High, 3)\n");
    ASSERT_TRUE(script.compile()) << script.firstError().position() << " " << script.firstError().message;
    EXPECT_TRUE(script.run().ok());
    g_calls = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string> { "GET 6 1", "GET 6 1", "GET 2 1", "GET 2 3" }));
    EXPECT_EQ(script.variable("d").toText(), "1.5");
}

TEST(BasicHostTest, TooManyArgumentsIsACompileError)
{
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    script.setText("x = 1\nGet(1, 2, 3)\n");
    EXPECT_FALSE(script.compile());
    // The error points at the start of the call, not at the surplus third argument.
    EXPECT_EQ(script.firstError().position(), "2:1");
    EXPECT_EQ(script.firstError().message, "Too many actual parameters");
}

TEST(BasicHostTest, VarParameterOfAHostProcedureWritesBack)
{
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    script.setText("Dim n As Integer = 21\nTwice(n)\n");
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    EXPECT_TRUE(script.run().ok());
    // Twice stores 21 * 2 in its argument, and the script's own variable shows it after the run.
    EXPECT_EQ(script.variable("n").toText(), "42");
}

TEST(BasicHostTest, HostVariableCannotBeRedeclared)
{
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    // The variable has to exist before compiling, since that is when the Dim is checked against
    // the host's names.
    script.setVariable("Num", Value(1));
    script.setText("Dim Num As Integer\n");
    EXPECT_FALSE(script.compile());
    EXPECT_NE(script.firstError().message.find("Identifier redeclared"), std::string::npos);
}

// For a row with ok false, text holds the error message instead of the result.
struct EvaluationCase {
    const char* name;
    const char* script;
    const char* expression;
    bool ok;
    const char* text;
};

// An "=" in an evaluated expression compares: with x holding 3, "x = 3" gives True and assigns
// nothing. In "x = 1 : y = 2" the comparison therefore ends at the colon, and what is left over is
// the error.
const EvaluationCase kEvaluations[] = {
    { "sum", "", "1+2", true, "3" },
    { "integer_division", "", "7 \\ 2", true, "3" },
    { "concatenation", "", "\"a\" & \"b\"", true, "ab" },
    { "sees_globals", "Dim Count = 4\n", "Count * 2", true, "8" },
    { "sees_auto_declared_globals", "total = 5\n", "total + 1", true, "6" },
    { "pascal_precedence", "", "(1 = 1) And (2 = 2)", true, "True" },
    { "equals_compares", "Dim x = 3\n", "x = 3", true, "True" },
    { "syntax_error_text", "", "1 +", false, "Expression expected" },
    { "statement_is_no_expression", "", "x = 1 : y = 2", false, "end of text expected" },
};

class BasicEvaluationTest : public ::testing::TestWithParam<EvaluationCase> { };

TEST_P(BasicEvaluationTest, EvaluatesAsBasicScript)
{
    const EvaluationCase& c = GetParam();
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    script.setText(c.script);
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    // The script runs before the evaluation so that its globals hold their values, for example
    // Count = 4 for "Count * 2".
    ASSERT_TRUE(script.run().ok());
    EvaluationResult result = script.evaluate(c.expression);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(BasicScript, BasicEvaluationTest, ::testing::ValuesIn(kEvaluations),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BasicLineHookTest, ReportsStatementPositions)
{
    // The For statement once when entered, then each body statement per iteration; a line with
    // two statements reports both columns.
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::BasicScript);
    script.setText("Dim s\ns = 0\nFor i = 1 To 2\n  s = s + i : s = s * 1\nNext\n");
    std::vector<std::string> seen;
    script.setLineHook([&](const LineEvent& e) {
        seen.push_back(e.position());
        return HookAction::Continue;
    });
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    EXPECT_TRUE(script.run().ok());
    EXPECT_EQ(seen, (std::vector<std::string> { "2:1", "3:1", "4:3", "4:15", "4:3", "4:15" }));
}

TEST(BasicLanguageDirectiveTest, FirstLineChoosesBasicScript)
{
    ScriptInstance script(basicHost());
    // Pascal is set on purpose: the Basic text can only compile if the directive overrides it.
    script.setSyntax(Syntax::PascalScript);
    script.setText("#language BasicScript\nDim x = 7 \\ 2\nIf x = 3 Then y = \"three\"\n");
    ASSERT_TRUE(script.compile()) << script.firstError().position() << " " << script.firstError().message;
    EXPECT_TRUE(script.run().ok());
    EXPECT_EQ(script.variable("y").toText(), "three");
}

TEST(BasicLanguageDirectiveTest, ErrorPositionsKeepTheirLines)
{
    ScriptInstance script(basicHost());
    script.setSyntax(Syntax::PascalScript);
    script.setText("#language BasicScript\nx = 1\nIf x Then\n");
    EXPECT_FALSE(script.compile());
    EXPECT_EQ(script.firstError().line, 4);
    EXPECT_EQ(script.firstError().message, "END expected");
}

} // namespace
} // namespace kestrelon::engine
