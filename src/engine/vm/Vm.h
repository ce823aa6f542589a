#pragma once
// The bytecode VM. Runs one function of a compiled Program (the main block, or an evaluation)
// over the instance's global storage.
//
// Overview of the loop:
//  - Registers: R points into the running function's frame; the main block's frame is the
//    instance's global storage (so globals are plain registers there), a routine's frame is its
//    static storage. G is the global storage (reloaded after host calls, which may add host
//    variables and so move it).
//  - Calls copy the arguments into the callee's static frame; a re-entrant call first saves the
//    callee's frame on the save stack and restores it on return. var parameters are copied back
//    into the caller's argument registers on return (the caller stores them into the variables).
//  - Errors: every script fault is a ScriptError thrown inside the loop; the loop catches it,
//    unwinds to the innermost try handler (restoring saved frames) or ends the run. Interrupts and
//    exhausted step budgets are fatal: no handler catches them.
//  - Checks: loop back-edges and calls count steps; every 1024 steps the VM reads the interrupt
//    flag, the step budget and (by steady_clock) whether the host callback is due. The clock is
//    read at those checks only (a run too short to reach one reads it never); the callback
//    interval counts from a run's first check.
//  - Tracing and the line hook use separate code: the traced loop is a second instantiation of
//    the same template, the line hook runs the program's hookedCode (with Line instructions).
//
// Known limitations: no objects/classes (compile errors), at most 64 indices per access.

#include "engine/compiler/Program.h"
#include "engine/host/ScriptInstance.h"

#include <chrono>
#include <iosfwd>
#include <memory>
#include <vector>

namespace kestrelon::engine {

class Vm {
public:
    Vm(ScriptInstance& instance, Program& program) : m_instance(instance), m_program(program) { }

    // Runs function `function` (0 = main block) to its end. For a function other than the main
    // block, `result` receives its Result.
    RunResult run(std::uint32_t function, const VmOptions& options, Value* result = nullptr);
    bool running() const { return m_running; }

private:
    struct CallRecord {
        Function* caller;
        const Instr* code;
        const Instr* pc; // where the caller resumes
        Value* base;
        std::uint32_t argBase;
        Function* callee;
        bool saved;
        std::size_t saveAt;
        std::size_t savedCount; // registers saved (a self-call saves only those below its arguments)
    };
    struct Handler {
        std::size_t depth; // call records when the handler was pushed
        std::uint32_t target;
        std::uint32_t completion;
        bool finally;
    };

    template <bool Traced>
    void execute(std::uint32_t function, Value* result);
    void checkpoint();
    inline void popRecord();
    void refreshMainBase(Value*& base, Function* current);
    const std::vector<Instr>& codeOf(const Function& fn) const { return m_hooked ? fn.hookedCode : fn.code; }
    const std::vector<ast::SourcePos>& positionsOf(const Function& fn) const
    {
        return m_hooked ? fn.hookedPositions : fn.positions;
    }
    void traceInstruction(const Function& fn, const Instr* pc, const Value* base);
    void captureStack(Function* current, std::size_t pcIndex);

    ScriptInstance& m_instance;
    Program& m_program;
    const VmOptions* m_options = nullptr;
    bool m_clockStarted = false;
    bool m_hooked = false;
    bool m_running = false;
    std::uint64_t m_generation = 0; // the instance's program generation when the run started
    // The call records: a fixed buffer (sized by the call depth limit at each run) with the few
    // vector operations the loop needs, all inline.
    class RecordStack {
    public:
        void reset(std::size_t capacity)
        {
            if (capacity > m_capacity) {
                m_data = std::make_unique<CallRecord[]>(capacity);
                m_capacity = capacity;
            }
            m_size = 0;
        }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        CallRecord& back() { return m_data[m_size - 1]; }
        CallRecord& operator[](std::size_t i) { return m_data[i]; }
        const CallRecord& operator[](std::size_t i) const { return m_data[i]; }
        void push_back(const CallRecord& r) { m_data[m_size++] = r; }
        void pop_back() { --m_size; }
        void clear() { m_size = 0; }
        CallRecord* begin() { return m_data.get(); }
        CallRecord* end() { return m_data.get() + m_size; }

    private:
        std::unique_ptr<CallRecord[]> m_data;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };
    RecordStack m_records;
    std::vector<Handler> m_handlers;
    // Saved frames as raw bytes: a saved value owns its reference count until it is restored.
    struct RawValue {
        alignas(Value) unsigned char bytes[sizeof(Value)];
    };
    std::vector<RawValue> m_saveStack;
    std::size_t m_saveTop = 0;
    std::vector<Value> m_outValues; // var parameter values on their way back to the caller
    std::int64_t m_ticks = 0;
    std::uint64_t m_steps = 0;
    std::chrono::steady_clock::time_point m_lastCallback;
    Value* m_globalsData = nullptr;
    // Where the last error happened, for the report.
    Function* m_errorFunction = nullptr;
    std::size_t m_errorPc = 0;
    std::vector<StackFrameInfo> m_lastStack;
};

// Bytecode listing of every function of a program.
std::string disassembleProgram(const Program& program);

} // namespace kestrelon::engine
