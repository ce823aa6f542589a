// Expressions: each yields an Operand, in the register asked for (`want`) or wherever it lies
// (a variable's own register, a constant's, a fresh temporary). Constant subexpressions are
// folded first; an instruction that computes into a fresh temporary is marked retargetable.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/ConstantFolding.h"
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine::compiler {

namespace {

// Bounds the recursion of expr, which calls itself once per nesting level of the source
// expression. A deeper expression ends in a compile error instead of using up the compiler's own
// stack.
constexpr int kMaxExpressionDepth = 1500;

} // namespace

// Collects the indices of nested index expressions in source order and returns the expression they
// are applied to. For a[i][j] the outer node holds j and its base holds i, so chain is filled as
// [j's node, i's node] and has to be read backwards to give i, j. The result is the same list that
// a[i, j] gives.
const Expr& flattenIndex(const ast::IndexExpr& e, std::vector<const Expr*>& indices)
{
    const Expr* base = e.base.get();
    std::vector<const ast::IndexExpr*> chain { &e };
    while (base->kind == ExprKind::Index) {
        chain.push_back(static_cast<const ast::IndexExpr*>(base));
        base = static_cast<const ast::IndexExpr*>(base)->base.get();
    }
    for (std::size_t k = chain.size(); k-- > 0;) {
        for (const ExprPtr& i : chain[k]->indices)
            indices.push_back(i.get());
    }
    return *base;
}

// Without `want` the operand comes back untouched, so its register may be a variable's own or a
// constant's, and a caller must treat it as read-only. With `want` at most one Move is emitted,
// and none if the value already lies there.
Operand CodeGenerator::place(Operand op, std::optional<std::uint32_t> want)
{
    if (want && op.reg != *want) {
        m_emit.emit(Op::Move, *want, op.reg);
        op.reg = *want;
    }
    return op;
}

// Entry point for every subexpression: it counts depth, tries folding, and leaves the rest to
// exprInner. A caller that needs the value in a given register passes `want`; otherwise it must
// use the register in the returned Operand.
Operand CodeGenerator::expr(const Expr& e, std::optional<std::uint32_t> want)
{
    if (++m_depth > kMaxExpressionDepth) {
        // The guard below does not exist yet when this error leaves the function, so this level's
        // increment would never be undone. The counter is cleared here instead, and the guards of
        // the outer levels see 0 and leave it there, which lets the next statement start from a
        // clean count.
        m_depth = 0;
        error(e.pos, "Expression too complex");
    }
    struct DepthGuard {
        int& depth;
        ~DepthGuard()
        {
            if (depth > 0)
                --depth;
        }
    } guard { m_depth };
    // Only these kinds are tried. A literal becomes a constant in literal() anyway, and a bracket
    // list folds its own items in setExpr. When a whole expression does not fold, its parts are
    // tried again as expr reaches them, so in x + 2 * 3 the right side still becomes the constant
    // 6.
    if (e.kind == ExprKind::Unary || e.kind == ExprKind::Binary || e.kind == ExprKind::Name) {
        if (std::optional<Value> v = constantValue(e))
            return foldedConstant(e, *v, want);
    }
    return exprInner(e, want);
}

// A folded expression: its value's type, or a named constant's declared type.
Operand CodeGenerator::foldedConstant(const Expr& e, const Value& value, std::optional<std::uint32_t> want)
{
    Operand op;
    op.reg = m_emit.constant(value);
    op.type = kindOfValue(value);
    op.typeName = typeKindName(op.type);
    if (e.kind == ExprKind::Name) {
        const auto& n = static_cast<const NameExpr&>(e);
        // lookup, not lookupName: finding the type must not declare anything or enter a symbol
        // into the scopes.
        const Symbol* s = m_scopes.lookup(nameKey(n.name));
        if (s && s->kind == Symbol::Kind::Constant) {
            op.type = s->type;
            // A symbol found in the scopes hides a global constant of the same name, so
            // findConstant is asked only when there is no symbol. If neither applies, the type
            // taken from the value stands.
            op.typeName = s->typeName;
        } else if (const ConstantInfo* c = s ? nullptr : m_global.findConstant(n.name)) {
            op.type = c->type; // the declared script type of a global constant (nil: Variant)
            op.typeName = c->typeName;
        }
    }
    return place(op, want);
}

Operand CodeGenerator::exprInner(const Expr& e, std::optional<std::uint32_t> want)
{
    switch (e.kind) {
    case ExprKind::Literal: return literal(static_cast<const ast::LiteralExpr&>(e), want);
    case ExprKind::Name: return nameExpr(static_cast<const NameExpr&>(e), want);
    case ExprKind::Index: return indexExpr(static_cast<const ast::IndexExpr&>(e), want);
    case ExprKind::Call: {
        const auto& call = static_cast<const ast::CallExpr&>(e);
        // The final true says that the call's value is needed; expressionStatement passes false
        // for a call made only for its effect.
        return callExpr(*call.callee, &call.args, call.pos, want, true);
    }
    case ExprKind::Member: {
        const auto& m = static_cast<const ast::MemberExpr&>(e);
        return memberRead(*m.object, m.member, {}, m.memberPos, want);
    }
    case ExprKind::Unary: return unary(static_cast<const ast::UnaryExpr&>(e), want);
    case ExprKind::Binary: return binary(static_cast<const BinaryExpr&>(e), want);
    case ExprKind::Set: return setExpr(static_cast<const ast::SetExpr&>(e), want);
    case ExprKind::AddressOf: {
        const auto& a = static_cast<const ast::AddressOfExpr&>(e);
        // The operand is just the name as a string constant. The name is not looked up here, so an
        // unknown one is not reported at this point.
        return place({ m_emit.constant(Value(std::string_view(a.name))), TypeKind::String, "String" }, want);
    }
    case ExprKind::New: return newExpr(static_cast<const ast::NewExpr&>(e), want);
    }
    // Reached by expression kinds without a case above. Each case returns, so nothing falls
    // through to it from a handled kind.
    error(e.pos, "Expression expected");
}

Operand CodeGenerator::literal(const ast::LiteralExpr& lit, std::optional<std::uint32_t> want)
{
    const Value value = literalValue(lit);
    const TypeKind type = kindOfValue(value);
    return place({ m_emit.constant(value), type, typeKindName(type) }, want);
}

Operand CodeGenerator::unary(const ast::UnaryExpr& u, std::optional<std::uint32_t> want)
{
    // The operand is compiled without `want`, so a variable is read from its own register and only
    // dest is written.
    Operand operand = expr(*u.operand);
    if (!unaryAllowed(u.op, operand.type))
        error(u.pos, "Incompatible types");
    const std::uint32_t dest = want ? *want : m_emit.temp();
    // The mark lets assignToName redirect this instruction: y := -x becomes one Neg into y instead
    // of a Neg into a temporary and a Move. The result keeps the operand's type.
    m_emit.markRetargetable(m_emit.emit(u.op == ast::UnaryOp::Negate ? Op::Neg : Op::Not, dest, operand.reg));
    return { dest, operand.type, operand.typeName };
}

Operand CodeGenerator::binary(const BinaryExpr& e, std::optional<std::uint32_t> want)
{
    if (e.op == ast::BinaryOp::In)
        return inExpression(e, want);
    // The right side is a class name and not a value, so it is never compiled as an expression. It
    // travels as the text argument of __Is, with the left side as the only other argument.
    if (e.op == ast::BinaryOp::Is) {
        if (!isClassName(*e.right))
            error(e.right->pos, "Class type required");
        std::vector<const Expr*> args { e.left.get() };
        Operand r = objectCall("__Is", std::nullopt, static_cast<const NameExpr&>(*e.right).name, args, std::nullopt,
                               e.pos, want);
        // objectCall types each result as Variant; the test is known to be a Boolean, which later
        // type checks rely on.
        r.type = TypeKind::Boolean;
        r.typeName = "Boolean";
        return r;
    }
    const std::uint32_t mark = frame().tempTop;
    Operand left = expr(*e.left);
    // Short circuit: a boolean left operand that decides the result skips the right one.
    std::optional<std::size_t> shortJump;
    std::uint32_t dest = 0;
    // With a left operand of another type, both sides are always evaluated and combined by the
    // opcode.
    if ((e.op == ast::BinaryOp::And || e.op == ast::BinaryOp::Or)
        && (left.type == TypeKind::Boolean || left.type == TypeKind::Variant)) {
        dest = want && *want != left.reg ? *want : m_emit.temp();
        // The left value is moved to the result register before the jump, because on the short
        // path that value is the result. In `False and f(x)` dest holds False, the jump skips both
        // the call and the And, and False remains.
        m_emit.emit(Op::Move, dest, left.reg);
        left.reg = dest;
        shortJump = m_emit.emit(e.op == ast::BinaryOp::And ? Op::JumpIfFalseBool : Op::JumpIfTrueBool, dest);
    }
    Operand right = expr(*e.right);
    if (!binaryAllowed(e.op, left.type, right.type))
        error(e.pos, "Incompatible types");
    const TypeKind result = binaryResultType(e.op, left.type, right.type);
    if (!shortJump) {
        // Operand temporaries are released before dest is chosen, so dest can take over one of
        // them. With mark 10, a * b + c * d puts the products in 10 and 11 and then emits an Add
        // into 10 from 10 and 11. The instruction therefore has to read its operands before it
        // writes dest.
        frame().tempTop = mark;
        dest = want ? *want : m_emit.temp();
    }
    const std::size_t at = m_emit.emit(binaryOpcode(e.op), dest, left.reg, right.reg);
    // The short-circuit form is not marked retargetable: dest is written by the Move and again by
    // this last instruction, and redirecting only the last would lose the result of the short
    // path.
    if (shortJump)
        m_emit.patch(*shortJump, m_emit.here());
    else
        m_emit.markRetargetable(at);
    // Keeps a result in a temporary from being handed out again while the caller still needs it.
    if (!want)
        frame().tempTop = std::max(frame().tempTop, dest + 1);
    return { dest, result, typeKindName(result) };
}

// Jumps to toMatch when R[value] equals `low`, or with a `high`, lies within low..high; R[scratch]
// holds the comparisons. One test of a case label or of an item of `in [...]`.
void CodeGenerator::emitRangeTest(std::uint32_t value, const Operand& low, const Expr* high, std::uint32_t scratch,
                                  std::vector<std::size_t>& toMatch)
{
    // The jumps added to toMatch are left open and the caller patches them. When the test fails,
    // control falls through to whatever is emitted next, so tests can simply be chained.
    if (!high) {
        m_emit.emit(Op::Eq, scratch, value, low.reg);
        toMatch.push_back(m_emit.emit(Op::JumpIfTrue, scratch));
        return;
    }
    // The upper bound is computed before either comparison, so its code runs even when the value
    // is already below low. For 3..7, value 5 passes Ge and Le and jumps to the match; value 1
    // fails Ge and skips the Le; value 7 still matches, as both ends are included.
    Operand top = expr(*high);
    m_emit.emit(Op::Ge, scratch, value, low.reg);
    const std::size_t skip = m_emit.emit(Op::JumpIfFalse, scratch);
    m_emit.emit(Op::Le, scratch, value, top.reg);
    toMatch.push_back(m_emit.emit(Op::JumpIfTrue, scratch));
    m_emit.patch(skip, m_emit.here());
}

// x in [a, b..c]: a chain of range tests; x in arrayValue: InArray.
Operand CodeGenerator::inExpression(const BinaryExpr& e, std::optional<std::uint32_t> want)
{
    // dest is taken before mark, so resetting to mark releases the working registers but not the
    // result.
    const std::uint32_t dest = want ? *want : m_emit.temp();
    const std::uint32_t mark = frame().tempTop;
    // The left side gets a register of its own: it is evaluated once, and code in the items cannot
    // change the value being tested.
    const std::uint32_t value = m_emit.temp();
    expr(*e.left, value);
    if (e.right->kind != ExprKind::Set) {
        Operand arr = expr(*e.right);
        m_emit.emit(Op::InArray, dest, value, arr.reg);
        frame().tempTop = mark;
        return { dest, TypeKind::Boolean, "Boolean" };
    }
    const auto& set = static_cast<const ast::SetExpr&>(*e.right);
    std::vector<std::size_t> toTrue;
    for (const RangeItem& item : set.items) {
        const std::uint32_t itemMark = frame().tempTop;
        // dest doubles as the scratch register, since both exits below write the final value. It
        // is overwritten during the tests, so `want` must not be a register that the items read.
        emitRangeTest(value, expr(*item.low), item.high.get(), dest, toTrue);
        frame().tempTop = itemMark;
    }
    // Reached when no item matched. An empty list emits no tests and so gives False, though the
    // left side is still evaluated.
    m_emit.emit(Op::Move, dest, m_emit.constant(Value(false)));
    const std::size_t toEnd = m_emit.emit(Op::Jump);
    m_emit.patchHere(toTrue);
    m_emit.emit(Op::Move, dest, m_emit.constant(Value(true)));
    m_emit.patch(toEnd, m_emit.here());
    frame().tempTop = want ? mark : std::max(mark, dest + 1);
    return { dest, TypeKind::Boolean, "Boolean" };
}

// A bracket list outside `in` and argument lists: an array value [0..n-1] of its items.
Operand CodeGenerator::setExpr(const ast::SetExpr& e, std::optional<std::uint32_t> want)
{
    std::vector<Value> items;
    for (const RangeItem& item : e.items) {
        if (item.high)
            error(item.low->pos, "Expression expected");
        std::optional<Value> v = constantValue(*item.low);
        if (!v) {
            // Non-constant items: build the array at run time through the standard helper.
            const std::uint32_t dest = want ? *want : m_emit.temp();
            const auto count = static_cast<std::uint32_t>(e.items.size());
            // The host call takes its arguments in consecutive registers and leaves its result in
            // the one after them, hence count + 1. For [x, 2] with first at 10, x goes to 10, 2 to
            // 11, and the array arrives in 12. All items are compiled again here, and constants
            // gathered so far are dropped.
            const std::uint32_t first = m_emit.temps(count + 1);
            for (std::uint32_t i = 0; i < count; ++i)
                expr(*e.items[i].low, first + i);
            const FunctionInfo* make = m_global.findFunction("__MakeArray");
            if (!make)
                error(e.pos, "Expression expected");
            m_emit.emit(Op::CallHost, first, m_emit.hostIndex(make), count);
            m_emit.emit(Op::Move, dest, first + count);
            return { dest, TypeKind::Array, "Array" };
        }
        items.push_back(*v);
    }
    // An empty list gets the bounds 0..-1, which is an array without elements.
    Value arr = Value::array({ ArrayBounds { 0, static_cast<std::int64_t>(items.size()) - 1 } });
    std::span<Value> elements = arr.mutableElements();
    for (std::size_t i = 0; i < items.size(); ++i)
        elements[i] = items[i];
    return place({ m_emit.constant(arr), TypeKind::Array, "Array" }, want);
}

Operand CodeGenerator::loadVariable(const Symbol& s, std::optional<std::uint32_t> want)
{
    // A local costs no instruction unless `want` asks for a copy: the operand is the variable's
    // own register, so it shows whatever the variable holds when it is finally read.
    if (isLocal(s))
        return place({ s.slot, s.type, s.typeName }, want);
    const std::uint32_t dest = want ? *want : m_emit.temp();
    if (s.storage == Symbol::Storage::Global)
        m_emit.markRetargetable(m_emit.emit(Op::GetGlobal, dest, s.slot));
    else
        m_emit.markRetargetable(m_emit.emit(Op::GetOuter, dest, s.slot, s.owner));
    return { dest, s.type, s.typeName };
}

Operand CodeGenerator::nameExpr(const NameExpr& e, std::optional<std::uint32_t> want)
{
    // Tested before the scopes, so inside `with` a member name wins over a script variable of the
    // same name.
    if (isWithMember(e.name))
        return objectCall("__Invoke", m_routine->withObjects.back(), e.name, {}, std::nullopt, e.pos, want);
    // No null check is needed: lookupName returns a symbol or reports the error.
    Symbol* s = m_scopes.lookupName(e.name, e.pos);
    switch (s->kind) {
    case Symbol::Kind::Variable: return loadVariable(*s, want);
    case Symbol::Kind::Constant: return place({ m_emit.constant(s->constant), s->type, s->typeName }, want);
    // A routine or host function named without parentheses is a call. The null argument list tells
    // this apart from a call written with an empty one.
    default: {
        const Symbol copy = *s;
        return callSymbol(copy, nullptr, e.pos, want, true);
    }
    }
}

// The index operands of one access: a single index is used where it lies, several are placed in
// consecutive registers. Returns the first.
std::uint32_t CodeGenerator::indexOperands(const std::vector<const Expr*>& indices, bool checkTypes)
{
    auto check = [&](const Operand& ix, const Expr& index) {
        if (checkTypes && !(isNumericType(ix.type) || ix.type == TypeKind::Variant))
            error(index.pos, incompatibleTypes("Integer", ix.typeName));
    };
    const auto count = static_cast<std::uint32_t>(indices.size());
    // One index needs no copy and may be a variable's own register. With several, the instruction
    // gets only the first register and a count, so they must be adjacent; the block is reserved
    // first, which keeps temporaries of the index expressions out of it.
    if (count == 1) {
        Operand ix = expr(*indices[0]);
        check(ix, *indices[0]);
        return ix.reg;
    }
    const std::uint32_t first = m_emit.temps(count);
    for (std::uint32_t i = 0; i < count; ++i)
        check(expr(*indices[i], first + i), *indices[i]);
    return first;
}

Operand CodeGenerator::indexExpr(const ast::IndexExpr& e, std::optional<std::uint32_t> want)
{
    std::vector<const Expr*> indices;
    const Expr* baseExpr = &flattenIndex(e, indices);
    // flattenIndex has gone past the member, but the member call should get only the index written
    // directly after it. So only this node's own indices are kept, and e.base is compiled as an
    // expression, which comes back here for the [i] part.
    if (baseExpr->kind == ExprKind::Member && e.base->kind != ExprKind::Member) {
        // obj.Items[i][j]: read obj.Items[i] first, then index its value.
        indices.clear();
        for (const ExprPtr& i : e.indices)
            indices.push_back(i.get());
        baseExpr = e.base.get();
    }
    if (baseExpr->kind == ExprKind::Member) { // obj.Strings[i]
        const auto& m = static_cast<const ast::MemberExpr&>(*baseExpr);
        // The indices become the arguments of the member call, so obj.Strings[i] is compiled like
        // obj.Strings(i).
        return memberRead(*m.object, m.member, indices, m.memberPos, want);
    }
    const std::uint32_t mark = frame().tempTop;
    Operand base = expr(*baseExpr);
    if (!(base.type == TypeKind::Variant || base.type == TypeKind::Array || isTextType(base.type)
          || base.type == TypeKind::Object))
        error(baseExpr->pos, "Array type required");
    // Checked before the count is narrowed to 16 bits for the instruction.
    if (indices.size() > kMaxIndices)
        error(e.pos, "Too many indices");
    const auto count = static_cast<std::uint32_t>(indices.size());
    const std::uint32_t first = indexOperands(indices, true);
    // Base and indices are released before dest is chosen, so dest may be the register that held
    // the base.
    frame().tempTop = mark;
    const std::uint32_t dest = want ? *want : m_emit.temp();
    m_emit.markRetargetable(m_emit.emit(Op::Index, dest, base.reg, first, static_cast<std::uint16_t>(count)));
    frame().tempTop = std::max(frame().tempTop, want ? mark : dest + 1);
    // A single index into text gives a Char. The element type of an array is not tracked at
    // compile time, so any other access is a Variant.
    const TypeKind type = isTextType(base.type) && count == 1 ? TypeKind::Char : TypeKind::Variant;
    return { dest, type, typeKindName(type) };
}

} // namespace kestrelon::engine::compiler
