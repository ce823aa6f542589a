// Objects: every use of an object is a call of one of the class module's hidden host functions
// (__New, __Invoke, __SetMember, __Is) with the object, a member or class name and the arguments.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/TypeRules.h"
#include "engine/stdlib/Classes.h"

namespace kestrelon::engine::compiler {

bool CodeGenerator::isClassName(const Expr& e)
{
    if (e.kind != ExprKind::Name)
        return false;
    const auto& n = static_cast<const NameExpr&>(e);
    if (m_scopes.lookup(nameKey(n.name)))
        return false;
    const TypeInfo* t = m_global.findType(n.name);
    return t && t->kind == TypeKind::Object;
}

// Inside `with`, a name of a class member means the member of the innermost with object.
bool CodeGenerator::isWithMember(const std::string& name) const
{
    return !m_routine->withObjects.empty() && stdlib::classMemberNames().count(upperName(name)) != 0;
}

std::uint32_t CodeGenerator::hiddenHost(const char* name, SourcePos pos)
{
    const FunctionInfo* f = m_global.findFunction(name);
    if (!f)
        error(pos, "Class type required");
    return m_emit.hostIndex(f);
}

// hidden(object?, 'text', extra?, args...): the object register (if any), a text constant (member or
// class name), an extra value register (the value of an assignment), then the argument expressions.
Operand CodeGenerator::objectCall(const char* hidden, std::optional<std::uint32_t> object, const std::string& text,
                                  const std::vector<const Expr*>& args, std::optional<std::uint32_t> extra,
                                  SourcePos pos, std::optional<std::uint32_t> want)
{
    const std::uint32_t index = hiddenHost(hidden, pos);
    const std::uint32_t mark = frame().tempTop;
    const auto count = static_cast<std::uint32_t>((object ? 1 : 0) + 1 + (extra ? 1 : 0) + args.size());
    const std::uint32_t first = m_emit.temps(count + 1);
    std::uint32_t at = first;
    if (object)
        m_emit.emit(Op::Move, at++, *object);
    m_emit.emit(Op::Move, at++, m_emit.constant(Value(std::string_view(text))));
    if (extra)
        m_emit.emit(Op::Move, at++, *extra);
    for (const Expr* arg : args)
        expr(*arg, at++);
    m_emit.setPosition(pos);
    m_emit.emit(Op::CallHost, first, index, count);
    const std::uint32_t result = first + count;
    if (want) {
        frame().tempTop = mark;
        m_emit.emit(Op::Move, *want, result);
        return { *want, TypeKind::Variant, "Variant" };
    }
    frame().tempTop = std::max(mark, result + 1);
    return { result, TypeKind::Variant, "Variant" };
}

// object.member[(args)]: TClass.Create makes an object; otherwise the member is read or called.
Operand CodeGenerator::memberRead(const Expr& object, const std::string& member, const std::vector<const Expr*>& args,
                                  SourcePos pos, std::optional<std::uint32_t> want)
{
    if (isClassName(object)) {
        if (upperName(member) != "CREATE")
            error(pos, "Class " + static_cast<const NameExpr&>(object).name + " has no class member '" + member + "'");
        return objectCall("__New", std::nullopt, static_cast<const NameExpr&>(object).name, {}, std::nullopt, pos, want);
    }
    const std::uint32_t mark = frame().tempTop;
    Operand o = expr(object);
    if (!(o.type == TypeKind::Object || o.type == TypeKind::Variant)) {
        if (isTextType(o.type))
            error(pos, "Strings have no properties or methods");
        error(pos, "Class type required");
    }
    Operand r = objectCall("__Invoke", o.reg, member, args, std::nullopt, pos, want);
    if (!want)
        frame().tempTop = std::max(mark, r.reg + 1);
    return r;
}

// new TClass / new TClass(): the class's object.
Operand CodeGenerator::newExpr(const ast::NewExpr& e, std::optional<std::uint32_t> want)
{
    const Expr* target = e.target.get();
    if (target && target->kind == ExprKind::Call)
        target = static_cast<const ast::CallExpr&>(*target).callee.get();
    if (!target || !isClassName(*target))
        error(e.pos, "Class type required");
    return objectCall("__New", std::nullopt, static_cast<const NameExpr&>(*target).name, {}, std::nullopt, e.pos, want);
}

// with a, b do body: each object in a register kept alive across the body.
void CodeGenerator::withStatement(const ast::WithStmt& stmt)
{
    ReservedRegisters reserved(*this);
    std::vector<std::uint32_t>& withObjects = m_routine->withObjects;
    struct WithObjectsGuard {
        std::vector<std::uint32_t>& objects;
        std::size_t size;
        ~WithObjectsGuard() { objects.resize(size); }
    } guard { withObjects, withObjects.size() };
    for (const ExprPtr& object : stmt.objects) {
        const std::uint32_t reg = m_emit.temp();
        Operand o = expr(*object, reg);
        if (!(o.type == TypeKind::Object || o.type == TypeKind::Variant))
            error(object->pos, "Class type required");
        reserved.reserveToTop();
        withObjects.push_back(reg);
    }
    optionalStatement(stmt.body.get());
}

} // namespace kestrelon::engine::compiler
