/*
 * Drives the compile in two forms: a whole script, or one expression added as a function to an
 * existing Program. compile() opens the scopes from the outside in and enters the declarations
 * before it generates any code, so bodies can refer to routines that come later. m_routine, the
 * emitter's frame and the scope stack must agree on the routine being compiled. An abort ends at
 * the nearest contain, and m_errors then decides whether the next stage runs.
 */
#include "engine/compiler/Compiler.h"

#include "engine/compiler/CodeGenerator.h"
#include "engine/compiler/ConstantFolding.h"
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine {

namespace compiler {

CodeGenerator::CodeGenerator(const CompileInput& input, bool emitLines, Program& program)
    : m_input(input), m_global(*input.scope), m_emitLines(emitLines), m_program(program), m_emit(m_errors, program),
      m_scopes(*input.scope, m_errors, m_emit, program)
{
}

bool CodeGenerator::isLocal(const Symbol& s) const
{
    // The main block uses global slots directly as its registers, so global storage counts as
    // local there and nowhere else. A frame variable is local only to its owner: one owned by
    // routine 2 is not local while routine 3 is compiled.
    return s.storage == Symbol::Storage::Frame ? s.owner == m_routine->frame.index : m_routine->frame.index == 0;
}

std::optional<Value> CodeGenerator::constantValue(const Expr& e)
{
    return foldConstant(e, m_scopes, m_global);
}

// The passes: declare every name of the program (routines hoisted, signatures first), compile
// the routine bodies, then the main block, then place the constants and globals.
bool CodeGenerator::compile(const ast::Program& source)
{
    m_nested = source.nestedRoutines;
    m_scopes.setAutoDeclare(source.autoDeclare);
    openInstanceScope();
    m_scopes.push(); // the script's globals
    m_program.globalBase = m_input.globalBase;
    m_program.hostVariablesUsed.assign(m_input.globalBase, false);

    RoutineState main;
    // Function 0 is the main block: isLocal and isMainBlock test for index 0, so it must go in
    // before any routine does.
    m_program.functions.push_back(std::make_unique<Function>());
    main.frame.fn = m_program.functions[0].get();
    // Registers start above the host's slots: with a globalBase of 5 the first free one is 5, and
    // 0 to 4 stay the host's.
    main.frame.base = main.frame.varTop = main.frame.tempTop = main.frame.maxReg = m_input.globalBase;
    m_routine = &main;
    m_emit.setFrame(&main.frame);

    m_errors.contain([&] {
        if (!source.uses.empty())
            error(source.usesPos, "File not found: '" + source.uses.front() + "'");
        declareExceptionGlobals();
        declareBlock(source.main, true);
    });
    // Stops before the bodies, which would otherwise add errors about names whose declaration
    // failed.
    if (m_errors.any())
        return false;
    compileRoutineBodies(source.main);
    compileMainBlock(source);
    if (m_errors.any())
        return false;
    m_emit.finishFunction();
    m_emit.placeGlobals();
    return true;
}

// The instance scope: the host's variables.
void CodeGenerator::openInstanceScope()
{
    Scope& instance = m_scopes.push();
    for (const HostVariableSlot& v : m_input.hostVariables) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = v.name;
        s.storage = Symbol::Storage::Global;
        s.slot = v.slot;
        instance.names.emplace(nameKey(v.name), std::move(s));
    }
}

// ExceptionClassName / ExceptionMessage: globals of the global unit, so a script may shadow them.
void CodeGenerator::declareExceptionGlobals()
{
    m_program.exceptionClassSlot = m_emit.newGlobal();
    m_program.exceptionMessageSlot = m_emit.newGlobal();
    auto add = [&](const char* name, std::uint32_t slot) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = name;
        s.type = TypeKind::String;
        s.typeName = "String";
        s.slot = slot;
        m_scopes.instance().names.emplace(nameKey(std::string_view(name)), std::move(s));
        m_program.globalInitialValues.push_back({ slot, Value(std::u32string()) });
    };
    add("ExceptionClassName", m_program.exceptionClassSlot);
    add("ExceptionMessage", m_program.exceptionMessageSlot);
}

void CodeGenerator::compileRoutineBodies(const Routine& block)
{
    for (const ast::Decl& decl : block.decls) {
        if (decl.kind != ast::Decl::Kind::Routine)
            continue;
        m_errors.contain([&] {
            // Both maps must have been filled by the declaring pass: operator[] would give 0 for
            // an unknown routine, and 0 is the main block's index.
            m_scopes.innermost().innerLimit = m_scopeOrders[decl.routine.get()];
            compileRoutine(*decl.routine, m_routineIndex[decl.routine.get()]);
        });
    }
    // Stands outside contain, so it also runs after an abandoned body; the main block would
    // otherwise inherit the last routine's limit.
    m_scopes.innermost().innerLimit = INT_MAX;
}

void CodeGenerator::compileMainBlock(const ast::Program& source)
{
    m_errors.contain([&] {
        compileInitialisers(source.main);
        if (source.main.body)
            statementSafe(*source.main.body);
    });
    finishBody(source.main.endPos);
}

// The scopes an evaluation sees: the host's variables, the program's globals, constants and
// top-level routines.
void CodeGenerator::openEvaluationScopes()
{
    openInstanceScope();
    Scope& globals = m_scopes.push();
    for (const GlobalSymbol& g : m_program.globals) {
        Symbol s;
        s.name = g.name;
        s.type = g.type;
        s.typeName = g.typeName;
        if (g.isConstant) {
            s.kind = Symbol::Kind::Constant;
            s.constant = g.constant;
        } else {
            s.kind = Symbol::Kind::Variable;
            s.slot = g.slot;
        }
        globals.names.emplace(nameKey(g.name), std::move(s));
    }
    for (const auto& [key, index] : m_program.routineIndex) {
        Symbol s;
        s.kind = Symbol::Kind::Routine;
        s.name = m_program.functions[index]->name;
        s.routine = index;
        // emplace keeps an entry that is already there, so a global wins over a routine with the
        // same key.
        globals.names.emplace(key, std::move(s));
    }
}

std::optional<std::uint32_t> CodeGenerator::compileEvaluation(const Expr& expression)
{
    openEvaluationScopes();
    auto fn = std::make_unique<Function>();
    fn->name = "(evaluation)";
    fn->isFunction = true;
    // Read before the push, so it is the new function's position: 4 in a program with functions 0
    // to 3.
    const auto index = static_cast<std::uint32_t>(m_program.functions.size());
    m_program.functions.push_back(std::move(fn));
    RoutineState state;
    state.frame.fn = m_program.functions.back().get();
    // A compiled program has its main block at 0, so this index is at least 1 and isLocal treats
    // script globals as global slots, not as registers of this frame.
    state.frame.index = index;
    state.frame.varTop = state.frame.tempTop = state.frame.maxReg = 1; // R[0] is the result
    {
        RoutineScope scope(*this, state);
        m_errors.contain([&] {
            m_emit.setPosition(expression.pos);
            expr(expression, 0);
            m_emit.emit(Op::Return);
            m_emit.finishFunction();
        });
    }
    if (m_errors.any()) {
        // The unfinished function is the last one, so popping it leaves the other indexes
        // unchanged.
        m_program.functions.pop_back();
        return std::nullopt;
    }
    return index;
}

} // namespace compiler

CompileOutput compileProgram(const ast::Program& program, const CompileInput& input)
{
    CompileOutput out;
    auto plain = std::make_unique<Program>();
    compiler::CodeGenerator generator(input, false, *plain);
    const bool compiled = generator.compile(program);
    out.diagnostics = generator.takeDiagnostics();
    if (!compiled)
        return out;
    out.program = std::move(plain);
    // The same program with a Line instruction before each statement, for the line hook.
    Program withLines;
    compiler::CodeGenerator hooked(input, true, withLines);
    // Function i of one run is paired with function i of the other, hence the equal counts. If the
    // second run fails, its diagnostics are dropped and the plain program is returned without
    // hooked code.
    if (hooked.compile(program) && withLines.functions.size() == out.program->functions.size()) {
        for (std::size_t i = 0; i < withLines.functions.size(); ++i) {
            out.program->functions[i]->hookedCode = std::move(withLines.functions[i]->code);
            out.program->functions[i]->hookedPositions = std::move(withLines.functions[i]->positions);
        }
    }
    return out;
}

EvaluationCompile compileEvaluation(Program& program, const ast::Expr& expression, const CompileInput& input)
{
    EvaluationCompile out;
    compiler::CodeGenerator generator(input, false, program);
    std::optional<std::uint32_t> index = generator.compileEvaluation(expression);
    out.diagnostics = generator.takeDiagnostics();
    // Without an index, function stays 0, which is also the main block's index, so the caller has
    // to go by the diagnostics.
    if (index)
        out.function = *index;
    return out;
}

} // namespace kestrelon::engine
