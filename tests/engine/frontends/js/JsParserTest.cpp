// The JScript parser, checked on the tree it builds: each row gives a script and the tree of its
// declarations and main program (CFamilyAstDump.h notation), or the first diagnostic.

#include "engine/frontends/js/JsParser.h"
#include "engine/vm/Value.h"

#include "../cpp/CFamilyAstDump.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelon::engine::js {
namespace {

struct TreeCase {
    const char* name;
    const char* source;
    // Hoisted variables and functions come first, then the main program in braces.
    const char* tree;
};

// The trees show what the parser rewrites. A var moves to the front while its initialiser stays
// behind as an assignment, i++ becomes (+= i 1), and catch (e) puts e = ExceptionMessage before
// the handler's body. A break that ends a case is dropped. && binds as tightly as multiplication,
// so a == 1 && c == 2 groups as (a == (1 && c)) == 2.
const TreeCase kTreeCases[] = {
    { "EmptyProgram", "", "main {}" },
    { "TopLevelStatementsOptionalSemicolons", "x = 1\ny = 2;", "main {(= x 1) (= y 2)}" },
    { "VarsHoistedInitialisersStay", "x = 1; var a, b = 2; var m[3, 4];",
      "var a:; var b:; var m:[3,4]; main {(= x 1) (= b 2)}" },
    { "FunctionsHoistedAfterGlobals", "function F(a, &b) { var t = a; return t; }\nF(1, y); var g;",
      "var g:; func F(a,&b) var t:; {(= t a) (return t)}; main {(expr (call F 1 y))}" },
    { "NestedFunctionHoistedToScriptLevel", "function F() { function G() { } G(); }",
      "func G() {}; func F() {(expr (call G))}; main {}" },
    { "RepeatedVarDeclaredOnce", "for (var i = 0; i < 2; i++) ; for (var i = 5; i < 9; i++) ;",
      "var i:; main {(cfor ((= i 0)) (< i 2) ((+= i 1)) ;) (cfor ((= i 5)) (< i 9) ((+= i 1)) ;)}" },
    { "VarNamingAParameterAssigns", "function F(a) { var a = 1; }", "func F(a) {(= a 1)}; main {}" },
    { "KeywordsAnyCase", "IF (x) Y = 1; ELSE { WHILE (a) BREAK; }", "main {(if x (= Y 1) {(while a break)})}" },
    { "ExitIsAName", "exit;", "main {(expr exit)}" },
    { "IndexStepsNest", "x = m[1][2] + m[1, 2];", "main {(= x (+ (idx (idx m 1) 2) (idx m 1 2)))}" },
    { "PascalPrecedence", "b = a == 1 && c == 2;", "main {(= b (== (== a (&& 1 c)) 2))}" },
    { "IntegerDivisionAndModulo", "x = 7 div 2 + -7 % 2 + 7 / 2;", "main {(= x (+ (+ (div 7 2) (% (neg 7) 2)) (/ 7 2)))}" },
    { "WithStatement", "with (sl) Add(\"x\");", "main {(with sl (expr (call Add \"x\")))}" },
    { "TryStatementForms", "try x = 1; except x = 0; try { } finally { y = 1 }",
      "main {(try-except (= x 1) (= x 0)) (try-finally {} {(= y 1)})}" },
    { "CatchIsExcept", "try { } catch { x = 0; }", "main {(try-except {} {(= x 0)})}" },
    { "CatchBindsTheMessage", "try { } catch (e) { x = 0; }", "main {(try-except {} {(= e ExceptionMessage) {(= x 0)}})}" },
    { "DoWhileWithoutFinalSemicolon", "do i++ while (i < 3) x = 1", "main {(dowhile (+= i 1) (< i 3)) (= x 1)}" },
    { "SwitchAsInCpp", "switch (t) { case 1: x = 1; case 2: x = 2; y = 3; break; default: x = 0 }",
      "main {(case t (1: (= x 1)) (2: {(= x 2) (= y 3)}) (else: (= x 0)))}" },
    { "ImportAnywhere", "x = 1; import \"lib.js\"; y = 2;", "main {(= x 1) (= y 2)}" },
    { "ReturnEndsRun", "if (a) return; return 5", "main {(if a (return)) (return 5)}" },
    { "NewAndDelete", "sl = new TStringList; delete sl;", "main {(= sl (new TStringList)) (delete sl)}" },
    { "SetsForIn", "b = x in [1, 2, 5..7];", "main {(= b (in x [1 2 5..7]))}" },
};

class JsTreeTest : public ::testing::TestWithParam<TreeCase> { };

TEST_P(JsTreeTest, BuildsTree)
{
    ParseResult result = parseProgram(decodeUtf8(GetParam().source));
    // The streamed text is evaluated only when the assertion fails, that is when there is a
    // diagnostic for front() to return.
    ASSERT_TRUE(result.diagnostics.empty())
        << result.diagnostics.front().position() << " " << result.diagnostics.front().message;
    ASSERT_TRUE(result.program);
    EXPECT_EQ(testdump::dumpProgram(*result.program), GetParam().tree);
    // Scripts may assign to names they never declare, such as x in many rows, so the program has
    // to carry this flag.
    EXPECT_TRUE(result.program->autoDeclare);
    EXPECT_EQ(result.program->typeChecking, ast::TypeChecking::LiteralsOnly);
}

INSTANTIATE_TEST_SUITE_P(JScript, JsTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(JsParserTest, ImportsAreRecorded)
{
    ParseResult result = parseProgram(decodeUtf8("x = 1;\nimport \"a.js\", \"b.js\""));
    ASSERT_TRUE(result.program);
    ASSERT_EQ(result.program->uses.size(), 2u);
    EXPECT_EQ(result.program->uses[1], "b.js");
    EXPECT_EQ(result.program->usesPos.line, 2);
}

struct ErrorCase {
    const char* name;
    const char* source;
    // Position as "line:column", a space, then the message.
    const char* diagnostic;
};

// Columns count from 1 and point at the token that did not fit. In "if (a === b)" the first two
// signs at columns 7 and 8 are read as ==, so the third, at column 9, stands where an operand is
// due. For the unterminated block the position is 1:9, one past its eight characters.
const ErrorCase kErrorCases[] = {
    { "StrayTokenIsAnError", "x = 1;\n) y = 2;", "2:1 Statement expected" },
    { "NoDefaultsForParameters", "function F(a = 1) { }", "1:14 ) expected" },
    { "ConditionRequiredInFor", "for (i = 0;; i++) x = 1;", "1:12 Expression expected" },
    { "NoTypedDeclarations", "var x: integer;", "1:6 Statement expected" },
    { "NoStrictEquality", "if (a === b) x = 1;", "1:9 Expression expected" },
    { "SingleQuotesAreNotStrings", "s = 'a';", "1:5 Invalid character '''" },
    { "UnterminatedBlock", "{ x = 1;", "1:9 } expected" },
};

class JsErrorTest : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(JsErrorTest, ReportsFirstError)
{
    ParseResult result = parseProgram(decodeUtf8(GetParam().source));
    ASSERT_FALSE(result.diagnostics.empty());
    // A script with an error must yield no tree at all, not a partial one.
    EXPECT_FALSE(result.program);
    // Only the first diagnostic is compared; later ones may follow from it.
    const Diagnostic& d = result.diagnostics.front();
    EXPECT_EQ(d.position() + " " + d.message, GetParam().diagnostic);
}

INSTANTIATE_TEST_SUITE_P(JScript, JsErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// parseExpression must use up the whole text. In "x = 1" the expression ends after x, because
// assignment is a statement here, so the error is at the "=" in column 3.
TEST(JsParserTest, ExpressionForEvaluation)
{
    ExpressionResult ok = parseExpression(decodeUtf8("x + 1"));
    ASSERT_TRUE(ok.expression);
    EXPECT_EQ(testdump::dump(ok.expression.get()), "(+ x 1)");
    ExpressionResult bad = parseExpression(decodeUtf8("x = 1"));
    ASSERT_FALSE(bad.expression);
    EXPECT_EQ(bad.diagnostics.front().position(), "1:3");
}

} // namespace
} // namespace kestrelon::engine::js
