/*
 * Compiles script text into a program and runs it over one shared value array, m_globals, which
 * holds the host's variables and the program's globals side by side, addressed by slot. compile()
 * must succeed before run() will execute, while evaluate() also works without a program. Programs
 * replaced during a run are parked until the outermost run ends, because the executing Vm still
 * refers to them. Two counters guard against stale references: m_generation invalidates variable
 * handles after clear(), and m_programGeneration invalidates saved states whenever the program is
 * retired.
 */
#include "engine/host/ScriptInstance.h"

#include "engine/compiler/Compiler.h"
#include "engine/frontends/Frontend.h"
#include "engine/vm/Vm.h"

#include <algorithm>

namespace kestrelon::engine {

namespace {

// The result is a view into the caller's characters, so it must not outlive them. A carriage
// return is stripped at the end but not at the front.
std::string_view trimLine(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Marks a run (or evaluation) in progress; the outermost one frees retired programs at its end.
// Strings and arrays made meanwhile are charged to the instance's memory budget.
struct RunScope {
    explicit RunScope(ScriptInstance& i) : instance(i), memory(i.m_memory.get()) { ++instance.m_activeRuns; }
    ~RunScope()
    {
        // VMs go before programs because each Vm was built on a reference to its program. The
        // count is tested after the decrement, so a nested run leaves the retired lists alone for
        // the run around it.
        if (--instance.m_activeRuns == 0 && !instance.m_retiredVms.empty())
            instance.m_retiredVms.clear();
        if (instance.m_activeRuns == 0 && !instance.m_retiredPrograms.empty())
            instance.m_retiredPrograms.clear();
    }
    ScriptInstance& instance;
    // Destroyed after the destructor body has run, so retired VMs and programs are still released
    // inside this budget scope.
    MemoryBudget::Scope memory;
};

void ScriptInstance::retireProgram()
{
    // Bumped even when there is no program to retire, so a ProgramState taken earlier no longer
    // matches in restoreState().
    ++m_programGeneration;
    if (m_activeRuns > 0) {
        // A run is executing this program right now: keep it until that run has ended.
        if (m_vm)
            m_retiredVms.push_back(std::move(m_vm));
        if (m_program)
            m_retiredPrograms.push_back(std::move(m_program));
    }
    // After the moves above these do nothing; outside a run they free both at once, the Vm first
    // because it refers to the program.
    m_vm.reset();
    m_program.reset();
}

ScriptInstance::ScriptInstance(const GlobalScope& scope) : m_scope(scope) { }

// One shared Null-or-empty default object with static lifetime, so the returned reference stays
// valid independently of any instance.
const Value& ScriptInstance::emptyVariable()
{
    static const Value empty;
    return empty;
}

void ScriptInstance::refreshVariables() const
{
    if (!m_stale)
        return;
    // Cleared before the callback runs: a callback that reads variables through this instance
    // would otherwise come back here and recurse without end.
    m_stale = false;
    if (m_refresh)
        m_refresh();
}

// Answers true whenever it cannot tell: no program, a handle from before clear(), or a slot past
// the end of the usage table, as for a host variable added after compilation. A false therefore
// means that the current program was compiled without using the variable.
bool ScriptInstance::usesVariable(VariableHandle handle) const
{
    if (!m_program || handle.m_generation != m_generation)
        return true;
    const std::vector<bool>& used = m_program->hostVariablesUsed;
    return handle.m_slot >= used.size() || used[handle.m_slot];
}

ScriptInstance::~ScriptInstance() = default;

// Takes effect at the next compile() or evaluate(); an already compiled program stays as it is.
void ScriptInstance::setSyntax(Syntax syntax)
{
    m_syntax = syntax;
}

void ScriptInstance::setLines(std::vector<std::string> lines)
{
    m_lines = std::move(lines);
}

// Splits at line feeds and drops one carriage return before each. "a\r\nb" gives "a" and "b",
// "a\n" gives "a" and an empty line, and empty text still gives one empty line. The compiled
// program is not touched.
void ScriptInstance::setText(std::string_view text)
{
    m_lines.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

const ScriptInstance::HostVariable* ScriptInstance::findHostVariable(std::string_view name) const
{
    std::string key = nameKey(name);
    for (const HostVariable& v : m_hostVariables) {
        if (v.key == key)
            return &v;
    }
    return nullptr;
}

// The new slot is the current end of m_globals, which lies behind the region of a compiled
// program. With two host variables and a program occupying slots 2 to 4, the next host variable
// gets slot 5. The caller must have checked that the name is not yet a host variable.
std::uint32_t ScriptInstance::addHostVariable(std::string_view name)
{
    auto slot = static_cast<std::uint32_t>(m_globals.size());
    m_globals.emplace_back(Value::null());
    m_hostVariables.push_back({ std::string(name), nameKey(name), slot });
    return slot;
}

// Looks for a host variable first, then for a global of the compiled program, and otherwise
// creates a host variable. A program constant is not overwritten; its name falls through to the
// last case.
void ScriptInstance::setVariable(std::string_view name, Value value)
{
    if (const HostVariable* v = findHostVariable(name)) {
        m_globals[v->slot] = std::move(value);
        return;
    }
    if (m_program) {
        auto it = m_program->globalIndex.find(nameKey(name));
        if (it != m_program->globalIndex.end() && !m_program->globals[it->second].isConstant) {
            m_globals[m_program->globals[it->second].slot] = std::move(value);
            return;
        }
    }
    std::uint32_t slot = addHostVariable(name);
    m_globals[slot] = std::move(value);
}

// Searches in the same order as setVariable(), but also finds program constants, whose values come
// from the symbol and not from m_globals. An unknown name yields a default Value; use
// hasVariable() to tell that apart from a variable holding such a value.
Value ScriptInstance::variable(std::string_view name) const
{
    refreshVariables();
    if (const HostVariable* v = findHostVariable(name))
        return m_globals[v->slot];
    if (m_program) {
        auto it = m_program->globalIndex.find(nameKey(name));
        if (it != m_program->globalIndex.end()) {
            const GlobalSymbol& g = m_program->globals[it->second];
            return g.isConstant ? g.constant : m_globals[g.slot];
        }
    }
    return Value();
}

bool ScriptInstance::hasVariable(std::string_view name) const
{
    refreshVariables();
    if (findHostVariable(name))
        return true;
    return m_program && m_program->globalIndex.count(nameKey(name)) != 0;
}

// Creates the variable when the name is not yet a host variable, so the handle is usable at once.
// It stays valid across recompilations, since host slots do not move, and expires at clear().
VariableHandle ScriptInstance::variableHandle(std::string_view name)
{
    const HostVariable* v = findHostVariable(name);
    std::uint32_t slot = v ? v->slot : addHostVariable(name);
    return VariableHandle(slot, m_generation);
}

bool ScriptInstance::setVariable(VariableHandle handle, Value value)
{
    // The generation test is what rejects old handles: after clear() the same slot number may
    // belong to another variable, so the range test alone would not notice.
    if (handle.m_generation != m_generation || handle.m_slot >= m_globals.size())
        return false;
    m_globals[handle.m_slot] = std::move(value);
    return true;
}

void ScriptInstance::clear()
{
    retireProgram();
    // Drops a pending refresh too, so the next read does not call the refresh callback for
    // variables that were just removed.
    m_stale = false;
    m_hostVariables.clear();
    m_globals.clear();
    m_diagnostics.clear();
    ++m_generation;
    // Keeps 0 out of use as a generation when the counter wraps round.
    if (m_generation == 0)
        m_generation = 1;
}

// The text to compile; a first line "#language <Name>" chooses the syntax for this compilation
// (the line itself stays, as an empty line, so positions keep their line numbers).
std::u32string ScriptInstance::sourceText(Syntax& syntax) const
{
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view line = m_lines[i];
        if (i == 0) {
            std::string_view t = trimLine(line);
            // "#language" has 9 characters, so a line holding nothing more is left in the source
            // as ordinary text. With an unknown name the caller's syntax stays as passed in, but
            // the line is still blanked.
            if (t.size() > 9 && nameKey(t.substr(0, 9)) == "#language") {
                if (auto s = syntaxFromName(trimLine(t.substr(9))))
                    syntax = *s;
                line = {};
            }
        }
        if (i > 0)
            text.push_back('\n');
        text.append(line);
    }
    return decodeUtf8(text);
}

bool ScriptInstance::compile()
{
    // The old program goes first, so after a failed compilation there is none and run() reports
    // NotCompiled with the first error.
    retireProgram();
    m_diagnostics.clear();
    // A local copy, so that a "#language" line affects this compilation and leaves m_syntax
    // unchanged.
    Syntax syntax = m_syntax;
    std::u32string source = sourceText(syntax);
    const Frontend* frontend = findFrontend(syntax);
    if (!frontend) {
        m_diagnostics.push_back({ Severity::Error, 1, 1, "Syntax not available: " + std::string(syntaxName(syntax)) });
        return false;
    }
    ParseResult parsed = frontend->parseProgram(source);
    if (!parsed.program) {
        m_diagnostics = std::move(parsed.diagnostics);
        if (m_diagnostics.empty())
            m_diagnostics.push_back({ Severity::Error, 1, 1, "Statement expected" });
        return false;
    }
    // Without a resolver the uses list stays in the syntax tree and goes on to compileProgram.
    if (!parsed.program->uses.empty() && m_includeResolver) {
        if (!mergeIncludes(*parsed.program, *frontend))
            return false;
    }
    CompileInput input;
    input.scope = &m_scope;
    std::uint32_t base = 0;
    for (const HostVariable& v : m_hostVariables) {
        input.hostVariables.push_back({ v.name, v.slot });
        // The program's globals must start above the highest host slot, not at the number of host
        // variables, because slots can have gaps. Host slots 0, 1 and 5 give base 6, although
        // there are three variables.
        base = std::max(base, v.slot + 1);
    }
    input.globalBase = base;
    CompileOutput out = compileProgram(*parsed.program, input);
    m_diagnostics = std::move(out.diagnostics);
    if (!out.program)
        return false;
    m_program = std::move(out.program);
    // The program's region of the global storage: fresh values for its globals and constants.
    // Host variables created after this point are appended behind it.
    if (m_globals.size() < m_program->globalEnd)
        m_globals.resize(m_program->globalEnd);
    // Globals left by the previous program are wiped here before the initial values are stored, so
    // nothing carries over from one compilation to the next. Host variables lie below globalBase
    // and keep their values.
    for (std::uint32_t i = m_program->globalBase; i < m_program->globalEnd; ++i)
        m_globals[i] = Value();
    for (auto& [slot, value] : m_program->globalInitialValues)
        m_globals[slot] = value;
    return true;
}

// Replaces the program's includes by the declarations and statements of the included files.
bool ScriptInstance::mergeIncludes(ast::Program& program, const Frontend& frontend)
{
    std::vector<std::string> seen;
    std::vector<ast::Decl> decls;
    std::vector<ast::StmtPtr> statements;
    // Includes of included files are followed too, breadth first, each file once.
    std::vector<std::string> pending = program.uses;
    // Indexed on purpose: the loop appends to pending, which may reallocate it and would
    // invalidate iterators. If the program uses A and B, and A uses C, the order is A, B, C.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        std::string key = nameKey(pending[i]);
        // Also ends circular includes: a file that leads back to an earlier one is skipped here.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        std::optional<std::string> text = m_includeResolver(pending[i]);
        if (!text) {
            m_diagnostics.push_back({ Severity::Error, program.usesPos.line, program.usesPos.column,
                                      "File not found: '" + pending[i] + "'" });
            return false;
        }
        ParseResult included = frontend.parseProgram(decodeUtf8(*text));
        if (!included.program) {
            Diagnostic d = included.diagnostics.empty() ? Diagnostic { Severity::Error, 1, 1, "Statement expected" }
                                                        : included.diagnostics.front();
            // The position inside the included file goes into the message before line and column
            // are overwritten with those of the program's own uses clause, the place the user can
            // find in the main text.
            d.message = pending[i] + " (" + d.position() + "): " + d.message;
            d.line = program.usesPos.line;
            d.column = program.usesPos.column;
            m_diagnostics.push_back(std::move(d));
            return false;
        }
        for (const std::string& more : included.program->uses)
            pending.push_back(more);
        for (ast::Decl& d : included.program->main.decls)
            decls.push_back(std::move(d));
        if (included.program->main.body) {
            for (ast::StmtPtr& st : included.program->main.body->statements)
                statements.push_back(std::move(st));
        }
    }
    // The program's own declarations come after the included ones, and its statements likewise, so
    // included statements execute before the main body.
    for (ast::Decl& d : program.main.decls)
        decls.push_back(std::move(d));
    program.main.decls = std::move(decls);
    if (!program.main.body)
        program.main.body = std::make_unique<ast::BlockStmt>();
    for (ast::StmtPtr& st : program.main.body->statements)
        statements.push_back(std::move(st));
    program.main.body->statements = std::move(statements);
    // The includes are now part of the tree, so the compiler must not see them as unresolved
    // names.
    program.uses.clear();
    return true;
}

Diagnostic ScriptInstance::firstError() const
{
    for (const Diagnostic& d : m_diagnostics) {
        if (d.severity == Severity::Error)
            return d;
    }
    return {};
}

RunResult ScriptInstance::run()
{
    if (!m_program) {
        RunResult r;
        r.status = RunStatus::NotCompiled;
        r.message = m_diagnostics.empty() ? "Script not compiled" : firstError().message;
        return r;
    }
    // Refuses a second run of the same Vm, for example from a line hook. After a recompilation in
    // the hook m_vm is null, so the new program may run nested.
    if (m_vm && m_vm->running()) {
        RunResult r;
        r.status = RunStatus::RuntimeError;
        r.message = "The script is already running";
        return r;
    }
    RunScope scope(*this);
    // An interrupt request left from before this run is discarded.
    m_interrupt.store(false, std::memory_order_relaxed);
    if (!m_vm)
        m_vm = std::make_unique<Vm>(*this, *m_program);
    auto fill = [this](VmOptions& options) {
        options.lineHook = m_lineHook;
        options.interruptCallback = m_interruptCallback;
        options.limits = m_limits;
        options.trace = m_trace;
    };
    if (m_activeRuns > 1) {
        // Started from inside a hook of a run in progress (after a recompilation): that run may be
        // executing the kept copies right now, so this one gets its own.
        VmOptions options;
        fill(options);
        return m_vm->run(0, options);
    }
    // Hooks, limits and trace are copied again after a setter marked them stale, which spares
    // repeated runs the copying. The nested path above leaves the flag set, so the next outermost
    // run still refreshes the kept options.
    if (m_runOptionsStale) {
        fill(m_runOptions);
        m_runOptionsStale = false;
    }
    return m_vm->run(0, m_runOptions);
}

RunResult ScriptInstance::compileAndRun()
{
    if (!compile()) {
        RunResult r;
        r.status = RunStatus::NotCompiled;
        Diagnostic d = firstError();
        r.message = d.message;
        r.line = d.line;
        r.column = d.column;
        return r;
    }
    return run();
}

void ScriptInstance::setLineHook(LineHook hook)
{
    m_lineHook = std::move(hook);
    m_runOptionsStale = true;
}

void ScriptInstance::setInterruptCallback(InterruptCallback callback)
{
    m_interruptCallback = std::move(callback);
    m_runOptionsStale = true;
}

// Compiles the expression as a temporary function of the current program, so it can reach that
// program's globals, and runs it on a Vm of its own. Line hook, interrupt callback and trace are
// not passed on. Failures come back as text with ok left unset.
EvaluationResult ScriptInstance::evaluate(std::string_view expression)
{
    refreshVariables();
    EvaluationResult result;
    const Frontend* frontend = findFrontend(m_syntax);
    if (!frontend) {
        result.text = "Syntax not available: " + std::string(syntaxName(m_syntax));
        return result;
    }
    ExpressionResult parsed = frontend->parseExpression(decodeUtf8(expression));
    if (!parsed.expression) {
        result.text = parsed.diagnostics.empty() ? "Expression expected" : parsed.diagnostics.front().message;
        return result;
    }
    CompileInput input;
    input.scope = &m_scope;
    for (const HostVariable& v : m_hostVariables)
        input.hostVariables.push_back({ v.name, v.slot });
    std::unique_ptr<Program> scratch;
    Program* program = m_program.get();
    if (!program) {
        scratch = std::make_unique<Program>();
        // A placeholder at index 0, the index run() uses for the main program, so the evaluation
        // function gets a later one as it does in a real program.
        scratch->functions.push_back(std::make_unique<Function>());
        scratch->globalEnd = static_cast<std::uint32_t>(m_globals.size());
        program = scratch.get();
    }
    EvaluationCompile compiled = compileEvaluation(*program, *parsed.expression, input);
    if (!compiled.diagnostics.empty()) {
        result.text = compiled.diagnostics.front().message;
        return result;
    }
    // Counts as a run: if the expression leads to a recompilation, the program is parked rather
    // than freed and the raw pointer above stays valid until this method returns.
    RunScope scope(*this);
    Vm vm(*this, *program);
    VmOptions options;
    options.limits = m_limits;
    // An evaluation gets a nonzero step budget even when the instance's own is 0, so an expression
    // that calls an endless loop still comes to a stop.
    if (options.limits.stepBudget == 0)
        options.limits.stepBudget = 100'000'000;
    Value value;
    m_interrupt.store(false, std::memory_order_relaxed);
    RunResult run = vm.run(compiled.function, options, &value);
    // Removes the temporary function whether the run succeeded or failed. Left in place, it would
    // change the function count that restoreState() compares with a saved state.
    program->functions.pop_back();
    if (!run.ok()) {
        result.text = run.message;
        return result;
    }
    result.ok = true;
    // The text must be made before the value is moved out on the next line.
    result.text = value.displayText();
    result.value = std::move(value);
    return result;
}

// Host variables come first, in creation order and typed "Variant", then the program's globals
// with their declared types. Constants are left out.
std::vector<VariableInfo> ScriptInstance::variables() const
{
    refreshVariables();
    std::vector<VariableInfo> out;
    for (const HostVariable& v : m_hostVariables)
        out.push_back({ v.name, "Variant", true });
    if (m_program) {
        for (const GlobalSymbol& g : m_program->globals) {
            if (!g.isConstant)
                out.push_back({ g.name, g.typeName, false });
        }
    }
    return out;
}

std::vector<RoutineInfo> ScriptInstance::routines() const
{
    std::vector<RoutineInfo> out;
    if (!m_program)
        return out;
    for (const auto& [key, index] : m_program->routineIndex) {
        const Function& f = *m_program->functions[index];
        out.push_back({ f.name, f.isFunction, f.paramTypeNames, f.isFunction ? f.resultTypeName : std::string() });
    }
    // Plain string comparison, so in ASCII names capitals sort before small letters.
    std::sort(out.begin(), out.end(), [](const RoutineInfo& a, const RoutineInfo& b) { return a.name < b.name; });
    return out;
}

std::string ScriptInstance::disassemble() const
{
    return m_program ? disassembleProgram(*m_program) : std::string();
}

// The stream is not owned; it must stay alive for as long as runs may write to it.
void ScriptInstance::setTrace(std::ostream* out)
{
    m_trace = out;
    m_runOptionsStale = true;
}

// Copies the globals, the function frames and the random seed for restoreState(). The result is an
// empty state when nothing is compiled or when a value in the globals or frames refers to an
// object, so callers must be ready for that.
ProgramState ScriptInstance::saveState() const
{
    ProgramState state;
    if (!m_program)
        return state;
    const auto holdsObject = [](const std::vector<Value>& values) {
        return std::any_of(values.begin(), values.end(), [](const Value& v) { return v.objectData() != nullptr; });
    };
    if (holdsObject(m_globals))
        return state;
    state.m_frames.resize(m_program->functions.size());
    // Starts at 1 here and in restoreState(): function 0 is the main program, and its entry in
    // m_frames stays empty.
    for (std::size_t i = 1; i < m_program->functions.size(); ++i) {
        if (holdsObject(m_program->functions[i]->frame))
            return ProgramState {};
        state.m_frames[i] = m_program->functions[i]->frame;
    }
    state.m_globals = m_globals;
    state.m_randomSeed = m_randomSeed;
    state.m_stale = m_stale;
    // This is the program counter, not the m_generation used by variable handles: a state fits one
    // compilation, while handles outlive it.
    state.m_generation = m_programGeneration;
    return state;
}

bool ScriptInstance::restoreState(const ProgramState& state)
{
    // Refused during a run, because the frames replaced below would be in use by it. The
    // generation test ensures that slots and function indexes mean the same as when the state was
    // taken.
    if (state.empty() || !m_program || state.m_generation != m_programGeneration || m_activeRuns > 0
        || state.m_frames.size() != m_program->functions.size())
        return false;
    // Host variables created after the state was taken keep their slots (and handles) and values.
    if (m_globals.size() < state.m_globals.size())
        m_globals.resize(state.m_globals.size());
    // Overwrites just the first part of the array. With 5 saved globals and 7 present now, slots 5
    // and 6 keep their current values.
    std::copy(state.m_globals.begin(), state.m_globals.end(), m_globals.begin());
    for (std::size_t i = 1; i < m_program->functions.size(); ++i) {
        Function& function = *m_program->functions[i];
        function.frame = state.m_frames[i];
        // No call is in progress at this point, so the depth starts again from zero along with the
        // restored frame.
        function.activeDepth = 0;
    }
    m_randomSeed = state.m_randomSeed;
    m_stale = state.m_stale;
    return true;
}

} // namespace kestrelon::engine
