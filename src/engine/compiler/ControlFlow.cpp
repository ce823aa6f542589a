// Control flow: conditions compiled as jumps, the loops, try blocks, and break / continue / exit,
// which leave the try blocks between them and their target on the way.
//
// try-finally: the completion register tells the finally block's EndFinally how the protected
// block ended (a Completion); for exit, break and continue it resumes at one of three jump slots
// behind the EndFinally, which repeat the jump out from outside the try.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine::compiler {

namespace {

// A comparison, or and/or of comparisons: always a Boolean, so its short-circuit evaluation can
// be compiled as jumps without computing the value.
bool isBooleanTest(const Expr& e)
{
    if (e.kind != ExprKind::Binary)
        return false;
    const auto& b = static_cast<const BinaryExpr&>(e);
    if (isComparison(b.op))
        return true;
    return (b.op == ast::BinaryOp::And || b.op == ast::BinaryOp::Or) && isBooleanTest(*b.left) && isBooleanTest(*b.right);
}

void patchLoop(Emitter& emit, const Control& loop, std::size_t continueTarget, std::size_t breakTarget)
{
    for (std::size_t j : loop.continueJumps)
        emit.patch(j, continueTarget);
    for (std::size_t j : loop.breakJumps)
        emit.patch(j, breakTarget);
}

} // namespace

// Emits jumps taken when the condition's truth equals jumpWhen.
void CodeGenerator::condition(const Expr& e, bool jumpWhen, std::vector<std::size_t>& jumps)
{
    // (a < b) and (c > d): one compare-and-jump per comparison, in the order and with the short
    // circuit of the value's evaluation (the right side only when the left does not decide).
    if (e.kind == ExprKind::Binary) {
        const auto& b = static_cast<const BinaryExpr&>(e);
        if ((b.op == ast::BinaryOp::And || b.op == ast::BinaryOp::Or) && isBooleanTest(e)) {
            const bool isAnd = b.op == ast::BinaryOp::And;
            if (jumpWhen != isAnd) {
                // and, jumping when false / or, jumping when true: either side decides alone.
                condition(*b.left, jumpWhen, jumps);
                condition(*b.right, jumpWhen, jumps);
            } else {
                std::vector<std::size_t> decided;
                condition(*b.left, !jumpWhen, decided);
                condition(*b.right, jumpWhen, jumps);
                m_emit.patchHere(decided);
            }
            return;
        }
    }
    const std::uint32_t mark = frame().tempTop;
    Operand c = expr(e);
    // A comparison computed by the last instruction becomes one compare-and-jump.
    if (e.kind == ExprKind::Binary) {
        if (std::optional<std::size_t> jump = m_emit.fuseCompareJump(c.reg, jumpWhen)) {
            jumps.push_back(*jump);
            frame().tempTop = mark;
            return;
        }
    }
    if (!isConditionType(c.type))
        error(e.pos, incompatibleTypes("Boolean", c.typeName));
    jumps.push_back(m_emit.emit(jumpWhen ? Op::JumpIfTrue : Op::JumpIfFalse, c.reg));
    frame().tempTop = mark;
}

void CodeGenerator::optionalStatement(const Stmt* stmt)
{
    if (stmt)
        statementSafe(*stmt);
}

// for v := a to/downto b [step s]: the bounds (and step) in three registers, the counter kept
// there and copied into the variable on each round.
void CodeGenerator::forStatement(const ast::ForStmt& stmt)
{
    const auto& nameNode = static_cast<const NameExpr&>(*stmt.variable);
    Symbol* var = m_scopes.lookupName(nameNode.name, nameNode.pos);
    if (var->kind != Symbol::Kind::Variable || var->isParam || !isForVariableType(var->type))
        error(stmt.variable->pos, "For-loop variable must be a numeric variable");
    const Symbol variable = *var;
    ReservedRegisters reserved(*this);
    const std::uint32_t counter = m_emit.temps(stmt.step ? 3 : 2);
    Operand from = expr(*stmt.from, counter);
    Operand to = expr(*stmt.to, counter + 1);
    const TypeKind boundTarget = variable.type == TypeKind::Variant ? TypeKind::Variant
                                 : stmt.step                        ? variable.type
                                                                    : TypeKind::Integer;
    if (!assignable(boundTarget, from.type) && !(variable.type == TypeKind::Real && isNumericType(from.type)))
        error(stmt.from->pos, incompatibleTypes(variable.typeName, from.typeName));
    if (!assignable(boundTarget, to.type) && !(variable.type == TypeKind::Real && isNumericType(to.type)))
        error(stmt.to->pos, incompatibleTypes(variable.typeName, to.typeName));
    if (stmt.step)
        expr(*stmt.step, counter + 2);
    const bool local = isLocal(variable);
    const std::uint32_t varReg = local ? variable.slot : m_emit.temp();
    reserved.reserveToTop();
    const Op prep = stmt.step ? Op::StepPrep : stmt.downto ? Op::ForPrepDown : Op::ForPrep;
    const Op loop = stmt.step ? Op::StepLoop : stmt.downto ? Op::ForLoopDown : Op::ForLoop;
    const std::size_t prepAt = m_emit.emit(prep, counter, 0, varReg);
    const std::size_t bodyStart = m_emit.here();
    if (!local) {
        if (variable.storage == Symbol::Storage::Global)
            m_emit.emit(Op::SetGlobal, variable.slot, varReg);
        else
            m_emit.emit(Op::SetOuter, variable.slot, varReg, variable.owner);
    }
    ControlScope control(*this, Control::Kind::Loop);
    optionalStatement(stmt.body.get());
    const std::size_t continueTarget = m_emit.here();
    m_emit.emit(loop, counter, static_cast<std::uint32_t>(bodyStart), varReg);
    m_emit.patch(prepAt, m_emit.here());
    patchLoop(m_emit, control.control(), continueTarget, m_emit.here());
}

void CodeGenerator::whileStatement(const ast::WhileStmt& stmt)
{
    const std::size_t top = m_emit.here();
    std::vector<std::size_t> toEnd;
    condition(*stmt.condition, false, toEnd);
    ControlScope control(*this, Control::Kind::Loop);
    optionalStatement(stmt.body.get());
    m_emit.jumpBack(top);
    m_emit.patchHere(toEnd);
    patchLoop(m_emit, control.control(), top, m_emit.here());
}

// repeat ... until c: loop back while c is false; do ... while c: loop back while c is true.
void CodeGenerator::repeatStatement(const ast::RepeatStmt& stmt)
{
    const std::size_t top = m_emit.here();
    ControlScope control(*this, Control::Kind::Loop);
    optionalStatement(stmt.body.get());
    const std::size_t continueTarget = m_emit.here();
    m_emit.setPosition(stmt.condition->pos);
    const std::uint32_t mark = frame().tempTop;
    Operand c = expr(*stmt.condition);
    frame().tempTop = mark;
    const std::size_t exitJump = m_emit.emit(stmt.loopWhile ? Op::JumpIfFalse : Op::JumpIfTrue, c.reg);
    m_emit.jumpBack(top);
    m_emit.patch(exitJump, m_emit.here());
    patchLoop(m_emit, control.control(), continueTarget, m_emit.here());
}

// for (init; condition; step) body
void CodeGenerator::cForStatement(const ast::CForStmt& stmt)
{
    for (const ast::StmtPtr& s : stmt.init)
        statementSafe(*s);
    const std::size_t top = m_emit.here();
    std::vector<std::size_t> toEnd;
    if (stmt.condition)
        condition(*stmt.condition, false, toEnd);
    ControlScope control(*this, Control::Kind::Loop);
    optionalStatement(stmt.body.get());
    const std::size_t continueTarget = m_emit.here();
    for (const ast::StmtPtr& s : stmt.step)
        statementSafe(*s);
    m_emit.jumpBack(top);
    m_emit.patchHere(toEnd);
    patchLoop(m_emit, control.control(), continueTarget, m_emit.here());
}

void CodeGenerator::tryStatement(const ast::TryStmt& stmt)
{
    ReservedRegisters reserved(*this);
    const std::uint32_t completion = m_emit.temps(2); // the completion and an error's message
    reserved.reserveToTop();
    const bool isFinally = stmt.tryKind == ast::TryKind::Finally;
    const std::size_t tryAt = m_emit.emit(
        Op::Try, completion, 0, 0, static_cast<std::uint16_t>(isFinally ? HandlerKind::Finally : HandlerKind::Except));
    ControlScope control(*this, isFinally ? Control::Kind::TryFinally : Control::Kind::TryExcept, completion);
    optionalStatement(stmt.body.get());
    const Control done = control.release();
    m_emit.emit(Op::EndTry);
    if (!isFinally) {
        const std::size_t toEnd = m_emit.emit(Op::Jump);
        m_emit.patch(tryAt, m_emit.here());
        if (stmt.handler)
            statementSafe(*stmt.handler);
        m_emit.patch(toEnd, m_emit.here());
        return;
    }
    m_emit.emit(Op::SetInt, completion, static_cast<std::uint32_t>(Completion::Normal));
    m_emit.patch(tryAt, m_emit.here());
    m_emit.patchHere(done.finallyJumps);
    if (stmt.handler)
        statementSafe(*stmt.handler);
    m_emit.emit(Op::EndFinally, completion);
    resumeAfterFinally(done, stmt.pos);
}

// The jump slots behind an EndFinally, in the order endFinallyResume gives them, then the
// normal path; each slot continues the exit, break or continue from outside the try.
void CodeGenerator::resumeAfterFinally(const Control& done, SourcePos pos)
{
    auto resume = [](Completion c) { return endFinallyResume(static_cast<std::int64_t>(c)); };
    static_assert(resume(Completion::Exit) == 1 && resume(Completion::Break) == 2 && resume(Completion::Continue) == 3
                      && resume(Completion::Normal) == 4,
                  "the slots below are emitted in this order");
    const std::size_t exitSlot = m_emit.emit(Op::Jump);
    const std::size_t breakSlot = m_emit.emit(Op::Jump);
    const std::size_t continueSlot = m_emit.emit(Op::Jump);
    const std::size_t normal = m_emit.emit(Op::Jump);
    m_emit.patch(exitSlot, m_emit.here());
    if (done.exitUsed)
        exitStatement();
    m_emit.patch(breakSlot, m_emit.here());
    if (done.breakUsed)
        jumpOut(pos, false);
    m_emit.patch(continueSlot, m_emit.here());
    if (done.continueUsed)
        jumpOut(pos, true);
    m_emit.patch(normal, m_emit.here());
}

// break / continue: leave the try blocks between here and the innermost loop.
void CodeGenerator::jumpOut(SourcePos pos, bool isContinue)
{
    std::vector<Control>& controls = m_routine->controls;
    for (std::size_t i = controls.size(); i-- > 0;) {
        Control& c = controls[i];
        if (c.kind == Control::Kind::Loop) {
            std::size_t j = m_emit.emit(Op::Jump);
            (isContinue ? c.continueJumps : c.breakJumps).push_back(j);
            return;
        }
        m_emit.emit(Op::EndTry);
        if (c.kind == Control::Kind::TryFinally) {
            m_emit.emit(Op::SetInt, c.completionRegister,
                        static_cast<std::uint32_t>(isContinue ? Completion::Continue : Completion::Break));
            c.finallyJumps.push_back(m_emit.emit(Op::Jump));
            (isContinue ? c.continueUsed : c.breakUsed) = true;
            return;
        }
    }
    error(pos, isContinue ? "'continue' outside of a loop" : "'break' outside of a loop");
}

// exit: leave every try block of the routine, then jump to its Return.
void CodeGenerator::exitStatement()
{
    std::vector<Control>& controls = m_routine->controls;
    for (std::size_t i = controls.size(); i-- > 0;) {
        Control& c = controls[i];
        if (c.kind == Control::Kind::Loop)
            continue;
        m_emit.emit(Op::EndTry);
        if (c.kind == Control::Kind::TryFinally) {
            m_emit.emit(Op::SetInt, c.completionRegister, static_cast<std::uint32_t>(Completion::Exit));
            c.finallyJumps.push_back(m_emit.emit(Op::Jump));
            c.exitUsed = true;
            return;
        }
    }
    m_routine->exitJumps.push_back(m_emit.emit(Op::Jump));
}

} // namespace kestrelon::engine::compiler
