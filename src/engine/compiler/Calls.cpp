// Calls: of script routines (Call) and host functions (CallHost), their arguments in consecutive
// registers with the result behind them, constant defaults, var parameters written back.
//
// Two special forms: Inc/Dec of the library compile inline (x := x +/- n), and a host function
// that only reads its arguments, called with constants only, becomes CallHostConst, which hands
// it one block of constants in place instead of copying them, or, when the host has a reader for
// those constants, calls that reader without any arguments.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/TypeRules.h"
#include "engine/vm/Operators.h"

namespace kestrelon::engine::compiler {

namespace {

constexpr std::size_t kSettledBits = 16; // CallHost's d: one bit per argument

} // namespace

// What a call needs to know of its callee, a script routine or a host function: a view of the
// callee's own declaration (nothing copied per call).
struct CallSignature {
    const FunctionInfo* host = nullptr; // null for a script routine
    const Function* routine = nullptr;
    std::size_t paramCount = 0;
    std::size_t required = 0;
    TypeKind resultType = TypeKind::Variant;
    std::string resultTypeName = "Variant";
    bool isFunction = false;

    TypeKind type(std::size_t i) const { return host ? host->params[i].type : routine->paramTypes[i]; }
    const std::string& typeName(std::size_t i) const
    {
        return host ? host->params[i].typeName : routine->paramTypeNames[i];
    }
    bool isVar(std::size_t i) const
    {
        return host ? host->params[i].mode == ParameterMode::Var : routine->varParams[i];
    }
    const Value& defaultValue(std::size_t i) const
    {
        return host ? host->params[i].defaultValue : routine->defaults[i];
    }
};

// The arguments of one call as they are emitted.
struct CallArguments {
    std::uint32_t first = 0;      // register of the first argument
    std::size_t start = 0;        // first instruction of the arguments
    std::uint32_t settled = 0;    // bit i: host argument i holds its declared type already (no test at run time)
    std::vector<Value> constants; // every argument's value while all are constants

    void settle(const CallSignature& sig, std::size_t i, const Value& value)
    {
        if (sig.host && i < kSettledBits && !sig.isVar(i) && hostArgumentSettled(sig.type(i), value))
            settled |= 1U << i;
    }
};

namespace {

CallSignature signatureOf(const Function& fn)
{
    CallSignature sig;
    sig.routine = &fn;
    sig.paramCount = fn.paramCount;
    for (std::size_t i = 0; i < sig.paramCount; ++i) {
        if (!fn.hasDefault[i])
            sig.required = i + 1;
    }
    sig.resultType = fn.resultType;
    sig.resultTypeName = fn.resultTypeName.empty() ? "Variant" : fn.resultTypeName;
    sig.isFunction = fn.isFunction;
    return sig;
}

CallSignature signatureOf(const FunctionInfo& f)
{
    CallSignature sig;
    sig.host = &f;
    sig.paramCount = f.params.size();
    sig.required = f.requiredCount;
    sig.resultType = f.resultType;
    sig.resultTypeName = f.resultTypeName.empty() ? "Variant" : f.resultTypeName;
    sig.isFunction = f.isFunction;
    return sig;
}

// Inc(x[, n]) / Dec(x[, n]) of the library, as a statement on a variable or element.
bool isInlineIncrement(const Symbol& s, const std::vector<ExprPtr>* args, bool asValue)
{
    return s.kind == Symbol::Kind::Host && !asValue && args && !args->empty()
           && (s.host->upperName == "INC" || s.host->upperName == "DEC") && s.host->category == "Other"
           && ((*args)[0]->kind == ExprKind::Name || (*args)[0]->kind == ExprKind::Index);
}

} // namespace

Operand CodeGenerator::callExpr(const Expr& callee, const std::vector<ExprPtr>* args, SourcePos pos,
                                std::optional<std::uint32_t> want, bool asValue)
{
    std::vector<const Expr*> argList;
    if (args) {
        for (const ExprPtr& a : *args)
            argList.push_back(a.get());
    }
    if (callee.kind == ExprKind::Member) {
        const auto& m = static_cast<const ast::MemberExpr&>(callee);
        return memberRead(*m.object, m.member, argList, m.memberPos, want);
    }
    if (callee.kind != ExprKind::Name)
        error(callee.pos, "Class type required");
    const auto& name = static_cast<const NameExpr&>(callee);
    if (isWithMember(name.name))
        return objectCall("__Invoke", m_routine->withObjects.back(), name.name, argList, std::nullopt, pos, want);
    Symbol* s = m_scopes.lookupName(name.name, name.pos);
    if (s->kind == Symbol::Kind::Variable || s->kind == Symbol::Kind::Constant) {
        if (args)
            error(pos, "Not a routine: '" + name.name + "'");
        if (!asValue)
            error(pos, "Statement expected");
        return nameExpr(name, want);
    }
    const Symbol copy = *s;
    return callSymbol(copy, args, pos, want, asValue);
}

Operand CodeGenerator::callSymbol(const Symbol& s, const std::vector<ExprPtr>* args, SourcePos pos,
                                  std::optional<std::uint32_t> want, bool asValue)
{
    const CallSignature sig
        = s.kind == Symbol::Kind::Routine ? signatureOf(*m_program.functions[s.routine]) : signatureOf(*s.host);
    const std::size_t given = args ? args->size() : 0;
    if (given > sig.paramCount)
        error(pos, "Too many actual parameters");
    if (given < sig.required)
        error(pos, "Not enough actual parameters");
    if (isInlineIncrement(s, args, asValue))
        return incrementInline(s, *args);
    if (asValue && !sig.isFunction)
        error(pos, "Incompatible types: procedure '" + s.name + "' has no value");
    const std::uint32_t mark = frame().tempTop;
    // Arguments in R[first..first+n), the result in R[first+n].
    CallArguments call;
    call.first = m_emit.temps(static_cast<std::uint32_t>(sig.paramCount + 1));
    call.start = m_emit.here();
    const std::uint32_t resultReg = call.first + static_cast<std::uint32_t>(sig.paramCount);
    emitArguments(sig, args, given, call);
    if (given < sig.paramCount)
        emitDefaults(sig, given, call);
    if (isConstantCall(sig, call)) {
        m_emit.truncate(call.start);
        if (std::optional<HostReader> reader = sig.host->readerBinder ? sig.host->readerBinder(call.constants) : std::nullopt)
            return readerCall(*reader, sig, mark, resultReg, want);
        m_emit.emit(Op::CallHostConst, m_emit.constantBlock(call.constants), m_emit.hostIndex(sig.host), resultReg,
                    static_cast<std::uint16_t>(sig.paramCount));
    } else {
        emitCall(s, sig, call);
    }
    writeBackVarArguments(args, sig, given, call.first);
    if (!want) {
        // The result register stays reserved (it lies above the arguments).
        frame().tempTop = std::max(mark, resultReg + 1);
        return { resultReg, sig.resultType, sig.resultTypeName };
    }
    frame().tempTop = mark;
    m_emit.emit(Op::Move, *want, resultReg);
    return { *want, sig.resultType, sig.resultTypeName };
}

// The given arguments, each into its register, checked against the parameter types.
void CodeGenerator::emitArguments(const CallSignature& sig, const std::vector<ExprPtr>* args, std::size_t given,
                                  CallArguments& call)
{
    for (std::size_t i = 0; i < given; ++i) {
        const Expr& arg = *(*args)[i];
        Operand a = expr(arg, call.first + static_cast<std::uint32_t>(i));
        const TypeKind pt = sig.type(i);
        if (!(assignable(pt, a.type) || (pt == TypeKind::Integer && a.type == TypeKind::Enum)))
            error(arg.pos, incompatibleTypes(sig.typeName(i), a.typeName));
        if (std::optional<Value> v = constantValue(arg)) {
            call.settle(sig, i, *v);
            call.constants.push_back(*v);
        }
    }
}

// The defaults: a block of constants copied by one instruction, those of a host function
// converted to the parameter types here rather than on every call.
void CodeGenerator::emitDefaults(const CallSignature& sig, std::size_t given, CallArguments& call)
{
    std::vector<Value> values;
    values.reserve(sig.paramCount - given);
    for (std::size_t i = given; i < sig.paramCount; ++i) {
        Value& value = values.emplace_back(sig.defaultValue(i));
        if (sig.host && !sig.isVar(i)) {
            try {
                convertHostArgument(sig.type(i), value);
            } catch (const ScriptError&) {
                value = sig.defaultValue(i); // left to fail at run time
            }
        }
        call.settle(sig, i, value);
    }
    const auto reg = call.first + static_cast<std::uint32_t>(given);
    if (values.size() == 1)
        m_emit.emit(Op::Move, reg, m_emit.constant(values.front()));
    else
        m_emit.emit(Op::MoveRange, reg, m_emit.constantBlock(values), static_cast<std::uint32_t>(values.size()));
    call.constants.insert(call.constants.end(), values.begin(), values.end());
}

// A host function that only reads its arguments, called with constants of the parameter types
// only: the call reads them where they are, in one block of constants, instead of copies.
bool CodeGenerator::isConstantCall(const CallSignature& sig, const CallArguments& call) const
{
    const std::size_t count = sig.paramCount;
    const std::uint32_t everyArgument = count >= kSettledBits ? 0xFFFFU : (1U << count) - 1U;
    if (!(sig.host && sig.host->readsArgumentsOnly && count > 0 && count <= kSettledBits
          && call.settled == everyArgument && call.constants.size() == count))
        return false;
    for (std::size_t k = call.start; k < m_emit.here(); ++k) {
        const Instr& in = m_emit.at(k);
        if (!((in.op == Op::Move || in.op == Op::MoveRange) && Emitter::isConstant(in.b)))
            return false;
    }
    return true;
}

void CodeGenerator::emitCall(const Symbol& s, const CallSignature& sig, const CallArguments& call)
{
    const auto count = static_cast<std::uint32_t>(sig.paramCount);
    if (!sig.host)
        m_emit.emit(Op::Call, call.first, s.routine, count);
    else
        m_emit.emit(Op::CallHost, call.first, m_emit.hostIndex(sig.host), count, static_cast<std::uint16_t>(call.settled));
}

// A reader from the host computes the call without arguments, straight into its target
// (CallHostConst without arguments).
Operand CodeGenerator::readerCall(const HostReader& reader, const CallSignature& sig, std::uint32_t mark,
                                  std::uint32_t resultReg, std::optional<std::uint32_t> want)
{
    const std::uint32_t dest = want ? *want : resultReg;
    frame().tempTop = want ? mark : std::max(mark, resultReg + 1);
    m_emit.markRetargetable(m_emit.emit(Op::CallHostConst, dest, m_emit.readerIndex(reader, sig.host)));
    return { dest, sig.resultType, sig.resultTypeName };
}

// Inc(x[, n]) / Dec(x[, n]): x := x +/- n.
Operand CodeGenerator::incrementInline(const Symbol& s, const std::vector<ExprPtr>& args)
{
    const Expr& target = *args[0];
    const std::uint32_t mark = frame().tempTop;
    Operand current = expr(target);
    if (!assignable(TypeKind::Integer, current.type))
        error(target.pos, incompatibleTypes("Integer", current.typeName));
    Operand step = args.size() > 1 ? expr(*args[1]) : Operand { m_emit.constant(Value(1)), TypeKind::Integer, "Integer" };
    if (!assignable(TypeKind::Integer, step.type))
        error(args[1]->pos, incompatibleTypes("Integer", step.typeName));
    const std::uint32_t sum = m_emit.temp();
    m_emit.emit(s.host->upperName == "INC" ? Op::Add : Op::Sub, sum, current.reg, step.reg);
    storeTo(target, sum, TypeKind::Variant, "Variant", false);
    frame().tempTop = mark;
    return { 0, TypeKind::Variant, "Variant" };
}

// var parameters: write the final values back into the argument variables (an argument that is
// no variable is silently not written back).
void CodeGenerator::writeBackVarArguments(const std::vector<ExprPtr>* args, const CallSignature& sig, std::size_t count,
                                          std::uint32_t first)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!sig.isVar(i))
            continue;
        const Expr& arg = *(*args)[i];
        if (arg.kind == ExprKind::Name) {
            if (!variableOf(arg))
                continue;
        } else if (arg.kind != ExprKind::Index) {
            continue;
        }
        storeTo(arg, first + static_cast<std::uint32_t>(i), TypeKind::Variant, "Variant", false);
    }
}

} // namespace kestrelon::engine::compiler
