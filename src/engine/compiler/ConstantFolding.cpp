/*
 * Computes an expression's value from the leaves up, or gives nullopt as soon as one part is not
 * known at compile time. foldConstant starts the recursion in fold, which takes leaves from
 * literals and constants and asks foldable before it applies a binary operator. One nullopt below
 * makes the whole result nullopt; fold reports no error itself, so the caller can compile the
 * expression the normal way.
 */
#include "engine/compiler/ConstantFolding.h"

#include "engine/compiler/TypeRules.h"
#include "engine/vm/Operators.h"

namespace kestrelon::engine::compiler {

namespace {

using ast::BinaryOp;
using ast::ExprKind;
using ast::UnaryOp;

// Bounds the recursion. In a left-nested chain of 1 + 1 + ..., 200 operators still fold; with 201
// the deepest literal sits at depth 201 and the whole chain gives nullopt.
constexpr int kMaxFoldDepth = 200;

// Operand kinds the type rules accept for folding; mixed string/number is left to the checker.
bool foldable(BinaryOp op, const Value& left, const Value& right)
{
    // 'a' + 1 stops here, while 1 & 'a' passes as a Concat. 'a' & True gets past this test but
    // fails the Boolean one below.
    if (left.isString() != right.isString() && op != BinaryOp::Concat)
        return false;
    if (left.isBoolean() != right.isBoolean())
        return false;
    if (left.isBoolean()
        && !(op == BinaryOp::Equal || op == BinaryOp::NotEqual || op == BinaryOp::And || op == BinaryOp::Or
             || op == BinaryOp::Xor))
        return false;
    if (left.isString() && !(isComparison(op) || op == BinaryOp::Add || op == BinaryOp::Concat))
        return false;
    return true;
}

std::optional<Value> fold(const ast::Expr& e, Scopes& scopes, const GlobalScope& global, int depth)
{
    if (depth > kMaxFoldDepth)
        return std::nullopt;
    switch (e.kind) {
    case ExprKind::Literal: return literalValue(static_cast<const ast::LiteralExpr&>(e));
    case ExprKind::Name: {
        const auto& n = static_cast<const ast::NameExpr&>(e);
        // A script symbol hides a host constant of the same name even when it is a variable or
        // routine: the result is then nullopt, without a look at the host's constants.
        if (const Symbol* s = scopes.lookup(nameKey(n.name)))
            return s->kind == Symbol::Kind::Constant ? std::optional<Value>(s->constant) : std::nullopt;
        if (const ConstantInfo* c = global.findConstant(n.name))
            return c->value;
        return std::nullopt;
    }
    case ExprKind::Unary: {
        const auto& u = static_cast<const ast::UnaryExpr&>(e);
        std::optional<Value> v = fold(*u.operand, scopes, global, depth + 1);
        if (!v)
            return std::nullopt;
        if (u.op == UnaryOp::Negate && !v->isNumber())
            return std::nullopt;
        if (u.op == UnaryOp::Not && !(v->isBoolean() || v->isInteger()))
            return std::nullopt;
        try {
            return u.op == UnaryOp::Negate ? negateValue(*v) : notValue(*v);
        } catch (const ScriptError&) {
            return std::nullopt;
        }
    }
    case ExprKind::Binary: {
        const auto& b = static_cast<const ast::BinaryExpr&>(e);
        if (b.op == BinaryOp::In || b.op == BinaryOp::Is)
            return std::nullopt;
        std::optional<Value> l = fold(*b.left, scopes, global, depth + 1);
        if (!l)
            return std::nullopt;
        // Both sides must fold, with no short circuit: False and (1 div 0) gives nullopt although
        // the left side alone would decide it.
        std::optional<Value> r = fold(*b.right, scopes, global, depth + 1);
        if (!r || !foldable(b.op, *l, *r))
            return std::nullopt;
        try {
            return binaryOperation(binaryOpcode(b.op), *l, *r);
        } catch (const ScriptError&) {
            return std::nullopt; // e.g. 1 div 0: left to run time
        }
    }
    default: return std::nullopt;
    }
}

} // namespace

Value literalValue(const ast::LiteralExpr& literal)
{
    if (literal.literal == ast::LiteralKind::Integer)
        return Value::integer(literal.integer);
    if (literal.literal == ast::LiteralKind::Real)
        return Value(literal.real);
    return Value(std::string_view(literal.text));
}

std::optional<Value> foldConstant(const ast::Expr& e, Scopes& scopes, const GlobalScope& global)
{
    return fold(e, scopes, global, 0);
}

} // namespace kestrelon::engine::compiler
