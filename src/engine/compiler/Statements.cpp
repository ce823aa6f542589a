// Statements: the dispatch, assignments and stores into every kind of designator, if, case, and
// declarations in statement position.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine::compiler {

using ast::StmtKind;

// One statement in panic mode: an error ends the statement, compiling goes on with the next.
void CodeGenerator::statementSafe(const Stmt& stmt)
{
    // Blocks and the bodies of if and case are compiled through here as well. An error inside a
    // body therefore comes back to the enclosing statement, which still patches its jumps and goes
    // on.
    m_errors.recover([&] { statement(stmt); });
}

// Compiles one statement: sets the source position, releases the temporaries of the previous
// statement, and dispatches on the kind. Errors pass through to the caller, so most callers go
// through statementSafe.
void CodeGenerator::statement(const Stmt& stmt)
{
    m_emit.setPosition(stmt.pos);
    // All temporaries end with their statement. A register that has to outlive a nested statement,
    // such as a case selector or a `with` object, must therefore be reserved first, or the nested
    // statement would reuse it.
    frame().tempTop = frame().varTop;
    if (stmt.kind == StmtKind::Block) {
        for (const ast::StmtPtr& s : static_cast<const ast::BlockStmt&>(stmt).statements)
            statementSafe(*s);
        return;
    }
    if (stmt.kind == StmtKind::Empty)
        return;
    // Emitted ahead of the statement's own code, so it runs first. Blocks and empty statements
    // have returned by now and get no Line of their own; the statements inside a block each get
    // theirs.
    if (m_emitLines)
        m_emit.emit(Op::Line, static_cast<std::uint32_t>(stmt.pos.line), static_cast<std::uint32_t>(stmt.pos.column));
    switch (stmt.kind) {
    case StmtKind::Assign: assignment(static_cast<const ast::AssignStmt&>(stmt)); break;
    case StmtKind::Expr: expressionStatement(static_cast<const ast::ExprStmt&>(stmt)); break;
    case StmtKind::If: ifStatement(static_cast<const ast::IfStmt&>(stmt)); break;
    case StmtKind::Case: caseStatement(static_cast<const ast::CaseStmt&>(stmt)); break;
    case StmtKind::For: forStatement(static_cast<const ast::ForStmt&>(stmt)); break;
    case StmtKind::CFor: cForStatement(static_cast<const ast::CForStmt&>(stmt)); break;
    case StmtKind::While: whileStatement(static_cast<const ast::WhileStmt&>(stmt)); break;
    case StmtKind::Repeat: repeatStatement(static_cast<const ast::RepeatStmt&>(stmt)); break;
    case StmtKind::Try: tryStatement(static_cast<const ast::TryStmt&>(stmt)); break;
    // The flag picks the target of the jump: false leaves the loop, true goes on with its next
    // round.
    case StmtKind::Break: jumpOut(stmt.pos, false); break;
    case StmtKind::Continue: jumpOut(stmt.pos, true); break;
    case StmtKind::Exit: exitStatement(); break;
    case StmtKind::Return: returnStatement(static_cast<const ast::ReturnStmt&>(stmt)); break;
    case StmtKind::With: withStatement(static_cast<const ast::WithStmt&>(stmt)); break;
    case StmtKind::Delete: {
        const Expr& object = *static_cast<const ast::DeleteStmt&>(stmt).object;
        // Deleting an object is a call of its member Free, with the result ignored.
        memberRead(object, "Free", {}, stmt.pos, std::nullopt);
        break;
    }
    case StmtKind::Decl: declStatement(static_cast<const ast::DeclStmt&>(stmt)); break;
    default: break;
    }
}

// A call as a statement: f(args), a bare routine name, obj.Method.
void CodeGenerator::expressionStatement(const ast::ExprStmt& stmt)
{
    const Expr& e = *stmt.expr;
    if (e.kind == ExprKind::Call) {
        const auto& call = static_cast<const ast::CallExpr&>(e);
        callExpr(*call.callee, &call.args, call.pos, std::nullopt, false);
    } else if (e.kind == ExprKind::Name || e.kind == ExprKind::Member) {
        // A null argument list means that none was written, as opposed to the empty list of f().
        // The final false says that the result is not used.
        callExpr(e, nullptr, e.pos, std::nullopt, false);
    } else {
        // An expression without a call, such as a + b, is rejected rather than computed and thrown
        // away.
        error(e.pos, "Statement expected");
    }
}

// return [value]: Result := value, then exit.
void CodeGenerator::returnStatement(const ast::ReturnStmt& stmt)
{
    if (stmt.value) {
        // A value is accepted only in a function, since the main block and procedures have no
        // Result to put it in. A bare return is allowed in all of them and leaves Result as it is.
        if (isMainBlock() || !m_routine->frame.fn->isFunction)
            error(stmt.pos, "Return value not allowed here");
        // A name node is made up for Result so that the value goes through the ordinary
        // assignment, with its type check and conversion.
        NameExpr target(stmt.pos);
        target.name = "Result";
        assignExpression(target, *stmt.value, stmt.pos);
    }
    exitStatement();
}

// The initialiser is compiled as an assignment at the place of the declaration, so it runs
// whenever control passes there.
void CodeGenerator::declStatement(const ast::DeclStmt& stmt)
{
    declareVariable(stmt.decl, isMainBlock());
    if (stmt.decl.init) {
        // The initialiser is compiled once for each name: with two names and f() as the
        // initialiser, f is called twice.
        for (const ast::VarName& n : stmt.decl.names) {
            NameExpr target(n.pos);
            target.name = n.name;
            assignExpression(target, *stmt.decl.init, stmt.pos);
        }
    }
}

// a := b, and a op= b as a := a op b.
void CodeGenerator::assignment(const ast::AssignStmt& stmt)
{
    if (stmt.op == ast::AssignOp::Assign) {
        assignExpression(*stmt.target, *stmt.value, stmt.pos);
        return;
    }
    // The three operators named here are tested in turn, and whatever is left counts as division.
    const ast::BinaryOp op = stmt.op == ast::AssignOp::Add        ? ast::BinaryOp::Add
                             : stmt.op == ast::AssignOp::Subtract ? ast::BinaryOp::Subtract
                             : stmt.op == ast::AssignOp::Multiply ? ast::BinaryOp::Multiply
                                                                  : ast::BinaryOp::Divide;
    Operand left = expr(*stmt.target);
    Operand right = expr(*stmt.value);
    // The result needs a fresh register because left.reg may be the variable itself, which must
    // not change before storeTo has checked the types.
    std::uint32_t result = m_emit.temp();
    m_emit.emit(binaryOpcode(op), result, left.reg, right.reg);
    TypeKind type = left.type;
    // The result type is worked out here for the check in storeTo. Division gives Real even for
    // two Integers, and an Integer combined with a Real, as in n += 1.5, gives Real too. A Variant
    // on the left stays Variant, and otherwise the left type is kept.
    if (op == ast::BinaryOp::Divide || (left.type == TypeKind::Integer && right.type == TypeKind::Real))
        type = left.type == TypeKind::Variant ? TypeKind::Variant : TypeKind::Real;
    storeTo(*stmt.target, result, type, typeKindName(type), true);
}

// Returns null for anything but a variable. An unknown name does not come back as null: lookupName
// reports it, or declares it as a new global when the syntax allows that.
const Symbol* CodeGenerator::variableOf(const Expr& e)
{
    if (e.kind != ExprKind::Name)
        return nullptr;
    const auto& n = static_cast<const NameExpr&>(e);
    Symbol* s = m_scopes.lookupName(n.name, n.pos);
    if (s && s->kind == Symbol::Kind::Variable)
        return s;
    return nullptr;
}

// Extension: inside a function, its own name as a target stands for Result.
bool CodeGenerator::isOwnFunctionName(const NameExpr& name, const Symbol& symbol) const
{
    // Only the routine being compiled counts, so a nested function cannot set the result of the
    // one around it by using that name. Name keys are compared, not the spelling in the source.
    return symbol.kind == Symbol::Kind::Routine && !isMainBlock() && m_routine->frame.fn->isFunction
           && nameKey(name.name) == m_routine->routineKey;
}

void CodeGenerator::assignExpression(const Expr& target, const Expr& value, SourcePos pos)
{
    m_emit.setPosition(pos);
    // A `with` member looks like a plain name but has to be set through its object, so it takes
    // the general path below.
    if (target.kind == ExprKind::Name && !isWithMember(static_cast<const NameExpr&>(target).name)) {
        assignToName(static_cast<const NameExpr&>(target), value, pos);
        return;
    }
    // The value is computed before the target's object and indices, so in a[i] := f() the call
    // runs before i is read.
    Operand v = expr(value);
    storeTo(target, v.reg, v.type, v.typeName, true);
}

// A variable of this frame receives the value directly; others through storeTo.
void CodeGenerator::assignToName(const NameExpr& n, const Expr& value, SourcePos pos)
{
    Symbol* s = m_scopes.lookupName(n.name, n.pos);
    // The name is swapped for Result and the assignment starts over, so Result's own type decides
    // on check and conversion.
    if (isOwnFunctionName(n, *s)) {
        NameExpr result(n.pos);
        result.name = "Result";
        assignExpression(result, value, pos);
        return;
    }
    if (s->kind != Symbol::Kind::Variable)
        error(n.pos, "Left side cannot be assigned to");
    if (!isLocal(*s)) {
        Operand v = expr(value);
        storeTo(n, v.reg, v.type, v.typeName, true);
        return;
    }
    const std::uint32_t mark = frame().tempTop;
    // Compiled without `want`, so the variable keeps its old value until the type check has passed
    // and the need for a conversion is known.
    Operand v = expr(value);
    if (!assignable(s->type, v.type))
        error(value.pos, incompatibleTypes(s->typeName, v.typeName));
    const bool convert = needsConversion(s->type, v.type);
    frame().tempTop = mark;
    // A value just computed into a temporary by one instruction: write the variable instead.
    if (v.reg >= mark && !convert && m_emit.retargetLast(v.reg, s->slot))
        return;
    m_emit.emit(convert ? Op::Convert : Op::Move, s->slot, v.reg, static_cast<std::uint32_t>(s->type));
}

// Stores register valueReg into a designator, converting to a typed variable's type.
void CodeGenerator::storeTo(const Expr& target, std::uint32_t valueReg, TypeKind valueType,
                            const std::string& valueTypeName, bool checkTypes)
{
    // The order of these tests matters: a `with` member must be recognised before the plain name
    // case, which would look it up as a variable.
    if (target.kind == ExprKind::Member) { // obj.Member := value
        const auto& m = static_cast<const ast::MemberExpr&>(target);
        Operand o = expr(*m.object);
        // The value goes in as the extra argument, right after the member name and ahead of any
        // indices, so obj.Strings[i] := v calls __SetMember(obj, 'Strings', v, i).
        objectCall("__SetMember", o.reg, m.member, {}, valueReg, m.memberPos, std::nullopt);
        return;
    }
    // Only an index directly on a member is handled here. For obj.Items[i][j] := v the base is
    // itself an index expression, so the target goes on to storeToElement, which rejects it
    // because its root is not a variable.
    if (target.kind == ExprKind::Index && static_cast<const ast::IndexExpr&>(target).base->kind == ExprKind::Member) {
        const auto& ix = static_cast<const ast::IndexExpr&>(target); // obj.Strings[i] := value
        const auto& m = static_cast<const ast::MemberExpr&>(*ix.base);
        std::vector<const Expr*> indices;
        for (const ExprPtr& i : ix.indices)
            indices.push_back(i.get());
        Operand o = expr(*m.object);
        objectCall("__SetMember", o.reg, m.member, indices, valueReg, m.memberPos, std::nullopt);
        return;
    }
    if (target.kind == ExprKind::Name && isWithMember(static_cast<const NameExpr&>(target).name)) {
        objectCall("__SetMember", m_routine->withObjects.back(), static_cast<const NameExpr&>(target).name, {},
                   valueReg, target.pos, std::nullopt);
        return;
    }
    if (target.kind == ExprKind::Name) {
        storeToName(static_cast<const NameExpr&>(target), valueReg, valueType, valueTypeName, checkTypes);
        return;
    }
    if (target.kind == ExprKind::Index) {
        storeToElement(static_cast<const ast::IndexExpr&>(target), valueReg, valueType, valueTypeName, checkTypes);
        return;
    }
    error(target.pos, "Left side cannot be assigned to");
}

// Stores a value that is already in a register into a variable. Unlike assignToName it never
// redirects the instruction that made the value, so it always emits a store.
void CodeGenerator::storeToName(const NameExpr& n, std::uint32_t valueReg, TypeKind valueType,
                                const std::string& valueTypeName, bool checkTypes)
{
    Symbol* s = m_scopes.lookupName(n.name, n.pos);
    if (isOwnFunctionName(n, *s)) {
        NameExpr result(n.pos);
        result.name = "Result";
        storeToName(result, valueReg, valueType, valueTypeName, checkTypes);
        return;
    }
    if (s->kind != Symbol::Kind::Variable)
        error(n.pos, "Left side cannot be assigned to");
    if (checkTypes && !assignable(s->type, valueType))
        error(n.pos, incompatibleTypes(s->typeName, valueTypeName));
    const bool convert = needsConversion(s->type, valueType);
    std::uint32_t reg = valueReg;
    if (isLocal(*s)) {
        // Convert can write a local directly, so no temporary is needed.
        m_emit.emit(convert ? Op::Convert : Op::Move, s->slot, reg, static_cast<std::uint32_t>(s->type));
        return;
    }
    if (convert) {
        // The global and outer stores take no type, so the conversion is a step of its own. It
        // goes to a new temporary because valueReg may be another variable's own register.
        std::uint32_t t = m_emit.temp();
        m_emit.emit(Op::Convert, t, reg, static_cast<std::uint32_t>(s->type));
        reg = t;
    }
    if (s->storage == Symbol::Storage::Global)
        m_emit.emit(Op::SetGlobal, s->slot, reg);
    else
        m_emit.emit(Op::SetOuter, s->slot, reg, s->owner);
}

// a[i] := v, a[i, j] := v and a[i][j] := v (one access), s[i] := c on a string.
void CodeGenerator::storeToElement(const ast::IndexExpr& target, std::uint32_t valueReg, TypeKind valueType,
                                   const std::string& valueTypeName, bool checkTypes)
{
    std::vector<const Expr*> flat;
    const Expr& baseExpr = flattenIndex(target, flat);
    // The root has to be a variable, since the changed element must end up in a place that can be
    // stored to. The result of a call or a constant cannot be a target.
    const Symbol* s = baseExpr.kind == ExprKind::Name ? variableOf(baseExpr) : nullptr;
    if (!s) {
        if (baseExpr.kind == ExprKind::Name) {
            m_scopes.lookupName(static_cast<const NameExpr&>(baseExpr).name, baseExpr.pos);
            error(baseExpr.pos, "Left side cannot be assigned to");
        }
        error(target.pos, "Left side cannot be assigned to");
    }
    if (s->type != TypeKind::Variant && s->type != TypeKind::Array && !isTextType(s->type) && s->type != TypeKind::Object)
        error(baseExpr.pos, "Array type required");
    // Checked before the count is narrowed to 16 bits for the instruction.
    if (flat.size() > kMaxIndices)
        error(target.pos, "Too many indices");
    const auto count = static_cast<std::uint32_t>(flat.size());
    // Passing false leaves the index types unchecked at compile time, whereas reading an element
    // in indexExpr checks them.
    const std::uint32_t first = indexOperands(flat, false);
    // For text the value has to be assignable to String, although the message names Char. Elements
    // of arrays and Variants have no type known here, so nothing is checked for them.
    if (isTextType(s->type) && checkTypes && !assignable(TypeKind::String, valueType))
        error(target.pos, incompatibleTypes("Char", valueTypeName));
    if (isLocal(*s)) {
        m_emit.emit(Op::SetIndex, s->slot, first, valueReg, static_cast<std::uint16_t>(count));
    } else if (s->storage == Symbol::Storage::Global) {
        m_emit.emit(Op::SetIndexGlobal, s->slot, first, valueReg, static_cast<std::uint16_t>(count));
    } else {
        std::uint32_t t = m_emit.temp();
        // An outer variable has no element store of its own, so it is loaded into a temporary,
        // changed there and written back; without the last step the owner's slot would not be set.
        // The load comes after the index code, so it sees changes that code made to the variable.
        m_emit.emit(Op::GetOuter, t, s->slot, s->owner);
        m_emit.emit(Op::SetIndex, t, first, valueReg, static_cast<std::uint16_t>(count));
        m_emit.emit(Op::SetOuter, s->slot, t, s->owner);
    }
}

// Jumps forward are emitted open and patched once their target is known. The condition adds its
// jumps for the false outcome to toElse, and when it holds, control falls into the `then` part.
void CodeGenerator::ifStatement(const ast::IfStmt& stmt)
{
    std::vector<std::size_t> toElse;
    condition(*stmt.condition, false, toElse);
    if (stmt.then)
        statementSafe(*stmt.then);
    if (stmt.otherwise) {
        // Emitted before toElse is patched, so the else part starts after this jump and the `then`
        // part skips over it.
        std::size_t toEnd = m_emit.emit(Op::Jump);
        m_emit.patchHere(toElse);
        statementSafe(*stmt.otherwise);
        m_emit.patch(toEnd, m_emit.here());
    } else {
        m_emit.patchHere(toElse);
    }
}

// case selector of labels: body ... else body end: each label a range test on the selector,
// which stays in its register across the branches.
void CodeGenerator::caseStatement(const ast::CaseStmt& stmt)
{
    // The selector is evaluated once into this register, and the labels are all tested against
    // that one value.
    const std::uint32_t selectorReg = m_emit.temp();
    ReservedRegisters reserved(*this);
    Operand sel = expr(*stmt.selector, selectorReg);
    // Without the reservation the first statement of a branch would reset the temporaries and
    // could overwrite the selector, which is still needed if that code was skipped at run time.
    reserved.reserveToTop();
    std::vector<std::size_t> toEnd;
    for (const ast::CaseBranch& branch : stmt.branches) {
        std::vector<std::size_t> toBody;
        // Labels are tested in source order and the first match wins. For `case n of 1, 5..9: A;
        // else B`, n = 7 fails the test for 1, passes both comparisons of 5..9 and jumps to A.
        // With n = 3 all tests fail and the Jump after them leads to B.
        for (const RangeItem& item : branch.labels) {
            const std::uint32_t mark = frame().tempTop;
            Operand low = expr(*item.low);
            // Numeric types may be mixed, so an Integer selector accepts a Real label even where a
            // plain assignment would not be allowed.
            if (!assignable(sel.type, low.type) && !(isNumericType(sel.type) && isNumericType(low.type)))
                error(item.low->pos, incompatibleTypes(sel.typeName, low.typeName));
            emitRangeTest(selectorReg, low, item.high.get(), m_emit.temp(), toBody);
            frame().tempTop = mark;
        }
        // Reached when no label matched. The body follows directly, so this jump is what keeps a
        // failed test from running into it.
        std::size_t toNext = m_emit.emit(Op::Jump);
        m_emit.patchHere(toBody);
        if (branch.body)
            statementSafe(*branch.body);
        // The body may leave the temporary mark anywhere, so it is set back before the next
        // branch's labels are compiled. The selector lies in the reserved part and is kept.
        frame().tempTop = frame().varTop;
        // Each branch ends by leaving the whole statement, so there is no falling through into the
        // next one.
        toEnd.push_back(m_emit.emit(Op::Jump));
        m_emit.patch(toNext, m_emit.here());
    }
    if (stmt.otherwise)
        statementSafe(*stmt.otherwise);
    m_emit.patchHere(toEnd);
}

} // namespace kestrelon::engine::compiler
