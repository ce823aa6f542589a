// The BasicScript parser, checked on the tree it builds: each row gives a script and the tree of
// its main program (and routines) in a compact prefix notation, or the first diagnostic.

#include "engine/frontends/basic/BasicParser.h"
#include "engine/vm/Value.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kestrelon::engine::basic {
namespace {

using namespace kestrelon::engine::ast;

// Declared ahead because dumpItems prints expressions and is itself used to print set expressions,
// so the two call each other. Both overloads turn a null node into "null", so a part missing from
// the tree shows up as a text difference instead of a crash.
std::string dump(const Expr* e);
std::string dump(const Stmt* s);

// The switch has no default, so a compiler that warns about unhandled enumerators can point out an
// operator added later; until it gets a case it prints as "?".
std::string binaryName(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add: return "+";
    case BinaryOp::Subtract: return "-";
    case BinaryOp::Multiply: return "*";
    case BinaryOp::Divide: return "/";
    case BinaryOp::IntDivide: return "\\";
    case BinaryOp::Modulo: return "mod";
    case BinaryOp::And: return "and";
    case BinaryOp::Or: return "or";
    case BinaryOp::Xor: return "xor";
    case BinaryOp::Shl: return "shl";
    case BinaryOp::Shr: return "shr";
    case BinaryOp::Equal: return "=";
    case BinaryOp::NotEqual: return "<>";
    case BinaryOp::Less: return "<";
    case BinaryOp::LessEqual: return "<=";
    case BinaryOp::Greater: return ">";
    case BinaryOp::GreaterEqual: return ">=";
    case BinaryOp::In: return "in";
    case BinaryOp::Is: return "is";
    case BinaryOp::Concat: return "&";
    }
    return "?";
}

// Shared by set expressions and Case labels. An item without a high bound is a single value, so
// "1, 3..5" becomes "1 3..5".
std::string dumpItems(const std::vector<RangeItem>& items)
{
    std::string out;
    for (const RangeItem& item : items) {
        if (!out.empty())
            out += " ";
        out += dump(item.low.get());
        if (item.high)
            out += ".." + dump(item.high.get());
    }
    return out;
}

// Prints an expression as (operator operands...), with the nesting written out, so precedence and
// associativity can be read from the text. Each cast trusts the node's kind to match its class; a
// new kind needs its own case or it prints as nothing.
std::string dump(const Expr* e)
{
    if (!e)
        return "null";
    std::ostringstream out;
    switch (e->kind) {
    case ExprKind::Literal: {
        auto& lit = static_cast<const LiteralExpr&>(*e);
        // The "r" keeps a real apart from an integer of the same value: 2E3 prints as r2000. Any
        // other literal is printed in quotes without escaping, so a quote or a carriage return
        // inside a string appears as it is in the expected text.
        if (lit.literal == LiteralKind::Integer)
            out << lit.integer;
        else if (lit.literal == LiteralKind::Real)
            out << "r" << lit.real;
        else
            out << '"' << lit.text << '"';
        break;
    }
    case ExprKind::Name: out << static_cast<const NameExpr&>(*e).name; break;
    // Index and Call print differently because a(1) is written the same way for both in the
    // script; only the tree tells whether the parser took it for an array element.
    case ExprKind::Index: {
        auto& ix = static_cast<const IndexExpr&>(*e);
        out << "(idx " << dump(ix.base.get());
        for (auto& i : ix.indices)
            out << " " << dump(i.get());
        out << ")";
        break;
    }
    case ExprKind::Call: {
        auto& call = static_cast<const CallExpr&>(*e);
        out << "(call " << dump(call.callee.get());
        for (auto& a : call.args)
            out << " " << dump(a.get());
        out << ")";
        break;
    }
    case ExprKind::Member: {
        auto& m = static_cast<const MemberExpr&>(*e);
        out << "(. " << dump(m.object.get()) << " " << m.member << ")";
        break;
    }
    case ExprKind::Unary: {
        auto& u = static_cast<const UnaryExpr&>(*e);
        // Every unary operator other than Not prints as neg.
        out << "(" << (u.op == UnaryOp::Not ? "not " : "neg ") << dump(u.operand.get()) << ")";
        break;
    }
    case ExprKind::Binary: {
        auto& b = static_cast<const BinaryExpr&>(*e);
        out << "(" << binaryName(b.op) << " " << dump(b.left.get()) << " " << dump(b.right.get()) << ")";
        break;
    }
    case ExprKind::Set: out << "[" << dumpItems(static_cast<const SetExpr&>(*e).items) << "]"; break;
    case ExprKind::AddressOf: out << "(addr " << static_cast<const AddressOfExpr&>(*e).name << ")"; break;
    // Constructor arguments are not a part of the New node: its target is then a call, as in (new
    // (call TFileStream "a" fmCreate)).
    case ExprKind::New: out << "(new " << dump(static_cast<const NewExpr&>(*e).target.get()) << ")"; break;
    }
    return out.str();
}

// A type left out in the script has an empty name and prints as Variant. For arrays only the upper
// bounds are shown, so m[3, 4] As Double gives Double[3,4], and an array without dimensions gives
// an empty pair of brackets.
std::string dumpType(const TypeRef& t)
{
    std::string out = t.name.empty() ? "Variant" : t.name;
    if (t.isArray) {
        out += "[";
        for (std::size_t i = 0; i < t.dimensions.size(); ++i)
            out += (i ? "," : "") + dump(t.dimensions[i].high.get());
        out += "]";
    }
    return out;
}

// Prints a statement and everything below it on one line. Blocks are in braces, so a branch that
// is a block can be told from one that is a single statement.
std::string dump(const Stmt* s)
{
    if (!s)
        return "null";
    std::ostringstream out;
    switch (s->kind) {
    case StmtKind::Block: {
        out << "{";
        bool first = true;
        for (auto& st : static_cast<const BlockStmt&>(*s).statements) {
            out << (first ? "" : "; ") << dump(st.get());
            first = false;
        }
        out << "}";
        break;
    }
    case StmtKind::Assign: {
        auto& a = static_cast<const AssignStmt&>(*s);
        // Indexed by the numeric value of the operator, so the order must follow the enumerators
        // and a new operator needs an entry here, or the lookup reads past the end. The script's
        // i++ arrives as += with the value 1.
        const char* ops[] = { ":=", "+=", "-=", "*=", "/=" };
        out << "(" << ops[static_cast<int>(a.op)] << " " << dump(a.target.get()) << " " << dump(a.value.get()) << ")";
        break;
    }
    case StmtKind::Expr: out << "(do " << dump(static_cast<const ExprStmt&>(*s).expr.get()) << ")"; break;
    case StmtKind::If: {
        auto& i = static_cast<const IfStmt&>(*s);
        out << "(if " << dump(i.condition.get()) << " " << dump(i.then.get());
        // Without an Else nothing is printed. An ElseIf is another If in the else position,
        // without braces: (if a {...} (if b {...} {...})).
        if (i.otherwise)
            out << " " << dump(i.otherwise.get());
        out << ")";
        break;
    }
    case StmtKind::Case: {
        auto& c = static_cast<const CaseStmt&>(*s);
        out << "(case " << dump(c.selector.get());
        for (auto& b : c.branches)
            out << " (" << dumpItems(b.labels) << ": " << dump(b.body.get()) << ")";
        if (c.otherwise)
            out << " (else " << dump(c.otherwise.get()) << ")";
        out << ")";
        break;
    }
    case StmtKind::For: {
        // The step is printed even if the script gives none, because the parser fills in 1; a step
        // left null would show as "step null".
        auto& f = static_cast<const ForStmt&>(*s);
        out << "(for " << dump(f.variable.get()) << " " << dump(f.from.get()) << " " << dump(f.to.get()) << " step "
            << dump(f.step.get()) << " " << dump(f.body.get()) << ")";
        break;
    }
    case StmtKind::While: {
        auto& w = static_cast<const WhileStmt&>(*s);
        out << "(while " << dump(w.condition.get()) << " " << dump(w.body.get()) << ")";
        break;
    }
    case StmtKind::Repeat: {
        auto& r = static_cast<const RepeatStmt&>(*s);
        // One node serves both loop endings, and loopWhile says whether the condition keeps the
        // loop going or ends it.
        out << "(repeat " << dump(r.body.get()) << (r.loopWhile ? " while " : " until ") << dump(r.condition.get()) << ")";
        break;
    }
    case StmtKind::Try: {
        auto& t = static_cast<const TryStmt&>(*s);
        // The handler is the Catch block or the Finally block depending on tryKind. A Try with
        // both is two nested nodes, the try-except inside the try-finally.
        out << (t.tryKind == TryKind::Except ? "(try-except " : "(try-finally ") << dump(t.body.get()) << " "
            << dump(t.handler.get()) << ")";
        break;
    }
    case StmtKind::Break: out << "break"; break;
    case StmtKind::Continue: out << "continue"; break;
    case StmtKind::Exit: out << "exit"; break;
    case StmtKind::Return: {
        auto& r = static_cast<const ReturnStmt&>(*s);
        out << "(return" << (r.value ? " " + dump(r.value.get()) : "") << ")";
        break;
    }
    case StmtKind::With: {
        auto& w = static_cast<const WithStmt&>(*s);
        // Prints the first object only, and needs the list to hold at least one.
        out << "(with " << dump(w.objects.front().get()) << " " << dump(w.body.get()) << ")";
        break;
    }
    case StmtKind::Delete: out << "(delete " << dump(static_cast<const DeleteStmt&>(*s).object.get()) << ")"; break;
    case StmtKind::Decl: {
        auto& d = static_cast<const DeclStmt&>(*s).decl;
        // Only the first name is printed, which is enough because the parser makes one declaration
        // per variable: "Dim a[2], x As Integer = 5" gives two dim entries.
        out << "(dim " << d.names.front().name << " " << dumpType(d.type);
        if (d.init)
            out << " " << dump(d.init.get());
        out << ")";
        break;
    }
    case StmtKind::CFor: out << "cfor"; break;
    case StmtKind::Empty: out << "()"; break;
    }
    return out.str();
}

// Prints the signature and the body. Only a by-reference parameter is marked, so ByVal and no
// keyword at all look the same, and only a function shows a result type, Variant when the script
// names none.
std::string dumpRoutine(const Routine& r)
{
    std::ostringstream out;
    out << (r.isFunction ? "(function " : "(sub ") << r.name << " (";
    for (std::size_t i = 0; i < r.params.size(); ++i) {
        const Param& p = r.params[i];
        out << (i ? ", " : "") << (p.mode == ParamMode::Var ? "byref " : "") << p.name << " " << dumpType(p.type);
        if (p.defaultValue)
            out << " = " << dump(p.defaultValue.get());
    }
    out << ")";
    if (r.isFunction)
        out << " " << (r.resultType.name.empty() ? "Variant" : r.resultType.name);
    out << " " << dump(r.body.get()) << ")";
    return out.str();
}

// Decodes before parsing, so the parser works on characters and its columns count them.
ParseResult parse(const std::string& text)
{
    return parseProgram(decodeUtf8(text));
}

// Returns a text even when there is no diagnostic, so a test can compare it directly and a failure
// shows the position and message that came instead.
std::string firstError(const ParseResult& result)
{
    if (result.diagnostics.empty())
        return "no error";
    const Diagnostic& d = result.diagnostics.front();
    return d.position() + " " + d.message;
}

// The name becomes part of the test's name, so it must be unique within its table and consist of
// letters, digits and underscores.
struct TreeCase {
    const char* name;
    const char* source;
    const char* expected; // the main block, then each routine on its own line
};

constexpr TreeCase kTreeCases[] = {
    { "assignment_and_call_without_parentheses", "x = 1\nSetLayers\nP()\nP(1, 2)\n",
      "{(:= x 1); (do SetLayers); (do (call P)); (do (call P 1 2))}" },
    { "colon_separates_statements", "a = 1 : b = 2", "{(:= a 1); (:= b 2)}" },
    { "line_continuation", "x = 1 + _\n  2\ny = 3", "{(:= x (+ 1 2)); (:= y 3)}" },
    { "continuation_with_comment", "x = Get(1, _ ' first\n 2)", "{(:= x (call Get 1 2))}" },
    { "comments_quote_rem_and_block", "' head\nREM all of this\nx = 1 ' tail\ny = 2 rem tail\n/\\ a\nb /\\ z = 3",
      "{(:= x 1); (:= y 2); (:= z 3)}" },
    { "keywords_any_case", "IF x THEN y = 1\nif x then y = 2\n", "{(if x {(:= y 1)}); (if x {(:= y 2)})}" },
    { "identifier_with_underscore", "x = Get(_High)", "{(:= x (call Get _High))}" },
    { "strings_doubled_quote_and_codes", "s = \"It\"\"s\"\ns = \"a\"#65\"b\"\ns = #13",
      "{(:= s \"It\"s\"); (:= s \"aAb\"); (:= s \"\r\")}" },
    { "hex_and_real_literals", "x = 0xFF + 1.5 + 2E3", "{(:= x (+ (+ 255 r1.5) r2000))}" },
    { "precedence_four_levels", "x = 1 + 2 * 3 = 7 And y", "{(:= x (= (+ 1 (* 2 3)) (and 7 y)))}" },
    { "concat_is_additive", "s = \"a\" & 1 + 2 & b", "{(:= s (& (+ (& \"a\" 1) 2) b))}" },
    { "integer_division_and_mod", "x = 7 \\ 2 Mod 3 / 4", "{(:= x (/ (mod (\\ 7 2) 3) 4))}" },
    { "or_xor_additive", "x = a Or b Xor c And d", "{(:= x (xor (or a b) (and c d)))}" },
    { "unary_minus_and_not", "x = -a * b\ny = Not a = b\nz = a * -b",
      "{(:= x (* (neg a) b)); (:= y (= (not a) b)); (:= z (* a (neg b)))}" },
    { "in_set_and_is", "b = x In [1, 3..5]\nc = o Is TStringList", "{(:= b (in x [1 3..5])); (:= c (is o TStringList))}" },
    { "index_with_brackets_call_with_parentheses", "Layers[1, lrRate] = Move\ny = a(i)\nz = m[i][j]",
      "{(:= (idx Layers 1 lrRate) Move); (:= y (call a i)); (:= z (idx (idx m i) j))}" },
    { "parentheses_index_a_declared_array", "Dim a[3]\na(1) = a(0) + f(2)\nSub P(b[])\n x = b(1) + a(2)\nEnd Sub",
      "{(:= (idx a 1) (+ (idx a 0) (call f 2)))}\n(global a Variant[3])\n"
      "(sub P (b Variant[]) {(:= x (+ (idx b 1) (idx a 2)))})" },
    { "local_hides_global_array", "Dim a[3]\nSub P\n Dim a\n x = a(1)\nEnd Sub\ny = a(1)",
      "{(:= y (idx a 1))}\n(global a Variant[3])\n(sub P () {(dim a Variant); (:= x (call a 1))})" },
    { "parentheses_before_the_dim_stay_a_call", "x = a(1)\nDim a[3]", "{(:= x (call a 1))}\n(global a Variant[3])" },
    { "members_may_be_keywords", "sl.Delete(0)\nn = sl.Count", "{(do (call (. sl Delete) 0)); (:= n (. sl Count))}" },
    { "compound_assignment_and_increment", "x += 1\nx -= 2\nx *= 3\nx /= 4\ni++\ni--",
      "{(+= x 1); (-= x 2); (*= x 3); (/= x 4); (+= i 1); (-= i 1)}" },
    { "set_is_plain_assignment", "Set sl = New TStringList", "{(:= sl (new TStringList))}" },
    { "delete_and_addressof", "Delete sl\nh = AddressOf OnClick", "{(delete sl); (:= h (addr OnClick))}" },
    { "delete_with_parentheses_is_a_call", "Delete(s, 2, 1)", "{(do (call Delete s 2 1))}" },
    { "dim_forms", "Dim Up = 1, Down = -1\nDim x As Integer = 5\nDim a[10], m[3, 4] As Double\nDim v",
      "{(:= Up 1); (:= Down (neg 1)); (:= x 5)}\n(global Up Variant)\n(global Down Variant)\n"
      "(global x Integer)\n(global a Variant[10])\n(global m Double[3,4])\n(global v Variant)" },
    { "dim_in_routine_is_local", "Sub P\n Dim a[2], x As Integer = 5\nEnd Sub",
      "{}\n(sub P () {(dim a Variant[2]); (dim x Integer 5)})" },
    { "globals_and_routines_keep_text_order", "Dim a\nSub P\nEnd Sub\nDim b",
      "{}\n(global a Variant)\n(sub P () {})\n(global b Variant)" },
    { "one_line_if_with_colons", "If Num = MinCandle Then Trend = 0 : SignalCount = 0",
      "{(if (= Num MinCandle) {(:= Trend 0); (:= SignalCount 0)})}" },
    { "one_line_if_else_extension", "If a Then x = 1 Else x = 2 : y = 3", "{(if a {(:= x 1)} {(:= x 2); (:= y 3)})}" },
    { "block_if_elseif_else", "If a Then\n x = 1\nElseIf b Then\n x = 2\nElse\n x = 3\nEnd If",
      "{(if a {(:= x 1)} (if b {(:= x 2)} {(:= x 3)}))}" },
    { "endif_one_word", "If a Then\n x = 1\nEndIf", "{(if a {(:= x 1)})}" },
    { "nested_one_line_if_takes_else", "If a Then If b Then x = 1 Else x = 2", "{(if a {(if b {(:= x 1)} {(:= x 2)})})}" },
    { "select_case",
      "Select Case Trend\n  Case Up: CandleColor = clRed\n  Case 1, 3..5:\n    x = 1\n"
      "  Case Else: x = 0\nEnd Select",
      "{(case Trend (Up: {(:= CandleColor clRed)}) (1 3..5: {(:= x 1)}) (else {(:= x 0)}))}" },
    { "select_case_to_and_missing_colon", "Select Case n\nCase 1 To 5\n x = 1\nEnd Select", "{(case n (1..5: {(:= x 1)}))}" },
    { "for_default_step_is_one", "For i = 1 To 10\n s = s + i\nNext", "{(for i 1 10 step 1 {(:= s (+ s i))})}" },
    { "for_negative_step_and_next_variable", "For i = 10 To 1 Step -2 : x = i : Next i",
      "{(for i 10 1 step (neg 2) {(:= x i)})}" },
    { "do_loop_until_and_while", "Do\n i = i + 1\nLoop Until i >= 3\nDo : i = i - 1 : Loop While i > 0",
      "{(repeat {(:= i (+ i 1))} until (>= i 3)); (repeat {(:= i (- i 1))} while (> i 0))}" },
    { "do_while_pretest_extension", "Do While i < 3\n i = i + 1\nLoop", "{(while (< i 3) {(:= i (+ i 1))})}" },
    { "do_until_pretest_extension", "Do Until i >= 3\n i = i + 1\nLoop",
      "{(while (= 1 1) {(if (>= i 3) break); (:= i (+ i 1))})}" },
    { "bare_do_loop", "Do\n Exit Do\nLoop", "{(while (= 1 1) {break})}" },
    { "while_wend_and_end_while", "While i < 3\n i++\nWend\nWhile i > 0\n i--\nEnd While",
      "{(while (< i 3) {(+= i 1)}); (while (> i 0) {(-= i 1)})}" },
    { "exit_for_is_break", "For i = 1 To 3\n If i = 2 Then Exit For\nNext", "{(for i 1 3 step 1 {(if (= i 2) {break})})}" },
    { "break_continue_exit", "While 1\n Break\n Continue\nWend\nExit", "{(while 1 {break; continue}); exit}" },
    { "try_catch_and_finally", "Try\n x = StrToInt(s)\nCatch\n x = 0\nEnd Try\nTry : x = 1 : Finally : y = 2 : End Try",
      "{(try-except {(:= x (call StrToInt s))} {(:= x 0)}); (try-finally {(:= x 1)} {(:= y 2)})}" },
    { "try_catch_finally_nests", "Try\n a\nCatch\n b\nFinally\n c\nEnd Try",
      "{(try-finally {(try-except {(do a)} {(do b)})} {(do c)})}" },
    { "with_block", "With sl\n Add(\"x\")\nEnd With", "{(with sl {(do (call Add \"x\"))})}" },
    { "return_with_and_without_value", "Function F\n Return 1\nEnd Function\nSub P\n Return\nEnd Sub",
      "{}\n(function F () Variant {(return 1)})\n(sub P () {(return)})" },
    { "sub_and_function_definitions_are_hoisted",
      "SetLayers\nSub SetLayers\n  Layers[1, lrWidth] = 2\nEnd Sub\n"
      "Function F(ByVal a, ByRef b As Integer, c = 1) As Double\n  Result = a * 2\nEnd Function",
      "{(do SetLayers)}\n(sub SetLayers () {(:= (idx Layers 1 lrWidth) 2)})\n"
      "(function F (a Variant, byref b Integer, c Variant = 1) Double {(:= Result (* a 2))})" },
    { "function_name_assignment_sets_result", "Function Twice(x)\n Twice = x * 2\nEnd Function",
      "{}\n(function Twice (x Variant) Variant {(:= Result (* x 2))})" },
    { "function_name_hidden_by_local_stays", "Function F(x)\n Dim F\n F = x\nEnd Function",
      "{}\n(function F (x Variant) Variant {(dim F Variant); (:= F x)})" },
    { "exit_sub_and_exit_function", "Sub P\n Exit Sub\nEnd Sub\nFunction F\n Exit Function\nEnd Function",
      "{}\n(sub P () {exit})\n(function F () Variant {exit})" },
    { "array_parameter", "Sub P(a[], ByRef m[2, 2])\nEnd Sub", "{}\n(sub P (a Variant[], byref m Variant[]) {})" },
    { "new_with_arguments", "f = New TFileStream(\"a\", fmCreate)", "{(:= f (new (call TFileStream \"a\" fmCreate)))}" },
    { "cyrillic_text_and_names", "Если = \"Всего: \" & IntToStr(n)", "{(:= Если (& \"Всего: \" (call IntToStr n)))}" },
    { "crlf_line_breaks", "x = 1\r\ny = 2\r\n", "{(:= x 1); (:= y 2)}" },
};

class BasicTreeTest : public ::testing::TestWithParam<TreeCase> { };

TEST_P(BasicTreeTest, BuildsTree)
{
    ParseResult result = parse(GetParam().source);
    // Checked before the program is touched, so a script that does not parse fails with its
    // diagnostic and never reaches the dereference below.
    ASSERT_EQ(firstError(result), "no error");
    ASSERT_TRUE(result.program);
    std::string tree = dump(result.program->main.body.get());
    // Declarations follow the main block in text order, routines and globals mixed. A global's
    // initial value is not printed here because it already stands in the main block as an
    // assignment.
    for (const Decl& decl : result.program->main.decls) {
        // The else branch below takes whatever is not a routine for a variable, so a constant must
        // stop the test first.
        ASSERT_NE(decl.kind, Decl::Kind::Const);
        if (decl.kind == Decl::Kind::Routine)
            tree += "\n" + dumpRoutine(*decl.routine);
        else
            tree += "\n(global " + decl.variable->names.front().name + " " + dumpType(decl.variable->type) + ")";
    }
    EXPECT_EQ(tree, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(BasicScript, BasicTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A null source stands for a text too long for the table, which the test builds itself.
struct ErrorCase {
    const char* name;
    const char* source;
    const char* expected; // "line:column message" of the first diagnostic
};

constexpr ErrorCase kErrorCases[] = {
    { "missing_then", "x = 1\nIf x = 1\n  y = 2\nEnd If", "2:9 THEN expected" },
    { "missing_next_at_end", "For i = 1 To 3\n x = i\n", "3:1 NEXT expected" },
    { "missing_end_if_before_end_sub", "Sub P\n If a Then\n  x = 1\nEnd Sub", "4:5 IF expected" },
    { "missing_wend", "While a\n x = 1", "2:7 WEND expected" },
    { "missing_loop_condition_next_line_error", "Do\n x = 1\nLoop Until", "3:11 Expression expected" },
    { "stray_next", "x = 1\nNext\n", "2:1 Statement expected" },
    { "stray_token_starts_statement", ") = 1", "1:1 Statement expected" },
    { "vb_call_form_not_supported", "P 1, 2", "1:3 end of line expected" },
    { "missing_to", "For i = 1 10\nNext", "1:11 TO expected" },
    { "next_names_other_variable", "For i = 1 To 2\nNext j", "2:6 'i' expected" },
    { "try_without_handler", "Try\n x = 1\nEnd Try", "3:1 FINALLY or CATCH expected" },
    { "select_needs_case", "Select Case x\n y = 1\nEnd Select", "2:2 CASE expected" },
    { "select_without_end", "Select Case x\nCase 1: y = 1\n", "3:1 END expected" },
    { "unterminated_string", "s = \"abc\nt = 1", "1:5 Unterminated string" },
    { "invalid_character", "x = 1 ? 2", "1:7 Invalid character '?'" },
    { "missing_closing_parenthesis", "x = (1 + 2", "1:11 ) expected" },
    { "exit_for_outside_for", "While a\n Exit For\nWend", "2:7 Exit For outside a For loop" },
    { "exit_for_not_innermost", "For i = 1 To 2\n Do\n  Exit For\n Loop Until 1\nNext",
      "3:8 Exit For is only supported in the innermost loop; use Break" },
    { "exit_sub_in_function", "Function F\n Exit Sub\nEnd Function", "2:7 Exit Sub outside a Sub" },
    { "nested_sub", "Sub A\n Sub B\n End Sub\nEnd Sub", "2:2 Nested routines are not supported in BasicScript" },
    { "index_needs_expression", "x = a[]", "1:7 Expression expected" },
    { "unterminated_block_comment", "x = 1 /\\ never closed", "1:7 Unterminated comment" },
    { "deep_nesting_is_an_error_not_a_crash", nullptr, "1:" },
};

class BasicErrorTest : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(BasicErrorTest, ReportsFirstError)
{
    std::string source = GetParam().source ? GetParam().source : "x = " + std::string(5000, '(') + "1";
    ParseResult result = parse(source);
    // A single diagnostic is enough for the parser to hand out no program, although it may have
    // read on to find more errors.
    EXPECT_FALSE(result.program);
    // Only as much of the diagnostic is compared as the row spells out, so the deep nesting row
    // can give "1:" and leave the column and message open.
    EXPECT_EQ(firstError(result).substr(0, std::string(GetParam().expected).size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(BasicScript, BasicErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The missing Then is reported at the line break, column 9, and the parser goes on as if it had
// been there. Otherwise End If would have no block to close and would bring a second error.
TEST(BasicRecoveryTest, ForgottenThenStillOpensTheBlock)
{
    ParseResult result = parse("If x = 1\n  y = 2\nEnd If\nz = 3\n");
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].position(), "1:9");
}

TEST(BasicRecoveryTest, BrokenOneLineIfStaysOnItsLine)
{
    ParseResult result = parse("If x = Then y = 1 : z = 2\nw = (\n");
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[1].position(), "2:6");
}

TEST(BasicRecoveryTest, ReportsEachBrokenLineOnce)
{
    // The broken For header still opens a block, so Next closes it and line 5 is reported too.
    ParseResult result = parse("x = 1\nFor i = 1 Too 3\n y = i\nNext\nz = (2\nw = 3\n");
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[0].position(), "2:11");
    EXPECT_EQ(result.diagnostics[1].position(), "5:7");
}

// Imports fills the list of used units and is not a statement. The other flags belong to the
// syntax and not to this text: names may be assigned without a Dim, as x is here, and a routine
// inside another is refused.
TEST(BasicProgramTest, SetsSyntaxRules)
{
    ParseResult result = parse("Imports \"lib.vb\"\nx = 1\n");
    ASSERT_TRUE(result.program);
    EXPECT_TRUE(result.program->autoDeclare);
    EXPECT_FALSE(result.program->nestedRoutines);
    EXPECT_EQ(result.program->typeChecking, TypeChecking::Full);
    ASSERT_EQ(result.program->uses.size(), 1u);
    EXPECT_EQ(result.program->uses[0], "lib.vb");
}

TEST(BasicProgramTest, PositionsAreLineAndCharacterColumn)
{
    ParseResult result = parse("' Всего\n  Дх = 1\n");
    ASSERT_TRUE(result.program);
    // at() throws on an empty block, which fails the test instead of reading a statement that is
    // not there.
    const Stmt& s = *result.program->main.body->statements.at(0);
    EXPECT_EQ(s.pos.line, 2);
    EXPECT_EQ(s.pos.column, 3);
    const auto& assign = static_cast<const AssignStmt&>(s);
    EXPECT_EQ(assign.value->pos.column, 8); // characters, not UTF-8 bytes
}

// Rows for parseExpression, which reads a single expression and not a program.
struct ExpressionCase {
    const char* name;
    const char* source;
    const char* expected; // tree, or "error <line:column message>"
};

// "a = b" is a comparison here, whereas the same text in a program is an assignment. A line break
// at the end is accepted; anything else left over is an error at its own position, so "1 2" fails
// at column 3 and "x = 1 : y" at the colon, column 7.
constexpr ExpressionCase kExpressionCases[] = {
    { "sum", "1+2", "(+ 1 2)" },
    { "concat_and_call", "\"n=\" & IntToStr(Num)", "(& \"n=\" (call IntToStr Num))" },
    { "trailing_line_break", "a = b\n", "(= a b)" },
    { "trailing_text_is_error", "1 2", "error 1:3 end of text expected" },
    { "statement_is_error", "x = 1 : y", "error 1:7 end of text expected" },
};

class BasicExpressionTest : public ::testing::TestWithParam<ExpressionCase> { };

TEST_P(BasicExpressionTest, ParsesOneExpression)
{
    ExpressionResult result = parseExpression(decodeUtf8(GetParam().source));
    // Both outcomes become one text, so a row can expect a tree or an error. If there were neither
    // an expression nor a diagnostic, at() would throw and the test would fail.
    std::string got = result.expression
                          ? dump(result.expression.get())
                          : "error " + result.diagnostics.at(0).position() + " " + result.diagnostics.at(0).message;
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(BasicScript, BasicExpressionTest, ::testing::ValuesIn(kExpressionCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kestrelon::engine::basic
