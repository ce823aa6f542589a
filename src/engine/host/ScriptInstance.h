#pragma once
// ScriptInstance: one script engine instance (one per chart). It owns the script text, its
// syntax, the instance scope (variables written by the host, created as Variant when absent) and
// the compiled program with its global variables, which keep their values from run to run.
//
// Typical host cycle:
//   ScriptInstance script(GlobalScope::shared());
//   script.setSyntax(Syntax::PascalScript);
//   script.setText(source);
//   auto num = script.variableHandle("Num");     // once: a slot, no lookup per write
//   script.setVariable(num, Value(1));           // before compiling, so the compiler knows it
//   if (!script.compile()) show(script.firstError());
//   for each candle: script.setVariable(num, Value(candle)); RunResult r = script.run();
//   Value lot = script.variable("SetLot");
//
// Failure: run() never throws; every script fault (division by zero, bad index, failed
// conversion, call depth, allocation limit, step budget, interrupt) ends the run with
// RunStatus::RuntimeError and a message. Names are case-insensitive (Unicode simple folding).
// An instance is used from one thread at a time; requestInterrupt() may be called from any thread.

#include "engine/host/Diagnostic.h"
#include "engine/host/GlobalScope.h"
#include "engine/host/Syntax.h"
#include "engine/vm/Value.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::engine {

class Program;
class Vm;
struct Frontend;
namespace ast {
struct Program;
}

enum class RunStatus : unsigned char {
    Completed,    // the main block ran to its end (or `exit`)
    RuntimeError, // message holds the error; also for interrupts and exhausted step budgets
    Stopped,      // the line hook asked to stop
    NotCompiled,  // no compiled program (compile failed or never ran)
};

struct StackFrameInfo {
    std::string routine; // "" for the main block
    int line = 0;
    int column = 0;
};

struct RunResult {
    RunStatus status = RunStatus::Completed;
    std::string message;
    int line = 0; // where the error happened (0 when unknown)
    int column = 0;
    std::vector<StackFrameInfo> callStack; // innermost first
    bool interrupted = false;              // ended by requestInterrupt()

    bool ok() const { return status == RunStatus::Completed || status == RunStatus::Stopped; }
    std::string position() const { return std::to_string(line) + ":" + std::to_string(column); }
};

// Message of the run-time error that ends an interrupted run.
inline constexpr std::string_view kInterruptedMessage = "Выполнение скрипта прервано";

enum class HookAction : unsigned char { Continue, Stop };

struct LineEvent {
    std::string_view unit; // "" for the script itself
    int line = 0;
    int column = 0;
    std::string position() const { return std::to_string(line) + ":" + std::to_string(column); }
};

// Called before every executed statement (loop statements once when entered, then each body
// statement itself). Return Stop to end the run with RunStatus::Stopped.
using LineHook = std::function<HookAction(const LineEvent&)>;
// Called about every `interval` of script run time (for keeping a window responsive); it may call
// requestInterrupt().
using InterruptCallback = std::function<void(ScriptInstance&)>;

struct RunLimits {
    std::uint64_t stepBudget = 0; // loop iterations + calls allowed per run; 0 = unlimited
    int maxCallDepth = 1000;
    std::chrono::milliseconds callbackInterval { 20 };
    // Bytes the instance's strings and arrays may take together, across runs (its globals keep
    // theirs); 0 = unlimited. Past it, a run ends with "Out of memory: ..." (see MemoryBudget.h).
    std::size_t memoryBudget = kDefaultMemoryBudget;
};

// What one run of the VM works with. The hooks are copies: the host may replace its own hooks
// from inside one (the instance refreshes its copy at the start of the next run).
struct VmOptions {
    LineHook lineHook;
    InterruptCallback interruptCallback;
    RunLimits limits;
    std::ostream* trace = nullptr;
};

// A slot of a host variable: obtained once, then written each run without a name lookup.
// clear() invalidates every handle (writes through a stale handle are ignored, reads give Empty).
class VariableHandle {
public:
    VariableHandle() = default;
    bool valid() const { return m_generation != 0; }
    bool operator==(const VariableHandle&) const = default;

private:
    VariableHandle(std::uint32_t slot, std::uint32_t generation) : m_slot(slot), m_generation(generation) { }
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;
    friend class ScriptInstance;
};

struct EvaluationResult {
    bool ok = false;
    Value value;      // the result when ok
    std::string text; // the value as text (VarToStr) when ok, else the error message
};

// What a run can change of a compiled program, kept to start from again (ScriptInstance::saveState).
class ProgramState {
public:
    bool empty() const { return m_generation == 0; }

private:
    std::uint64_t m_generation = 0; // the program it was taken of (ScriptInstance::programGeneration)
    std::vector<Value> m_globals;
    std::vector<std::vector<Value>> m_frames; // per function, [0] (the main block) unused
    std::uint32_t m_randomSeed = 0;
    bool m_stale = false;
    friend class ScriptInstance;
};

// One name for the editor's tree.
struct VariableInfo {
    std::string name;
    std::string typeName; // "Variant" for host variables
    bool fromHost = false;
};

struct RoutineInfo {
    std::string name;
    bool isFunction = false;
    std::vector<std::string> parameterTypes;
    std::string resultType; // functions only
};

class ScriptInstance {
public:
    explicit ScriptInstance(const GlobalScope& scope = GlobalScope::shared());
    ~ScriptInstance();
    ScriptInstance(const ScriptInstance&) = delete;
    ScriptInstance& operator=(const ScriptInstance&) = delete;

    const GlobalScope& scope() const { return m_scope; }

    void setSyntax(Syntax syntax);
    Syntax syntax() const { return m_syntax; }
    void setLines(std::vector<std::string> lines); // UTF-8
    void setText(std::string_view text);           // UTF-8, split at line breaks
    const std::vector<std::string>& lines() const { return m_lines; }

    // ---- variables of the instance scope
    // Writes by name, creating a Variant variable when absent. Stored as is, without conversion.
    void setVariable(std::string_view name, Value value);
    // Reads by name: an instance variable or a script global of the compiled program; absent
    // names give Empty.
    Value variable(std::string_view name) const;
    bool hasVariable(std::string_view name) const;
    // The fast path: a handle for a host variable (created when absent).
    VariableHandle variableHandle(std::string_view name);
    bool setVariable(VariableHandle handle, Value value);
    const Value& variable(VariableHandle handle) const
    {
        if (handle.m_generation != m_generation || handle.m_slot >= m_globals.size())
            return emptyVariable();
        return m_globals[handle.m_slot];
    }
    // Whether the compiled program names the host variable (true without a compiled program, and
    // for variables created after compiling): the host need not write or read back the others.
    bool usesVariable(VariableHandle handle) const;

    // Lazy publication: a host that leaves the variables the script does not use unwritten during
    // a run marks them stale; every read by name (variable(name), hasVariable, variables(),
    // evaluate) first calls the refresh, which writes them.
    void setVariableRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    void markVariablesStale() { m_stale = true; }

    // Removes the compiled program, its globals, the diagnostics and every variable.
    void clear();

    // ---- compiling and running
    // Compiles the lines in the current syntax (a first line "#language <Name>" overrides it).
    // Returns true without errors; diagnostics() then holds warnings only.
    bool compile();
    bool isCompiled() const { return m_program != nullptr; }
    const std::vector<Diagnostic>& diagnostics() const { return m_diagnostics; }
    // The first error, or an empty Diagnostic (line 0) when there is none.
    Diagnostic firstError() const;

    RunResult run();
    RunResult compileAndRun();

    void setLineHook(LineHook hook);
    // Resolves the files a script includes (`uses 'a.pas'`, `#include "a.cpp"`...) to their text;
    // nullopt means "File not found". The host decides which folders it reads (the trading-systems
    // folder); without a resolver every include is "File not found". Included files are parsed in
    // the script's syntax, each at most once, and their declarations and statements come first.
    using IncludeResolver = std::function<std::optional<std::string>(std::string_view name)>;
    void setIncludeResolver(IncludeResolver resolver) { m_includeResolver = std::move(resolver); }
    void setInterruptCallback(InterruptCallback callback);
    void setLimits(const RunLimits& limits)
    {
        m_limits = limits;
        m_memory->setLimit(limits.memoryBudget);
        m_runOptionsStale = true;
    }
    const RunLimits& limits() const { return m_limits; }
    // Bytes of strings and arrays made by this instance's runs and still alive.
    std::size_t memoryInUse() const { return m_memory->used(); }
    // Ends the current run (if any) at its next check with kInterruptedMessage. Thread-safe.
    // The flag is cleared when a run starts.
    void requestInterrupt() { m_interrupt.store(true, std::memory_order_relaxed); }

    // Evaluates an expression text of the current syntax in this instance: it sees the host
    // variables and the script's globals (of the last compiled program).
    EvaluationResult evaluate(std::string_view expression);

    // ---- introspection and debugging
    std::vector<VariableInfo> variables() const; // host variables, then script globals
    std::vector<RoutineInfo> routines() const;   // the compiled script's own top-level routines
    std::string disassemble() const;             // bytecode listing of the compiled program
    void setTrace(std::ostream* out);            // instruction trace of the following runs (null: off)

    // The state of Random (Delphi's generator, 0 until Randomize): per instance, so runs repeat.
    std::uint32_t randomSeed() const { return m_randomSeed; }
    void setRandomSeed(std::uint32_t seed) { m_randomSeed = seed; }

    // ---- starting again without compiling
    // saveState() takes what a run can change of the compiled program: the instance scope (host
    // variables and the script's globals), every routine's static frame and the state of Random.
    // restoreState() puts it back, so that the next run starts exactly as the first one after the
    // compilation the state was taken of; it refuses (false, nothing changed) a state of another
    // program and a restore while a run is in progress. Host variables created after the state was
    // taken keep their slots and values. Strings and arrays are shared with the
    // running values until either is written (copy on write), so both are cheap. saveState() gives
    // an empty state without a compiled program and when a value is a library object (objects are
    // shared, not copied).
    ProgramState saveState() const;
    bool restoreState(const ProgramState& state);

    // Internal: used by the VM.
    std::vector<Value>& globalStorage() { return m_globals; }
    // Counts clear() and compile() calls. A VM that sees it change while it runs (clear or compile
    // from a line hook or a host function) ends at once; the old program stays alive until then.
    std::uint64_t programGeneration() const { return m_programGeneration; }
    std::atomic<bool>& interruptFlag() { return m_interrupt; }

private:
    struct HostVariable {
        std::string name;
        std::string key;
        std::uint32_t slot;
    };
    const HostVariable* findHostVariable(std::string_view name) const;
    static const Value& emptyVariable();
    void refreshVariables() const;
    std::uint32_t addHostVariable(std::string_view name);
    std::u32string sourceText(Syntax& syntax) const;
    bool mergeIncludes(ast::Program& program, const Frontend& frontend);

    const GlobalScope& m_scope;
    MemoryBudgetOwner m_memory { MemoryBudget::create(kDefaultMemoryBudget) };
    Syntax m_syntax = Syntax::PascalScript;
    std::vector<std::string> m_lines;
    std::vector<HostVariable> m_hostVariables;
    std::function<void()> m_refresh;
    mutable bool m_stale = false;
    std::vector<Value> m_globals; // host variables first, then the program's globals
    std::uint32_t m_generation = 1;
    std::vector<Diagnostic> m_diagnostics;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<Vm> m_vm;
    LineHook m_lineHook;
    IncludeResolver m_includeResolver;
    InterruptCallback m_interruptCallback;
    RunLimits m_limits;
    std::ostream* m_trace = nullptr;
    VmOptions m_runOptions; // the copies the main block's runs use
    bool m_runOptionsStale = true;
    std::atomic<bool> m_interrupt { false };
    std::uint32_t m_randomSeed = 0;
    int m_activeRuns = 0;
    std::uint64_t m_programGeneration = 0;
    std::vector<std::unique_ptr<Program>> m_retiredPrograms;
    std::vector<std::unique_ptr<Vm>> m_retiredVms;
    void retireProgram();
    friend struct RunScope;
};

} // namespace kestrelon::engine
