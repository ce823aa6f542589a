// The C++Script parser, checked on the tree it builds: each row gives a script and the tree of
// its declarations and main block (CFamilyAstDump.h notation), or the first diagnostic.

#include "engine/frontends/cpp/CppParser.h"
#include "engine/vm/Value.h"

#include "CFamilyAstDump.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelon::engine::cpp {
namespace {

// The name becomes part of the test's name, so it must be unique in its table and made of letters,
// digits or underscores. The tree is compared character by character, spaces included.
struct TreeCase {
    const char* name;
    const char* source;
    const char* tree;
};

// Some rows fix rules that differ from ordinary C++. && binds like multiplication, tighter than
// ==, so 1 == 1 && 2 == 2 groups as (1 == (1 && 2)) == 2. A leading zero does not mean octal: 017
// is 17. A second "int i = 5" in a later for becomes a plain assignment. In a switch, a break
// directly in the case list ends the branch and what follows it is dropped, so z = 3 is missing
// from the tree, while a break inside braces stays as a statement.
const TreeCase kTreeCases[] = {
    { "EmptyMainBlock", "{ }", "main {}" },
    { "TextAfterMainBlockIgnored", "{ x = 1; } garbage ) (", "main {(= x 1)}" },
    { "DefineWithoutEquals", "#define Up 1\n#define Down -1\n{ }", "const Up=1; const Down=(neg 1); main {}" },
    { "DefineUpperCaseWithEquals", "#DEFINE pi = 3.5\n{ }", "const pi=r3.5; main {}" },
    { "IncludeFiles", "#include \"a.cpp\", \"b.cpp\"\n{ }", "main {}" },
    { "GlobalsWithAliases", "int i, j = 0; double x; bool b; float f; long l; String s; { }",
      "var i:Integer; var j:Integer=0; var x:double; var b:Boolean; var f:Real; var l:Integer; var s:String; main {}" },
    { "ArraysBothIndexForms", "int a[10]; double m[3][4], n[3, 4]; Variant e[]; { }",
      "var a:Integer[10]; var m:double[3,4]; var n:double[3,4]; var e:Variant[]; main {}" },
    { "FunctionWithByRefAndDefault", "int F(int a, double &b, int c = 5) { return a; } { }",
      "func F(a:Integer,&b:double,c:Integer=5):Integer {(return a)}; main {}" },
    { "VoidFunctionIsProcedure", "void P() { exit; } { P(); P; }", "proc P() {exit}; main {(expr (call P)) (expr P)}" },
    { "LocalDeclarations", "{ int i = 0; String s; }", "main {(decl i:Integer=0) (decl s:String)}" },
    { "RepeatedLoopVariableReused", "{ for (int i = 0; i < 2; i++) ; for (int i = 5; i < 9; i++) ; }",
      "main {(cfor ((decl i:Integer=0)) (< i 2) ((+= i 1)) ;) (cfor ((= i 5)) (< i 9) ((+= i 1)) ;)}" },
    { "CompoundAssignments", "{ a += 1; a -= 2; a *= 3; a /= 4; a++; a--; }",
      "main {(+= a 1) (-= a 2) (*= a 3) (/= a 4) (+= a 1) (-= a 1)}" },
    { "PascalPrecedenceOfAndOverComparison", "{ x = 1 == 1 && 2 == 2; }", "main {(= x (== (== 1 (&& 1 2)) 2))}" },
    { "ParenthesisedComparisons", "{ x = (a == 1) && (b != 2) || !c; }", "main {(= x (|| (&& (== a 1) (!= b 2)) (not c)))}" },
    { "MultiplyingOperators", "{ x = a * b / c div d % e << 1 >> 2; }",
      "main {(= x (>> (<< (% (div (/ (* a b) c) d) e) 1) 2))}" },
    { "AddingOperatorsAndXor", "{ x = a + b - c ^ d; }", "main {(= x (^ (- (+ a b) c) d))}" },
    { "UnaryMinusFirstAndInside", "{ x = -a * b; y = a * -b; }", "main {(= x (* (neg a) b)) (= y (* a (neg b)))}" },
    { "InWithSet", "{ b = x in [1, 3..5]; }", "main {(= b (in x [1 3..5]))}" },
    { "IndexStepsMerge", "{ m[1][2] = m[1, 2]; }", "main {(= (idx m 1 2) (idx m 1 2))}" },
    { "MembersCallsNewDelete", "{ sl = new TStringList; sl.Add(\"x\"); n = sl.Count; delete sl; }",
      "main {(= sl (new TStringList)) (expr (call (. sl Add) \"x\")) (= n (. sl Count)) (delete sl)}" },
    { "NewWithArguments", "{ f = new TFileStream(\"a\", 0); }", "main {(= f (new (call TFileStream \"a\" 0)))}" },
    { "AddressOf", "{ s = &OnTimer; }", "main {(= s (@ OnTimer))}" },
    { "StringEscapes", "{ s = \"a\\n\\r\\\"\\\\\\x41\\q\"; }", "main {(= s \"a\n\r\"\\Aq\")}" },
    { "TabEscapeIsTab", "{ s = \"\\t\"; }", "main {(= s \"\t\")}" },
    { "GluedLiteralsAndCodes", "{ s = \"a\"\"b\"#65#$42; }", "main {(= s \"abAB\")}" },
    { "HexAndNoOctal", "{ x = 0xFF + 017; }", "main {(= x (+ 255 17))}" },
    { "RealLiterals", "{ x = 1.5 + 2.5e-3 + 1E2; }", "main {(= x (+ (+ r1.5 r0.0025) r100))}" },
    { "CommentsSkipped", "// line\n/* block\n comment */ { x = 1; /* in */ }", "main {(= x 1)}" },
    { "IfElseDangling", "{ if (a) if (b) x = 1; else x = 2; }", "main {(if a (if b (= x 1) (= x 2)))}" },
    { "WhileAndDoWhile", "{ while (i < 3) i++; do { i--; } while (i > 0); }",
      "main {(while (< i 3) (+= i 1)) (dowhile {(-= i 1)} (> i 0))}" },
    { "ForWithLists", "{ for (i = 0, j = 9; i < j; i++, j--) continue; }",
      "main {(cfor ((= i 0) (= j 9)) (< i j) ((+= i 1) (-= j 1)) continue)}" },
    { "SwitchOneStatementPerCase", "{ switch (t) { case 1: x = 1; case 2, 3..5: x = 2; default: x = 0; } }",
      "main {(case t (1: (= x 1)) (2 3..5: (= x 2)) (else: (= x 0)))}" },
    { "SwitchCStyleListsAndBreak", "{ switch (t) { case 1: x = 1; y = 2; break; z = 3; case 2: break; } }",
      "main {(case t (1: {(= x 1) (= y 2)}) (2: ;))}" },
    { "SwitchStackedLabels", "{ switch (t) { case 1: case 2: x = 1; case 3: } }", "main {(case t (1 2: (= x 1)) (3: ;))}" },
    { "SwitchBreakInBracesLeavesLoop", "{ switch (t) { case 1: { break; } } }", "main {(case t (1: {break}))}" },
    { "TryExceptAndFinally", "{ try { x = 1; } except { x = 0; } try { } finally { y = 1; } }",
      "main {(try-except {(= x 1)} {(= x 0)}) (try-finally {} {(= y 1)})}" },
    { "CatchIsExcept", "{ try { } catch (e) { x = 0; } }", "main {(try-except {} {(= x 0)})}" },
    { "ReturnForms", "int F() { Result = 1; return; } { return; }",
      "func F():Integer {(= Result 1) (return)}; main {(return)}" },
    { "CapitalisedIfIsAName", "{ If(x); }", "main {(expr (call If x))}" },
    { "CyrillicNames", "{ Цена = 1; }", "main {(= Цена 1)}" },
    { "EmptyStatements", "{ ; ; }", "main {; ;}" },
};

// The fixture holds nothing; it only ties the row type to the tests, so each row runs as a test of
// its own.
class CppTreeTest : public ::testing::TestWithParam<TreeCase> { };

TEST_P(CppTreeTest, BuildsTree)
{
    // The parser takes decoded text, so the UTF-8 source is converted first; this is what lets the
    // Cyrillic row name a variable.
    ParseResult result = parseProgram(decodeUtf8(GetParam().source));
    // Checked before the tree so that a rejected script reports its diagnostic instead of an
    // unhelpful mismatch. The streamed part is evaluated only on failure, when the list has a
    // front element.
    ASSERT_TRUE(result.diagnostics.empty())
        << result.diagnostics.front().position() << " " << result.diagnostics.front().message;
    // Has to stop the test on failure, since the next lines dereference the program.
    ASSERT_TRUE(result.program);
    EXPECT_EQ(testdump::dumpProgram(*result.program), GetParam().tree);
    // These two settings do not appear in the dumped tree, so they are checked here for every row.
    EXPECT_FALSE(result.program->autoDeclare);
    EXPECT_EQ(result.program->typeChecking, ast::TypeChecking::Full);
}

// The generator puts the row name into the test name, as in
// CppScript/CppTreeTest.BuildsTree/EmptyMainBlock; without it rows would show up by index, and
// inserting one would renumber the rest.
INSTANTIATE_TEST_SUITE_P(CppScript, CppTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Kept apart from TreeCase because a failing script has no tree to compare.
struct ErrorCase {
    const char* name;
    const char* source;
    const char* diagnostic; // "line:column message" of the first diagnostic
};

// Lines and columns count from 1, and an error is placed at the token that did not fit, not at the
// end of the one before. A missing semicolon after x = 1 is therefore reported at 3:3, where y
// starts, and the missing main block after the six characters of "int x;" at 1:7. Keywords are
// case-sensitive: If (x) reads as a call, so the parser asks for a semicolon at y in column 10.
// Unterminated strings and comments are placed where they open.
const ErrorCase kErrorCases[] = {
    { "MissingMainBlock", "int x;", "1:7 { expected" },
    { "MissingSemicolon", "{\n  x = 1\n  y = 2;\n}", "3:3 ; expected" },
    { "CapitalisedKeyword", "{\n  If (x) y = 1;\n}", "2:10 ; expected" },
    { "ConditionRequiredInFor", "{ for (;;) x = 1; }", "1:9 Expression expected" },
    { "PreIncrementRejected", "{ ++i; }", "1:3 Statement expected" },
    { "IncrementHasNoValue", "{ if (i++) x = 1; }", "1:8 ) expected" },
    { "NoConditionalOperator", "{ x = a ? 1 : 2; }", "1:9 Invalid character '?'" },
    { "SingleQuoteIsNotAString", "{ x = 'a'; }", "1:7 Invalid character '''" },
    { "UnterminatedString", "{ x = \"abc\n; }", "1:7 Unterminated string" },
    { "UnterminatedComment", "{ /* x }", "1:3 Unterminated comment" },
    { "ExceptRequired", "{ try { } x = 1; }", "1:11 FINALLY or EXCEPT expected" },
    { "WhileAfterDo", "{ do x++; until (x); }", "1:11 WHILE expected" },
    { "SwitchNeedsCase", "{ switch (x) { x = 1; } }", "1:16 CASE expected" },
    { "NoWithStatement", "{ with (o) x = 1; }", "1:12 ; expected" },
    { "ParenthesisRequiredAroundCondition", "{ if x == 1 y = 2; }", "1:6 ( expected" },
    { "ErrorAfterResynchronisationReported", "{ x = ; y = 1; z = = 2; }", "1:7 Expression expected" },
};

class CppErrorTest : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(CppErrorTest, ReportsFirstError)
{
    ParseResult result = parseProgram(decodeUtf8(GetParam().source));
    // Stops here if the script was accepted, because front() below needs at least one diagnostic.
    ASSERT_FALSE(result.diagnostics.empty());
    // Even when parsing resumes after an error, no partial program is handed out.
    EXPECT_FALSE(result.program);
    const Diagnostic& d = result.diagnostics.front();
    EXPECT_EQ(d.position() + " " + d.message, GetParam().diagnostic);
}

INSTANTIATE_TEST_SUITE_P(CppScript, CppErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// After an error the parser must pick up again without inventing further ones. The exact count of
// two shows that the valid y = 1 between the faults adds nothing, and 4:7 is the second "=" in the
// line of z.
TEST(CppParserTest, ResynchronisesAndReportsLaterErrors)
{
    ParseResult result = parseProgram(decodeUtf8("{\n  x = ;\n  y = 1;\n  z = = 2;\n}"));
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[1].position(), "4:7");
}

// Covers two ways to get a very deep tree, since code that recurses over the source or the tree
// could otherwise exhaust the stack. Both must end in a diagnostic.
TEST(CppParserTest, DeepNestingIsAnErrorNotACrash)
{
    // Nested brackets make the source itself deep: 5000 levels are open before the parser reaches
    // the 1.
    std::string deep = "{ x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; }";
    ParseResult result = parseProgram(decodeUtf8(deep));
    ASSERT_FALSE(result.diagnostics.empty());
    // This source has no nesting, but + groups to the left, so 5000 additions build a tree 5000
    // levels deep on its left side. A limit on bracket depth alone would not catch it.
    std::string chain = "{ x = 1";
    for (int i = 0; i < 5000; ++i)
        chain += " + 1";
    ParseResult longChain = parseProgram(decodeUtf8(chain + "; }"));
    ASSERT_FALSE(longChain.diagnostics.empty());
    EXPECT_EQ(longChain.diagnostics.front().line, 1);
}

TEST(CppParserTest, PositionsAreLineAndCharacterColumn)
{
    ParseResult result = parseProgram(decodeUtf8("{\n\tЦена = 1;\n}"));
    ASSERT_TRUE(result.program);
    // Refers into the tree owned by result, so result has to outlive it.
    const auto& s = *result.program->main.body->statements.front();
    EXPECT_EQ(s.pos.line, 2);
    EXPECT_EQ(s.pos.column, 2);
    EXPECT_EQ(result.program->main.endPos.line, 3);
}

struct ExpressionCase {
    const char* name;
    const char* source;
    const char* tree; // or the first diagnostic as "line:column message"
};

// A lone expression may end in a semicolon, but other text after it is an error at the first
// leftover token. In "x = 1" the expression ends after x, because assignment belongs to
// statements, and the "=" at column 3 is the leftover.
const ExpressionCase kExpressionCases[] = {
    { "Sum", "1+2", "(+ 1 2)" },
    { "TrailingSemicolonAllowed", "Get(_High);", "(call Get _High)" },
    { "TrailingTextRejected", "1 2", "1:3 end of text expected" },
    { "AssignmentIsNotAnExpression", "x = 1", "1:3 end of text expected" },
};

class CppExpressionTest : public ::testing::TestWithParam<ExpressionCase> { };

TEST_P(CppExpressionTest, ParsesForEvaluation)
{
    ExpressionResult result = parseExpression(decodeUtf8(GetParam().source));
    // Folds success and failure into one string so that a single table can hold both outcomes. It
    // relies on a null expression coming with at least one diagnostic.
    std::string got = result.expression
                          ? testdump::dump(result.expression.get())
                          : result.diagnostics.front().position() + " " + result.diagnostics.front().message;
    EXPECT_EQ(got, GetParam().tree);
}

// The prefix can be the same as for the other two suites because the fixture name is part of the
// full test name.
INSTANTIATE_TEST_SUITE_P(CppScript, CppExpressionTest, ::testing::ValuesIn(kExpressionCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

} // namespace
} // namespace kestrelon::engine::cpp
