/*
 * Turns a parsed program into one string, so that a parser test can compare a whole tree with a
 * literal. The walk starts in dumpProgram, which sends declarations through dumpDecls and the main
 * block through dump. From there the functions call one another down the tree, each returning the
 * text of its part for the caller to place between its own brackets. They only read the tree and
 * keep no state between calls, so a test can also dump a single expression or statement.
 */
#pragma once
// A compact prefix notation of the syntax tree, for the C++Script and JScript parser tests:
//   expressions  5  r1.5  "text"  name  (idx a i j)  (call f x)  (. o m)  (neg x)  (not x)
//                (+ a b)  [1 3..5]  (@ F)  (new T)
//   statements   {s s}  (= t v) (+= t v)  (expr e)  (if c s s)  (case sel (1 2..3: s) (else: s))
//                (cfor (init) c (step) s)  (while c s)  (dowhile s c)  (try-except s s)
//                (try-finally s s)  break continue exit  (return v)  (with o s)  (delete o)
//                (decl x:T[3,4]=v)  ;
//   program      decls (const X=v | var x:T=v | func/proc F(a:T, &b:T=v):T {...}), then "main {...}"

#include "engine/ast/Ast.h"

#include <sstream>
#include <string>

namespace kestrelon::engine::testdump {

using namespace kestrelon::engine::ast;

// Declared ahead because the functions are mutually recursive: dumpItems, for example, needs dump
// for its bounds, and dump needs dumpItems for sets and case labels.
inline std::string dump(const Expr* e);
inline std::string dump(const Stmt* s);

// Each listed operator has its own spelling, so two trees that differ only in an operator never
// dump alike: IntDivide gives "div" beside "/" for Divide, and Concat gives "&" beside "&&" for
// And.
inline const char* binaryName(BinaryOp op)
{
    // There is no default label, which lets a compiler that checks switch coverage warn when an
    // enumerator is added; a value without a case ends at the "?" below.
    switch (op) {
    case BinaryOp::Add: return "+";
    case BinaryOp::Subtract: return "-";
    case BinaryOp::Multiply: return "*";
    case BinaryOp::Divide: return "/";
    case BinaryOp::IntDivide: return "div";
    case BinaryOp::Modulo: return "%";
    case BinaryOp::And: return "&&";
    case BinaryOp::Or: return "||";
    case BinaryOp::Xor: return "^";
    case BinaryOp::Shl: return "<<";
    case BinaryOp::Shr: return ">>";
    case BinaryOp::Equal: return "==";
    case BinaryOp::NotEqual: return "!=";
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

// Returns the bare list without brackets, because a set puts it in square brackets and a case
// branch puts a colon after it. The items 1 and 3..5 give "1 3..5".
inline std::string dumpItems(const std::vector<RangeItem>& items)
{
    std::string out;
    for (const RangeItem& item : items) {
        if (!out.empty())
            out += " ";
        out += dump(item.low.get());
        // A null high bound marks a single value rather than a range.
        if (item.high)
            out += ".." + dump(item.high.get());
    }
    return out;
}

inline std::string dump(const Expr* e)
{
    // A missing child becomes visible text, so a comparison fails with a readable tree instead of
    // dereferencing null.
    if (!e)
        return "null";
    std::ostringstream out;
    switch (e->kind) {
    case ExprKind::Literal: {
        // The "r" keeps a real apart from an integer of equal value: 1E2 gives r100, while 100
        // gives 100. Reals use the stream's default six significant digits, so values that differ
        // beyond that look the same. Text is written raw, without escaping quotes or line breaks,
        // and expected strings must hold the real characters.
        auto& lit = static_cast<const LiteralExpr&>(*e);
        if (lit.literal == LiteralKind::Integer)
            out << lit.integer;
        else if (lit.literal == LiteralKind::Real)
            out << "r" << lit.real;
        else
            out << '"' << lit.text << '"';
        break;
    }
    case ExprKind::Name: out << static_cast<const NameExpr&>(*e).name; break;
    case ExprKind::Index: {
        auto& ix = static_cast<const IndexExpr&>(*e);
        out << "(idx " << dump(ix.base.get());
        // All indices of one node are written side by side, so a merged m[1][2] reads (idx m 1 2),
        // while nested nodes would read (idx (idx m 1) 2).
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
        // Anything other than Negate is written as "not", so a further unary operator needs its
        // own branch here.
        out << (u.op == UnaryOp::Negate ? "(neg " : "(not ") << dump(u.operand.get()) << ")";
        break;
    }
    case ExprKind::Binary: {
        auto& b = static_cast<const BinaryExpr&>(*e);
        // The brackets around each operation make grouping explicit: a + b - c reads (- (+ a b)
        // c), which is how the tests see precedence and associativity.
        out << "(" << binaryName(b.op) << " " << dump(b.left.get()) << " " << dump(b.right.get()) << ")";
        break;
    }
    case ExprKind::Set: out << "[" << dumpItems(static_cast<const SetExpr&>(*e).items) << "]"; break;
    case ExprKind::AddressOf: out << "(@ " << static_cast<const AddressOfExpr&>(*e).name << ")"; break;
    // The target is an ordinary expression: a plain name without arguments, or a call node when
    // there are some, as in (new (call T x)).
    case ExprKind::New: out << "(new " << dump(static_cast<const NewExpr&>(*e).target.get()) << ")"; break;
    }
    return out.str();
}

// An array without dimensions gives "T[]". A dimension with no low bound shows its high expression
// alone, so two of them give "T[3,4]", and one with both bounds gives "T[1..5]".
inline std::string dumpType(const TypeRef& t)
{
    std::string out = t.name;
    if (t.isArray) {
        out += "[";
        for (std::size_t i = 0; i < t.dimensions.size(); ++i) {
            if (i > 0)
                out += ",";
            if (t.dimensions[i].low)
                out += dump(t.dimensions[i].low.get()) + "..";
            out += dump(t.dimensions[i].high.get());
        }
        out += "]";
    }
    return out;
}

// Names that share one declaration are joined by commas before a single type and initial value, as
// in "a,b:T=v". Separate declarations therefore dump differently from a grouped one.
inline std::string dumpVar(const VarDecl& v)
{
    std::string out;
    for (std::size_t i = 0; i < v.names.size(); ++i)
        out += (i > 0 ? "," : "") + v.names[i].name;
    out += ":" + dumpType(v.type);
    if (v.init)
        out += "=" + dump(v.init.get());
    return out;
}

// The brackets stay even for an empty or one-element list, so the init and step parts of a cfor
// keep their places: a single step reads ((+= i 1)) and none reads ().
inline std::string dumpList(const std::vector<StmtPtr>& list)
{
    std::string out = "(";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i > 0 ? " " : "") + dump(list[i].get());
    return out + ")";
}

inline std::string dump(const Stmt* s)
{
    if (!s)
        return "null";
    std::ostringstream out;
    switch (s->kind) {
    case StmtKind::Block: {
        auto& b = static_cast<const BlockStmt&>(*s);
        out << "{";
        for (std::size_t i = 0; i < b.statements.size(); ++i)
            out << (i > 0 ? " " : "") << dump(b.statements[i].get());
        out << "}";
        break;
    }
    case StmtKind::Assign: {
        auto& a = static_cast<const AssignStmt&>(*s);
        // Indexed by the numeric value of the operator, so the entries must stay in the order of
        // the enumerators, and a new enumerator needs an entry here to keep the index in range.
        const char* op[] = { "=", "+=", "-=", "*=", "/=" };
        out << "(" << op[static_cast<int>(a.op)] << " " << dump(a.target.get()) << " " << dump(a.value.get()) << ")";
        break;
    }
    case StmtKind::Expr: out << "(expr " << dump(static_cast<const ExprStmt&>(*s).expr.get()) << ")"; break;
    case StmtKind::If: {
        auto& i = static_cast<const IfStmt&>(*s);
        out << "(if " << dump(i.condition.get()) << " " << dump(i.then.get());
        // The else part is left out when absent, which shows the if that owns it: (if a (if b s
        // t)) gives t to the inner one.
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
            out << " (else: " << dump(c.otherwise.get()) << ")";
        out << ")";
        break;
    }
    case StmtKind::For: {
        auto& f = static_cast<const ForStmt&>(*s);
        out << "(for " << dump(f.variable.get()) << " " << dump(f.from.get()) << " " << dump(f.to.get()) << " "
            << dump(f.body.get()) << ")";
        break;
    }
    case StmtKind::CFor: {
        auto& f = static_cast<const CForStmt&>(*s);
        out << "(cfor " << dumpList(f.init) << " " << dump(f.condition.get()) << " " << dumpList(f.step) << " "
            << dump(f.body.get()) << ")";
        break;
    }
    case StmtKind::While: {
        auto& w = static_cast<const WhileStmt&>(*s);
        out << "(while " << dump(w.condition.get()) << " " << dump(w.body.get()) << ")";
        break;
    }
    case StmtKind::Repeat: {
        auto& r = static_cast<const RepeatStmt&>(*s);
        // One node type serves both loops that test at the end; loopWhile tells whether a true
        // condition repeats the body or ends the loop.
        out << (r.loopWhile ? "(dowhile " : "(repeat ") << dump(r.body.get()) << " " << dump(r.condition.get()) << ")";
        break;
    }
    case StmtKind::Try: {
        auto& t = static_cast<const TryStmt&>(*s);
        out << (t.tryKind == TryKind::Except ? "(try-except " : "(try-finally ") << dump(t.body.get()) << " "
            << dump(t.handler.get()) << ")";
        break;
    }
    case StmtKind::Break: out << "break"; break;
    case StmtKind::Continue: out << "continue"; break;
    case StmtKind::Exit: out << "exit"; break;
    case StmtKind::Return: {
        auto& r = static_cast<const ReturnStmt&>(*s);
        // Both arms must be std::string for the conditional to compile; a return without a value
        // gives "(return)".
        out << "(return" << (r.value ? " " + dump(r.value.get()) : std::string()) << ")";
        break;
    }
    case StmtKind::With: {
        auto& w = static_cast<const WithStmt&>(*s);
        out << "(with";
        for (auto& o : w.objects)
            out << " " << dump(o.get());
        out << " " << dump(w.body.get()) << ")";
        break;
    }
    case StmtKind::Delete: out << "(delete " << dump(static_cast<const DeleteStmt&>(*s).object.get()) << ")"; break;
    case StmtKind::Decl: out << "(decl " << dumpVar(static_cast<const DeclStmt&>(*s).decl) << ")"; break;
    case StmtKind::Empty: out << ";"; break;
    }
    return out.str();
}

// Declared ahead because a routine can hold declarations, and those can hold routines.
inline std::string dumpRoutine(const Routine& r);

// Every entry ends in "; ", including the last, so the caller can append "main" or a body
// directly, and an empty list adds nothing.
inline std::string dumpDecls(const std::vector<Decl>& decls)
{
    std::string out;
    for (const Decl& d : decls) {
        switch (d.kind) {
        case Decl::Kind::Const: out += "const " + d.constant->name + "=" + dump(d.constant->value.get()) + "; "; break;
        case Decl::Kind::Var: out += "var " + dumpVar(*d.variable) + "; "; break;
        case Decl::Kind::Routine: out += dumpRoutine(*d.routine) + "; "; break;
        }
    }
    return out;
}

inline std::string dumpRoutine(const Routine& r)
{
    std::string out = (r.isFunction ? "func " : "proc ") + r.name + "(";
    for (std::size_t i = 0; i < r.params.size(); ++i) {
        const Param& p = r.params[i];
        // The explicit std::string is needed because two character pointers cannot be added. Only
        // Var parameters get the "&"; other modes look like plain ones.
        out += (i > 0 ? "," : "") + std::string(p.mode == ParamMode::Var ? "&" : "") + p.name;
        if (!p.type.name.empty())
            out += ":" + p.type.name;
        if (p.defaultValue)
            out += "=" + dump(p.defaultValue.get());
    }
    out += ")";
    // A function whose result type has no name is still marked "func", just without the colon
    // part.
    if (r.isFunction && !r.resultType.name.empty())
        out += ":" + r.resultType.name;
    // Local declarations stand between the signature and the body, in the same form as global
    // ones.
    out += " " + dumpDecls(r.decls) + dump(r.body.get());
    return out;
}

// Covers only the declarations and the main block. Other properties of the program, such as
// autoDeclare and typeChecking, leave no trace in the text and have to be checked separately.
inline std::string dumpProgram(const Program& p)
{
    return dumpDecls(p.main.decls) + "main " + dump(p.main.body.get());
}

} // namespace kestrelon::engine::testdump
