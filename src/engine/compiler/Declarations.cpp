// Declarations: constants, variables, routine signatures, and routine bodies with their
// parameters, nested routines and initialisers.

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine::compiler {

using ast::Decl;

// Registers the declarations of a block in textual order: constants and variables become
// visible from here on, routines everywhere in the scope (hoisting).
void CodeGenerator::declareBlock(const Routine& block, bool topLevel)
{
    // This has to run first: declareSignature below looks up the index that declareRoutines stores
    // in m_routineIndex.
    declareRoutines(block, topLevel);
    for (const Decl& decl : block.decls) {
        m_emit.setPosition(decl.kind == Decl::Kind::Const ? decl.constant->pos
                           : decl.kind == Decl::Kind::Var ? decl.variable->pos
                                                          : decl.routine->pos);
        m_errors.recover([&] {
            if (decl.kind == Decl::Kind::Const) {
                declareConstant(*decl.constant, topLevel);
            } else if (decl.kind == Decl::Kind::Var) {
                declareVariable(*decl.variable, topLevel);
            } else {
                // declareRoutines has already declared the name; what is recorded here is its
                // place in the text, which compileNestedRoutines reads back as the limit for the
                // routine's body.
                m_scopeOrders[decl.routine.get()] = m_scopes.takeOrder();
                declareSignature(*decl.routine);
            }
        });
    }
}

// The routines of a block, before anything else, with the order number of their place in the text.
void CodeGenerator::declareRoutines(const Routine& block, bool topLevel)
{
    const int order = m_scopes.order();
    for (const Decl& decl : block.decls) {
        if (decl.kind != Decl::Kind::Routine)
            continue;
        const Routine& r = *decl.routine;
        auto fn = std::make_unique<Function>();
        fn->name = r.name;
        fn->isFunction = r.isFunction;
        // The index is the size before the push, so a routine added to a list of three gets 3.
        const auto index = static_cast<std::uint32_t>(m_program.functions.size());
        m_program.functions.push_back(std::move(fn));
        m_routineIndex[&r] = index;
        Symbol s;
        s.kind = Symbol::Kind::Routine;
        s.routine = index;
        m_emit.setPosition(r.pos);
        m_scopes.declare(r.pos, r.name, std::move(s));
        if (topLevel)
            m_program.routineIndex[nameKey(r.name)] = index;
    }
    // Hoisting must not use up order numbers: the counter goes back, so that the declarations
    // which follow are numbered by their place in the text.
    m_scopes.setOrder(order);
}

void CodeGenerator::declareConstant(const ast::ConstDecl& c, bool topLevel)
{
    std::optional<Value> value = constantValue(*c.value);
    // The code relies on error() not returning, since the value is dereferenced right after it.
    if (!value)
        error(c.value->pos, "Constant expression expected");
    Symbol s;
    s.kind = Symbol::Kind::Constant;
    s.type = kindOfValue(*value);
    s.typeName = typeKindName(s.type);
    s.constant = *value;
    m_scopes.declare(c.pos, c.name, s);
    if (topLevel) {
        // A constant needs no storage, so its slot is 0, a number outside the range that
        // placeGlobals relocates; the value itself travels in the entry.
        m_program.globals.push_back({ c.name, 0, s.type, s.typeName, true, *value });
        m_program.globalIndex[nameKey(c.name)] = m_program.globals.size() - 1;
    }
}

// The signature now, so calls compiled before the body know the parameters.
void CodeGenerator::declareSignature(const Routine& r)
{
    Function& fn = *m_program.functions[m_routineIndex[&r]];
    fn.paramCount = static_cast<std::uint32_t>(r.params.size());
    for (const ast::Param& p : r.params) {
        std::string typeName;
        TypeKind kind = resolveType(p.type, typeName);
        // paramTypes, paramTypeNames, varParams, hasDefault and defaults run in parallel, one
        // entry for each parameter. A parameter without a default still pushes an empty value to
        // keep them aligned.
        fn.paramTypes.push_back(kind);
        fn.paramTypeNames.push_back(typeName);
        fn.varParams.push_back(p.mode == ast::ParamMode::Var);
        fn.hasVarParams = fn.hasVarParams || p.mode == ast::ParamMode::Var;
        if (p.defaultValue) {
            std::optional<Value> v = constantValue(*p.defaultValue);
            if (!v)
                error(p.defaultValue->pos, "Constant expression expected");
            fn.hasDefault.push_back(true);
            fn.defaults.push_back(*v);
        } else {
            // Once a parameter has a default, the ones after it need one too. With (a; b = 1; c),
            // hasDefault is {false, true} when c is reached, so the error falls on c.
            if (!fn.hasDefault.empty() && fn.hasDefault.back())
                error(p.pos, "Default parameter required for '" + p.name + "'");
            fn.hasDefault.push_back(false);
            fn.defaults.emplace_back();
        }
    }
    if (r.isFunction)
        fn.resultType = resolveType(r.resultType, fn.resultTypeName);
}

TypeKind CodeGenerator::resolveType(const ast::TypeRef& type, std::string& typeName)
{
    if (type.isArray) {
        typeName = "Array";
        // The element type of an array is only checked to exist; the bounds are left to
        // arrayValue.
        if (!type.name.empty() && !m_global.findType(type.name))
            error(type.pos, "Unknown type: '" + type.name + "'");
        return TypeKind::Array;
    }
    if (type.name.empty()) {
        typeName = "Variant";
        return TypeKind::Variant;
    }
    const TypeInfo* info = m_global.findType(type.name);
    if (!info)
        error(type.pos, "Unknown type: '" + type.name + "'");
    typeName = info->name;
    return info->kind;
}

// The first value of a declared array: its bounds are constant expressions.
Value CodeGenerator::arrayValue(const ast::TypeRef& type)
{
    std::vector<ArrayBounds> dims;
    if (type.dimensions.empty())
        dims.push_back({ 0, 0 });
    for (const ast::ArrayDimension& d : type.dimensions) {
        std::optional<Value> high = constantValue(*d.high);
        if (!high || !high->isInteger())
            error(d.high->pos, "Constant expression expected");
        ArrayBounds b;
        if (d.low) {
            std::optional<Value> low = constantValue(*d.low);
            if (!low || !low->isInteger())
                error(d.low->pos, "Constant expression expected");
            b = { low->rawInteger(), high->rawInteger() };
        } else {
            // Bounds include both ends, so a lone number is a size: 10 gives 0 to 9.
            b = { 0, high->rawInteger() - 1 };
        }
        // Only a negative count is refused here. A zero count goes on to Value::array, whose
        // ScriptError would become a compile error at the type.
        if (b.count() < 0)
            error(type.pos, "Invalid array bounds");
        dims.push_back(b);
    }
    try {
        return Value::array(dims);
    } catch (const ScriptError& e) {
        error(type.pos, e.what());
    }
}

void CodeGenerator::declareVariable(const ast::VarDecl& decl, bool topLevel)
{
    std::string typeName;
    TypeKind kind = resolveType(decl.type, typeName);
    for (const ast::VarName& n : decl.names) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.type = kind;
        s.typeName = typeName;
        // Built anew for each name, so a list of arrays has its bounds evaluated once per name.
        // The variable holds this value until the code from compileInitialisers runs.
        Value initial = kind == TypeKind::Array ? arrayValue(decl.type) : defaultValueOf(kind);
        if (topLevel) {
            s.storage = Symbol::Storage::Global;
            s.slot = m_emit.newGlobal();
            m_program.globalInitialValues.push_back({ s.slot, initial });
        } else {
            s.storage = Symbol::Storage::Frame;
            s.slot = m_emit.newVariable();
            s.owner = frame().index;
            frame().initialValues.push_back({ s.slot, initial });
        }
        m_scopes.declare(n.pos, n.name, s);
        if (topLevel) {
            m_program.globals.push_back({ n.name, s.slot, kind, typeName, false, {} });
            m_program.globalIndex[nameKey(n.name)] = m_program.globals.size() - 1;
        }
    }
}

// Registers are handed out in sequence: parameters and Result, then the block's variables, then
// temporaries for the statements. Nested routines are compiled in between, each with a
// RoutineState of its own, once the names of the enclosing block are declared.
void CodeGenerator::compileRoutine(const Routine& routine, std::uint32_t index)
{
    RoutineState state;
    state.frame.fn = m_program.functions[index].get();
    state.frame.index = index;
    state.routineKey = nameKey(routine.name);
    RoutineScope scope(*this, state);

    m_emit.setPosition(routine.pos);
    declareParameters(routine, index);
    if (!routine.decls.empty() && !m_nested) {
        for (const Decl& d : routine.decls) {
            if (d.kind == Decl::Kind::Routine)
                error(d.routine->pos, "Nested routines are not supported in this syntax");
        }
    }
    declareBlock(routine, false);
    // A failed declaration can leave a name undeclared or a signature with fewer entries than
    // parameters, which declareParameters would index past, so no body is compiled once an error
    // is recorded.
    if (m_errors.any())
        throw CompileAbort {};
    compileNestedRoutines(routine);
    // The variables are complete now. Temporaries restart right above them, which gives back
    // whatever the declarations took.
    state.frame.tempTop = state.frame.varTop;
    compileInitialisers(routine);
    if (routine.body)
        statementSafe(*routine.body);
    finishBody(routine.endPos);
    // The constants go behind the highest register used, so this must follow the last instruction.
    m_emit.finishFunction();
}

// Parameters, then Result: the first registers of the frame.
void CodeGenerator::declareParameters(const Routine& routine, std::uint32_t index)
{
    Function& fn = *m_program.functions[index];
    auto frameVariable = [&](TypeKind type, const std::string& typeName) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.storage = Symbol::Storage::Frame;
        s.slot = m_emit.newVariable();
        s.owner = index;
        s.type = type;
        s.typeName = typeName;
        return s;
    };
    // newVariable counts upwards, so with varTop at 0 a function of two parameters has them in
    // registers 0 and 1 and Result in 2. None of them gets an entry in initialValues, so the frame
    // template holds a plain Value() there.
    for (std::size_t i = 0; i < routine.params.size(); ++i) {
        Symbol s = frameVariable(fn.paramTypes[i], fn.paramTypeNames[i]);
        s.isParam = true;
        m_scopes.declare(routine.params[i].pos, routine.params[i].name, s);
    }
    if (routine.isFunction) {
        Symbol s = frameVariable(fn.resultType, fn.resultTypeName);
        s.isResult = true;
        fn.resultRegister = s.slot;
        m_scopes.declare(routine.pos, "Result", s);
    }
}

void CodeGenerator::compileNestedRoutines(const Routine& routine)
{
    for (const Decl& decl : routine.decls) {
        if (decl.kind != Decl::Kind::Routine)
            continue;
        // With var a, procedure p, var b in the text, the limit for p lies between a and b, so
        // that its body finds a but not b, although b is already declared.
        m_scopes.innermost().innerLimit = m_scopeOrders[decl.routine.get()];
        m_errors.contain([&] { compileRoutine(*decl.routine, m_routineIndex[decl.routine.get()]); });
    }
    m_scopes.innermost().innerLimit = INT_MAX;
}

// var x: T = value; runs where the block's statements start.
void CodeGenerator::compileInitialisers(const Routine& routine)
{
    for (const Decl& decl : routine.decls) {
        if (decl.kind != Decl::Kind::Var || !decl.variable->init)
            continue;
        const ast::VarDecl& v = *decl.variable;
        m_emit.setPosition(v.pos);
        m_errors.recover([&] {
            // Each name gets an assignment of its own, as if the script had written it. With two
            // names the value expression is compiled twice, so a call in it runs once for each.
            for (const ast::VarName& n : v.names) {
                NameExpr target(n.pos);
                target.name = n.name;
                assignExpression(target, *v.init, v.pos);
            }
        });
    }
}

// The end of a routine or the main block: exit jumps land on its Return.
void CodeGenerator::finishBody(SourcePos end)
{
    m_emit.setPosition(end);
    // Patching comes before the emit because here() is then the index the Return is about to take.
    m_emit.patchHere(m_routine->exitJumps);
    m_emit.emit(Op::Return);
}

} // namespace kestrelon::engine::compiler
