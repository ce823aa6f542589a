/*
 * Runs compiled scripts on a register machine, with fast paths for numbers and arrays and shared
 * operator functions for the rest. A run resets its state, enters the dispatch loop and turns an
 * error that leaves it into a status, message, position and call stack. A routine has one static
 * register frame (the main routine uses the global storage), so calling a routine that is already
 * active saves its frame and returning restores it. Loops and calls count down to a checkpoint for
 * limits, interruption and the host callback. After host functions and line hooks, the loop checks
 * the program generation and refreshes its global pointers.
 */
#include "engine/vm/Vm.h"

#include "engine/vm/Operators.h"
#include "engine/vm/ValueAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>

namespace kestrelon::engine {

namespace {

// Counted steps between two checkpoints. A step is a loop round or a call, not an instruction, so
// straight-line code costs nothing here.
constexpr std::int64_t kTickBatch = 1024;
// Bounds the used part of the save stack. At 16 bytes a value this is 64 MiB of saved frames, a
// second limit on recursion beside the call depth.
constexpr std::size_t kMaxSaveStack = 4 * 1024 * 1024; // values

// Ends the run whatever handlers are active.
struct FatalError {
    std::string message;
    // True only when the interrupt flag ended the run; a spent step budget or a changed program
    // leaves it false. It is passed on to the run's result.
    bool interrupted = false;
};
// Thrown when the line hook answers Stop. It is a type of its own so that script handlers cannot
// catch it and the run ends as Stopped, not as an error.
struct StopRequest { };

// Text of a value for the trace. Null is tested first because displayText would show it as an
// empty text, and strings get quotes so that an empty string stays visible.
std::string shownValue(const Value& v)
{
    if (v.isNull())
        return "Null";
    if (v.isArray())
        return "(array)";
    if (v.isString())
        return "\"" + v.toText() + "\"";
    return v.displayText();
}

// Index list of an Index/SetIndex instruction as 64-bit integers.
void readIndices(const Value* regs, std::uint32_t first, std::uint16_t count, std::int64_t* out)
{
    // The out buffer must have room for count entries. A value that is not an integer is converted
    // by the script rules, which throws ScriptError when it cannot be done.
    for (std::uint16_t i = 0; i < count; ++i) {
        const Value& v = regs[first + i];
        out[i] = v.isInteger() ? v.rawInteger() : v.toInt64();
    }
}

// Reads base[index...] for strings, library objects and arrays. The one-dimensional array case is
// mostly handled in execute before it gets here; this is the general path and the one that raises
// the range errors.
Value readIndex(const Value& base, const std::int64_t* index, std::uint16_t count)
{
    if (base.isString()) {
        if (count != 1)
            throw ScriptError("Too many indices for a string");
        std::u32string_view chars = base.chars();
        // Script strings count from 1: in a string of 3 characters the valid indices are 1 to 3,
        // and index 3 reads chars[2]. An empty string has no valid index.
        if (index[0] < 1 || index[0] > static_cast<std::int64_t>(chars.size()))
            throw ScriptError("String index out of range: " + std::to_string(index[0]));
        return Value(std::u32string(1, chars[static_cast<std::size_t>(index[0] - 1)]));
    }
    if (base.kind() == ValueKind::Object) { // the default property, e.g. sl[0]
        // Each 64-bit index becomes an Int64 value, whatever integer kind the script used.
        std::vector<Value> args(index, index + count);
        return base.objectData()->invoke("", args);
    }
    if (!base.isArray())
        throw ScriptError("Variant is not an array");
    // More indices than dimensions (a[i][j] on an array of arrays): index the element further.
    std::size_t dims = base.dimensionCount();
    // With 3 indices on a 2-dimensional array, the first two select an element and the third is
    // applied to that element, which may also be a string or an object. The dims > 0 test makes
    // each level use up at least one index, so the recursion ends.
    if (dims > 0 && count > dims) {
        const Value& element = base.element(std::span<const std::int64_t>(index, dims));
        return readIndex(element, index + dims, static_cast<std::uint16_t>(count - dims));
    }
    return base.element(std::span<const std::int64_t>(index, count));
}

// The writing counterpart of readIndex, with the same order of cases and the same limits on
// indices.
void writeIndex(Value& base, const std::int64_t* index, std::uint16_t count, const Value& value)
{
    if (base.isString()) {
        if (count != 1)
            throw ScriptError("Too many indices for a string");
        std::u32string_view chars = base.chars();
        if (index[0] < 1 || index[0] > static_cast<std::int64_t>(chars.size()))
            throw ScriptError("String index out of range: " + std::to_string(index[0]));
        // The value is converted before the string is touched, so a failed conversion leaves it
        // unchanged. Only the first character is used: assigning 'xy' to s[2] stores 'x', and an
        // empty text is refused.
        std::u32string c = value.toChars();
        if (c.empty())
            throw ScriptError("Incompatible types: a character is required");
        // Makes the text private first, so other values sharing it keep the old character. One
        // character replaces another, so the buffer does not grow, as mutableChars requires.
        base.mutableChars()[static_cast<std::size_t>(index[0] - 1)] = c[0];
        return;
    }
    if (base.kind() == ValueKind::Object) {
        std::vector<Value> indices(index, index + count);
        base.objectData()->setMember("", indices, value);
        return;
    }
    if (!base.isArray())
        throw ScriptError("Variant is not an array");
    std::size_t dims = base.dimensionCount();
    if (dims > 0 && count > dims) {
        // The outer array is made private here and the inner one further down the recursion. Both
        // steps are needed: an inner element changed in shared outer storage would show up in
        // other copies of the array.
        Value& element = base.elementRef(std::span<const std::int64_t>(index, dims));
        writeIndex(element, index + dims, static_cast<std::uint16_t>(count - dims), value);
        return;
    }
    base.elementRef(std::span<const std::int64_t>(index, count)) = value;
}

} // namespace

// The periodic check of a run, called when m_ticks runs out. It tests the step budget, then the
// interrupt flag, then calls the host if the callback interval has passed. Each failure is a
// FatalError, so no script handler can keep the run alive.
void Vm::checkpoint()
{
    // A whole batch is added at once, so a budget takes effect at a batch boundary: with a budget
    // of 1500, the check at 1024 passes and the one at 2048 ends the run.
    m_steps += static_cast<std::uint64_t>(kTickBatch);
    const RunLimits& limits = m_options->limits;
    if (limits.stepBudget != 0 && m_steps >= limits.stepBudget)
        throw FatalError { "Step budget exhausted", false };
    if (m_instance.interruptFlag().load(std::memory_order_relaxed))
        throw FatalError { std::string(kInterruptedMessage), true };
    auto now = std::chrono::steady_clock::now();
    // The first checkpoint only starts the clock, so the first callback comes at least one
    // interval later, and a run that ends before any checkpoint does not read the clock.
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_lastCallback = now;
    } else if (now - m_lastCallback >= limits.callbackInterval) {
        // The time is noted before the callback runs, so the time the callback itself takes counts
        // toward the next interval.
        m_lastCallback = now;
        if (m_options->interruptCallback) {
            {
                // The host's own values (a window repainting) are not the script's.
                MemoryBudget::Scope hostSide(nullptr);
                m_options->interruptCallback(m_instance);
            }
            // The callback may have changed the program. The instruction pointers held by execute
            // belong to the old one, so the run must end before another instruction is fetched.
            if (m_instance.programGeneration() != m_generation)
                throw FatalError { "The script was changed while it was running", false };
            // The callback may itself have asked for the interruption. Without this second look
            // the script would run on for another batch.
            if (m_instance.interruptFlag().load(std::memory_order_relaxed))
                throw FatalError { std::string(kInterruptedMessage), true };
        }
    }
    // Reached only when the run goes on; starts the next countdown.
    m_ticks = kTickBatch;
}

// Byte copies of n values (frames are small: an inline loop beats a library call).
template <typename To, typename From>
inline void copyValueBytes(To* to, const From* from, std::size_t n)
{
    // The copy takes raw bytes in steps of one Value, so both element types must have exactly that
    // size.
    static_assert(sizeof(To) == sizeof(Value) && sizeof(From) == sizeof(Value));
    // No constructor or destructor runs, and reference counts stay as they are. The caller must
    // retain or release the strings, arrays and objects so that the counts match the copies.
    auto* out = reinterpret_cast<unsigned char*>(to);
    const auto* in = reinterpret_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(out + i * sizeof(Value), in + i * sizeof(Value), sizeof(Value));
}

// Ends the activation of the innermost call record's callee (used when unwinding).
inline void Vm::popRecord()
{
    // A reference into the record list, so everything needed from it must be read before pop_back
    // below.
    CallRecord& r = m_records.back();
    Function* callee = r.callee;
    // Only a callee that was already active when called has saved registers. Otherwise no outer
    // activation needs the old contents, and the frame is left as it is.
    if (r.saved) {
        // The frame's current values are dropped; the saved bytes (with their references) return.
        Value* frame = callee->frame.data();
        std::size_t n = r.savedCount;
        for (std::size_t i = 0; i < n; ++i) {
            if (frame[i].isHeap())
                ValueAccess::release(frame[i]);
        }
        // Overwrites the released registers without running assignment, which would release them a
        // second time. The references taken when the frame was saved move back with the bytes.
        copyValueBytes(frame, m_saveStack.data() + r.saveAt, n);
        // Records end innermost first, so the save stack shrinks in the reverse order of its
        // growth and saveAt is the new top.
        m_saveTop = r.saveAt;
    }
    --callee->activeDepth;
    m_records.pop_back();
}

// The main routine's registers are the global storage itself, which may move during host code.
// This replaces the old address in the caller's base pointer and in the call records; callers
// reload their own copy of the globals pointer afterwards.
void Vm::refreshMainBase(Value*& base, Function* current)
{
    Value* data = m_instance.globalStorage().data();
    if (data == m_globalsData)
        return;
    // Main may be waiting further out while a routine runs. Its record would otherwise bring back
    // the old address on return.
    for (CallRecord& r : m_records) {
        if (r.caller == m_program.functions[0].get() && r.base == m_globalsData)
            r.base = data;
    }
    if (current == m_program.functions[0].get() && base == m_globalsData)
        base = data;
    // Set last, because the comparisons above need the old address to recognise the pointers to
    // replace.
    m_globalsData = data;
}

void Vm::traceInstruction(const Function& fn, const Instr* pc, const Value* base)
{
    const auto& code = codeOf(fn);
    // The pointer difference is the instruction's index, which holds only because codeOf gives the
    // same list that execute is running.
    auto index = static_cast<std::size_t>(pc - code.data());
    std::ostream& out = *m_options->trace;
    char line[160];
    // Long routine names are cut to the buffer size by snprintf rather than written past it.
    std::snprintf(line, sizeof line, "%-12s %04zu %-15s a=%u b=%u c=%u d=%u", fn.name.empty() ? "(main)" : fn.name.c_str(),
                  index, opName(pc->op), pc->a, pc->b, pc->c, static_cast<unsigned>(pc->d));
    out << line;
    // Only for opcodes listed here is b shown as a register. Elsewhere it can be a jump target, a
    // constant or a function number, and reading base[b] could go outside the frame.
    bool bIsRegister = pc->op == Op::Move || pc->op == Op::MoveRange || pc->op == Op::Convert || isOperatorOp(pc->op)
                       || pc->op == Op::Index;
    if (bIsRegister)
        out << "  ; R[b]=" << shownValue(base[pc->b]);
    out << "\n";
}

// Runs one routine by its number, 0 being the main routine. Script errors, fatal errors and stops
// come back in the RunResult; the routine's value goes to *result when that pointer is given and
// the routine is a function.
RunResult Vm::run(std::uint32_t function, const VmOptions& options, Value* result)
{
    // Only the address is kept, so the options must live until the run ends.
    m_options = &options;
    m_generation = m_instance.programGeneration();
    m_running = true;
    // Clears m_running on each way out, including an exception that the handlers below do not
    // name.
    struct RunningFlag {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag { m_running };
    m_hooked = static_cast<bool>(options.lineHook);
    // Room for the deepest permitted chain of calls plus one, with a depth limit below 1 taken as
    // 1 for this purpose.
    m_records.reset(static_cast<std::size_t>(std::max(options.limits.maxCallDepth, 1)) + 1);
    m_handlers.clear();
    m_saveStack.resize(256);
    m_saveTop = 0;
    m_ticks = kTickBatch;
    // A budget smaller than a batch shortens the first countdown. With a budget of 100, the
    // checkpoint comes after 100 steps, adds 1024 to the count and ends the run.
    if (options.limits.stepBudget != 0 && options.limits.stepBudget < static_cast<std::uint64_t>(kTickBatch))
        m_ticks = static_cast<std::int64_t>(options.limits.stepBudget);
    m_steps = 0;
    m_clockStarted = false;
    m_globalsData = m_instance.globalStorage().data();
    RunResult out;
    // Turns the place noted by execute into line and column. With no noted function, or an index
    // past the position table, the result keeps its default position.
    auto position = [&](RunResult& r) {
        if (m_errorFunction) {
            const auto& positions = positionsOf(*m_errorFunction);
            if (m_errorPc < positions.size()) {
                r.line = positions[m_errorPc].line;
                r.column = positions[m_errorPc].column;
            }
        }
    };
    // Ends the calls still open, innermost first, so that saved frames are restored and
    // activeDepth returns to its earlier value. Otherwise a later run would take these routines
    // for active and save their frames needlessly.
    auto unwindAll = [&] {
        while (!m_records.empty())
            popRecord();
        m_handlers.clear();
    };
    try {
        if (options.trace)
            execute<true>(function, result);
        else
            execute<false>(function, result);
    } catch (const FatalError& e) {
        out.status = RunStatus::RuntimeError;
        out.message = e.message;
        out.interrupted = e.interrupted;
        position(out);
        // Taken by captureStack before the unwinding, which removes the records the stack is built
        // from.
        out.callStack = m_lastStack;
        unwindAll();
    } catch (const StopRequest&) {
        // A stop requested by the host is not an error, so there is no message, position or stack.
        out.status = RunStatus::Stopped;
        unwindAll();
    } catch (const ScriptError& e) {
        out.status = RunStatus::RuntimeError;
        out.message = e.what();
        position(out);
        out.callStack = m_lastStack;
        unwindAll();
    }
    // The entry routine has no call record, so unwindAll does not lower its count. After an error
    // its Return was not reached either, and the count is reset here.
    if (function != 0)
        m_program.functions[function]->activeDepth = 0;
    return out;
}

// Both operands Integer: the 64-bit fast path.
#define KN_BOTH_INT(x, y) ((x).isInteger() && (y).isInteger())
// Both operands Integer or Real (not both Integer): the double fast path.
#define KN_BOTH_NUMBER(x, y) ((x).isNumber() && (y).isNumber())
// Evaluates its argument more than once, so pass plain variables. Whole numbers beyond 2^53 may be
// rounded in the conversion to double.
#define KN_AS_REAL(v) ((v).kind() == ValueKind::Real ? (v).rawReal() : static_cast<double>((v).rawInteger()))

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define KN_THREADED 1
#endif

// The interpreter loop. fn, code, pc and base describe the running routine and change together on
// call, return and unwinding; G is a copy of m_globalsData. Tracing is a template parameter, so
// the untraced loop carries no test for it.
template <bool Traced>
void Vm::execute(std::uint32_t function, Value* result)
{
    Function* fn = m_program.functions[function].get();
    const Instr* code = codeOf(*fn).data();
    const Instr* pc = code;
    Value* base = function == 0 ? m_globalsData : fn->frame.data();
    Value* G = m_globalsData;
    Function* top = fn;
    // Marks the entry routine as active, so that a recursive call to it saves its frame. Return or
    // run() takes the mark off again.
    if (function != 0)
        ++fn->activeDepth;
    // Shared scratch space for the general index path, refilled by readIndices before each use.
    std::int64_t index[64];

    // The dispatch is laid out by hand: one case per opcode, the threaded and switch forms side by side.
    // clang-format off
#if KN_THREADED
#define KN_LABEL_ADDRESS(name, effect) &&L_##name,
    // The table is indexed by opcode number, so its order must be that of Op; both rest on the
    // opcode list, with Count closing it.
    static void* const kLabels[] = { KESTRELON_OPCODES(KN_LABEL_ADDRESS) &&L_Count };
#undef KN_LABEL_ADDRESS
// Each handler carries a label and a case: the first instruction after entering the loop is
// reached through the switch, the following ones through the label table.
#define VM_CASE(name) L_##name : case Op::name
#define VM_NEXT()                                                                                  \
    do {                                                                                           \
        instr = pc++;                                                                              \
        if constexpr (Traced)                                                                      \
            traceInstruction(*fn, instr, base);                                                    \
        R = base;                                                                                  \
        goto* kLabels[static_cast<std::size_t>(instr->op)];                                        \
    } while (0)
#else
#define VM_CASE(name) case Op::name
// Restarts the inner instruction loop, so a handler must not use it inside a loop of its own.
#define VM_NEXT() continue
#endif

    // The outer loop exists for handled errors: the catch clause below sets pc to the handler's
    // code, and the next round enters the try block again.
    for (;;) {
        try {
            for (;;) {
                const Instr* instr = pc++;
                if constexpr (Traced)
                    traceInstruction(*fn, instr, base);
                Value* R = base;
                switch (instr->op) {
                VM_CASE(Move) : R[instr->a] = R[instr->b];
                VM_NEXT();
                VM_CASE(MoveRange) :
                {
                    Value* to = R + instr->a;
                    const Value* from = R + instr->b;
                    // Copies upward one register at a time. If the ranges overlap, the target must
                    // start below the source, or values would be overwritten before they are read.
                    for (std::uint32_t i = 0; i < instr->c; ++i)
                        to[i] = from[i];
                }
                VM_NEXT();
                VM_CASE(GetGlobal) : R[instr->a] = G[instr->b];
                VM_NEXT();
                VM_CASE(SetGlobal) : G[instr->a] = R[instr->b];
                VM_NEXT();
                // Frames are static, so a variable of another routine is found by function number
                // and register alone. In a recursive routine this is the variable of the innermost
                // activation.
                VM_CASE(GetOuter) : R[instr->a] = m_program.functions[instr->c]->frame[instr->b];
                VM_NEXT();
                VM_CASE(SetOuter) : m_program.functions[instr->c]->frame[instr->a] = R[instr->b];
                VM_NEXT();
                VM_CASE(Convert) :
                {
                    auto type = static_cast<TypeKind>(instr->c);
                    const Value& v = R[instr->b];
                    // A value that already has the wanted kind is just copied, and an Integer is
                    // widened to Real in place. Other cases, such as Int64 to Integer, go through
                    // convertToType.
                    if ((type == TypeKind::Integer && v.kind() == ValueKind::Integer)
                        || (type == TypeKind::Real && v.isReal()) || (type == TypeKind::String && v.isString()))
                        R[instr->a] = v;
                    else if (type == TypeKind::Real && v.kind() == ValueKind::Integer)
                        ValueAccess::setReal(R[instr->a], static_cast<double>(v.rawInteger()));
                    else
                        R[instr->a] = convertToType(v, type);
                }
                VM_NEXT();
                // The operand is stored unsigned; the cast brings back the sign, so 4294967295
                // loads as -1.
                VM_CASE(SetInt) : ValueAccess::setInteger(R[instr->a], static_cast<std::int32_t>(instr->b));
                VM_NEXT();
                VM_CASE(Add) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    std::int64_t n = 0;
                    if (KN_BOTH_INT(x, y)) {
                        // Adds in 64 bits and lets setInteger choose the kind: 2147483647 + 1
                        // gives 2147483648 as an Int64. Only a sum outside 64 bits is left to the
                        // general operator.
                        if (!__builtin_add_overflow(x.rawInteger(), y.rawInteger(), &n))
                            ValueAccess::setInteger(R[instr->a], n);
                        else
                            R[instr->a] = binaryOperation(Op::Add, x, y);
                    } else if (KN_BOTH_NUMBER(x, y)) {
                        // Reached when at least one side is Real: 1 + 0.5 gives 1.5. The sum is
                        // computed before the target is written, so the target may be one of the
                        // operands.
                        ValueAccess::setReal(R[instr->a], KN_AS_REAL(x) + KN_AS_REAL(y));
                    } else if (x.isString() && y.isString() && instr->a == instr->b && &x != &y
                               && ValueAccess::stringRefs(x) == 1) {
                        // s := s + t appends in place when s's text is not shared.
                        x.appendChars(y.chars());
                    } else {
                        R[instr->a] = binaryOperation(Op::Add, x, y);
                    }
                }
                VM_NEXT();
                VM_CASE(Sub) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    std::int64_t n = 0;
                    if (KN_BOTH_INT(x, y)) {
                        if (!__builtin_sub_overflow(x.rawInteger(), y.rawInteger(), &n))
                            ValueAccess::setInteger(R[instr->a], n);
                        else
                            R[instr->a] = binaryOperation(Op::Sub, x, y);
                    } else if (KN_BOTH_NUMBER(x, y)) {
                        ValueAccess::setReal(R[instr->a], KN_AS_REAL(x) - KN_AS_REAL(y));
                    } else {
                        R[instr->a] = binaryOperation(Op::Sub, x, y);
                    }
                }
                VM_NEXT();
                VM_CASE(Mul) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    std::int64_t n = 0;
                    if (KN_BOTH_INT(x, y)) {
                        // The product can leave 64 bits with modest factors: 3037000500 times
                        // itself is already too large and goes to the general operator.
                        if (!__builtin_mul_overflow(x.rawInteger(), y.rawInteger(), &n))
                            ValueAccess::setInteger(R[instr->a], n);
                        else
                            R[instr->a] = binaryOperation(Op::Mul, x, y);
                    } else if (KN_BOTH_NUMBER(x, y)) {
                        ValueAccess::setReal(R[instr->a], KN_AS_REAL(x) * KN_AS_REAL(y));
                    } else {
                        R[instr->a] = binaryOperation(Op::Mul, x, y);
                    }
                }
                VM_NEXT();
                VM_CASE(Div) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    // Two whole numbers also give a Real here: 7 / 2 is 3.5. A zero divisor is
                    // left to binaryOperation.
                    if (KN_BOTH_NUMBER(x, y) && KN_AS_REAL(y) != 0.0)
                        ValueAccess::setReal(R[instr->a], KN_AS_REAL(x) / KN_AS_REAL(y));
                    else
                        R[instr->a] = binaryOperation(Op::Div, x, y);
                }
                VM_NEXT();
                VM_CASE(IntDiv) :
                VM_CASE(Mod) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    // Only positive divisors are divided here. This keeps out zero and the
                    // smallest Int64 divided by -1, both undefined in C++. The quotient is cut
                    // toward zero: -7 div 2 gives -3, and -7 mod 2 gives -1.
                    if (KN_BOTH_INT(x, y) && y.rawInteger() > 0) {
                        std::int64_t q = instr->op == Op::Mod ? x.rawInteger() % y.rawInteger()
                                                              : x.rawInteger() / y.rawInteger();
                        ValueAccess::setInteger(R[instr->a], q);
                    } else {
                        R[instr->a] = binaryOperation(instr->op, x, y);
                    }
                }
                VM_NEXT();
                VM_CASE(And) :
                VM_CASE(Or) :
                VM_CASE(Xor) :
                VM_CASE(Shl) :
                VM_CASE(Shr) :
                VM_CASE(Concat) : R[instr->a] = binaryOperation(instr->op, R[instr->b], R[instr->c]);
                VM_NEXT();
                VM_CASE(Eq) :
                VM_CASE(Ne) :
                VM_CASE(Lt) :
                VM_CASE(Le) :
                VM_CASE(Gt) :
                VM_CASE(Ge) :
                {
                    Value& x = R[instr->b];
                    Value& y = R[instr->c];
                    bool r = false;
                    if (KN_BOTH_INT(x, y)) {
                        // Whole numbers are compared as such, not as doubles, so large
                        // neighbouring Int64 values stay distinct.
                        std::int64_t p = x.rawInteger();
                        std::int64_t q = y.rawInteger();
                        switch (instr->op) {
                        case Op::Eq: r = p == q; break;
                        case Op::Ne: r = p != q; break;
                        case Op::Lt: r = p < q; break;
                        case Op::Le: r = p <= q; break;
                        case Op::Gt: r = p > q; break;
                        default: r = p >= q; break;
                        }
                    } else if (KN_BOTH_NUMBER(x, y) && !std::isnan(KN_AS_REAL(x)) && !std::isnan(KN_AS_REAL(y))) {
                        // NaN has been kept out, so the plain C++ comparisons apply; a NaN operand
                        // goes to binaryOperation like strings, Null and the other kinds.
                        double p = KN_AS_REAL(x);
                        double q = KN_AS_REAL(y);
                        switch (instr->op) {
                        case Op::Eq: r = p == q; break;
                        case Op::Ne: r = p != q; break;
                        case Op::Lt: r = p < q; break;
                        case Op::Le: r = p <= q; break;
                        case Op::Gt: r = p > q; break;
                        default: r = p >= q; break;
                        }
                    } else {
                        R[instr->a] = binaryOperation(instr->op, x, y);
                        // The operator has already stored its result, so the setBoolean below must
                        // be skipped.
                        VM_NEXT();
                    }
                    ValueAccess::setBoolean(R[instr->a], r);
                }
                VM_NEXT();
                VM_CASE(InArray) : R[instr->a] = Value(inArray(R[instr->b], R[instr->c]));
                VM_NEXT();
                VM_CASE(Neg) : R[instr->a] = negateValue(R[instr->b]);
                VM_NEXT();
                VM_CASE(Not) : R[instr->a] = notValue(R[instr->b]);
                VM_NEXT();
                // Jump targets are instruction indices counted from the start of the routine, not
                // distances. A plain Jump counts no step.
                VM_CASE(Jump) : pc = code + instr->b;
                VM_NEXT();
                // A jump that counts as a step, so a loop closed by it keeps reaching the
                // checkpoint.
                VM_CASE(Loop) :
                if (--m_ticks <= 0)
                    checkpoint();
                pc = code + instr->b;
                VM_NEXT();
                VM_CASE(JumpIfFalse) :
                {
                    const Value& v = R[instr->a];
                    // A Boolean is tested directly; other kinds are judged by conditionValue.
                    if (!(v.isBoolean() ? v.rawBoolean() : conditionValue(v)))
                        pc = code + instr->b;
                }
                VM_NEXT();
                VM_CASE(JumpIfTrue) :
                {
                    const Value& v = R[instr->a];
                    if (v.isBoolean() ? v.rawBoolean() : conditionValue(v))
                        pc = code + instr->b;
                }
                VM_NEXT();
                // Jumps only on a Boolean False. Any other kind, the number 0 included, falls
                // through to the next instruction, as does True.
                VM_CASE(JumpIfFalseBool) :
                if (R[instr->a].isBoolean() && !R[instr->a].rawBoolean())
                    pc = code + instr->b;
                VM_NEXT();
                // The mirror case: only a Boolean True jumps, and other kinds fall through.
                VM_CASE(JumpIfTrueBool) :
                if (R[instr->a].isBoolean() && R[instr->a].rawBoolean())
                    pc = code + instr->b;
                VM_NEXT();
                VM_CASE(CompareJump) :
                {
                    Value& x = R[instr->a];
                    Value& y = R[instr->c];
                    // A comparison and a conditional jump in one instruction: the low bits of d
                    // name the comparison, and another bit says which outcome jumps.
                    auto comparison = static_cast<Op>(instr->d & kComparisonMask);
                    bool r = false;
                    if (KN_BOTH_INT(x, y) || (KN_BOTH_NUMBER(x, y) && !std::isnan(KN_AS_REAL(x)) && !std::isnan(KN_AS_REAL(y)))) {
                        bool ints = KN_BOTH_INT(x, y);
                        std::int64_t p = ints ? x.rawInteger() : 0;
                        std::int64_t q = ints ? y.rawInteger() : 0;
                        double dp = ints ? 0.0 : KN_AS_REAL(x);
                        double dq = ints ? 0.0 : KN_AS_REAL(y);
                        switch (comparison) {
                        case Op::Eq: r = ints ? p == q : dp == dq; break;
                        case Op::Ne: r = ints ? p != q : dp != dq; break;
                        case Op::Lt: r = ints ? p < q : dp < dq; break;
                        case Op::Le: r = ints ? p <= q : dp <= dq; break;
                        case Op::Gt: r = ints ? p > q : dp > dq; break;
                        default: r = ints ? p >= q : dp >= dq; break;
                        }
                    } else {
                        r = conditionValue(binaryOperation(comparison, x, y));
                    }
                    // Jumps when the outcome is the wanted one. With the flag clear, a false i < n
                    // jumps and a true one goes on to the next instruction.
                    if (r == ((instr->d & kJumpWhenTrue) != 0))
                        pc = code + instr->b;
                }
                VM_NEXT();
                VM_CASE(ForPrep) :
                VM_CASE(ForPrepDown) :
                {
                    Value& counter = R[instr->a];
                    Value& limit = R[instr->a + 1];
                    // R[a] holds the counter and R[a+1] the limit. Both must fit in 32 bits;
                    // toInt32 raises the script error otherwise.
                    std::int32_t from = counter.kind() == ValueKind::Integer ? static_cast<std::int32_t>(counter.rawInteger())
                                                                            : counter.toInt32();
                    std::int32_t to = limit.kind() == ValueKind::Integer ? static_cast<std::int32_t>(limit.rawInteger())
                                                                        : limit.toInt32();
                    // Both are written back as Integer, which lets ForLoop and ForLoopDown read
                    // the raw payloads without testing the kind.
                    ValueAccess::setInteger(counter, from);
                    ValueAccess::setInteger(limit, to);
                    bool run = instr->op == Op::ForPrep ? from <= to : from >= to;
                    // An empty range such as 5 to 1 skips the body and leaves the loop variable
                    // R[c] untouched.
                    if (!run)
                        pc = code + instr->b;
                    else
                        ValueAccess::setInteger(R[instr->c], from);
                }
                VM_NEXT();
                VM_CASE(ForLoop) :
                {
                    Value& counter = R[instr->a];
                    // The sum is 64-bit, so a loop up to 2147483647 ends normally: the next value,
                    // 2147483648, is simply above the limit.
                    std::int64_t n = counter.rawInteger() + 1;
                    if (n <= R[instr->a + 1].rawInteger()) {
                        // n is within the 32-bit limit, so the counter's Integer kind still fits
                        // and only the payload changes.
                        ValueAccess::setRawInteger(counter, n);
                        // The loop variable is a copy of the counter and is set only when another
                        // round follows: after 1 to 3 it still holds 3.
                        ValueAccess::setInteger(R[instr->c], n);
                        pc = code + instr->b;
                        if (--m_ticks <= 0)
                            checkpoint();
                    }
                }
                VM_NEXT();
                VM_CASE(ForLoopDown) :
                {
                    Value& counter = R[instr->a];
                    std::int64_t n = counter.rawInteger() - 1;
                    if (n >= R[instr->a + 1].rawInteger()) {
                        ValueAccess::setRawInteger(counter, n);
                        ValueAccess::setInteger(R[instr->c], n);
                        pc = code + instr->b;
                        if (--m_ticks <= 0)
                            checkpoint();
                    }
                }
                VM_NEXT();
                VM_CASE(StepPrep) :
                VM_CASE(StepLoop) :
                {
                    Value& counter = R[instr->a];
                    if (instr->op == Op::StepLoop) {
                        // Uses the general operators so that Real steps work too. R[a] is the
                        // counter, R[a+1] the limit and R[a+2] the step. From 1 to 2 by 0.5 the
                        // body sees 1, 1.5 and 2; at 2.5 the loop ends.
                        counter = binaryOperation(Op::Add, counter, R[instr->a + 2]);
                        if (--m_ticks <= 0)
                            checkpoint();
                    }
                    // The direction is worked out on each round from the sign of the step. A step
                    // of 0 counts as upward.
                    bool down = conditionValue(binaryOperation(Op::Lt, R[instr->a + 2], Value(0)));
                    bool inside = conditionValue(binaryOperation(down ? Op::Ge : Op::Le, counter, R[instr->a + 1]));
                    // The target b has opposite meanings: StepPrep jumps past the loop when the
                    // start is outside the range, while StepLoop jumps back to the body when the
                    // counter is still inside.
                    if (instr->op == Op::StepPrep) {
                        if (!inside)
                            pc = code + instr->b;
                        else
                            R[instr->c] = counter;
                    } else if (inside) {
                        R[instr->c] = counter;
                        pc = code + instr->b;
                    }
                }
                VM_NEXT();
                VM_CASE(Index) :
                {
                    const Value& b = R[instr->b];
                    std::uint16_t count = instr->d;
                    if (count == 1 && b.isArray() && R[instr->c].isInteger()) {
                        const ArrayData* data = b.arrayData();
                        if (data->dimensions.size() == 1) {
                            // Position in storage: with bounds 5 to 9, index 7 gives 2. An index
                            // outside the bounds is not reported here but falls to readIndex,
                            // which raises the error.
                            std::int64_t i = R[instr->c].rawInteger() - data->dimensions[0].low;
                            if (i >= 0 && i < static_cast<std::int64_t>(data->items.size())) {
                                R[instr->a] = data->items[static_cast<std::size_t>(i)];
                                VM_NEXT();
                            }
                        }
                    }
                    readIndices(R, instr->c, count, index);
                    R[instr->a] = readIndex(b, index, count);
                }
                VM_NEXT();
                VM_CASE(SetIndex) :
                VM_CASE(SetIndexGlobal) :
                {
                    // The global form writes straight into the global storage, so the array needs
                    // no second reference in a register, which would force a copy.
                    Value& target = instr->op == Op::SetIndex ? R[instr->a] : G[instr->a];
                    if (instr->d == 1 && target.isArray() && R[instr->b].isInteger()) {
                        ArrayData* data = target.arrayData();
                        // Writing in place is right only for the sole owner. With more than one
                        // reference, writeIndex makes a private copy first, so the other holders
                        // keep their elements.
                        if (data->dimensions.size() == 1 && data->refs.load(std::memory_order_relaxed) == 1) {
                            std::int64_t i = R[instr->b].rawInteger() - data->dimensions[0].low;
                            if (i >= 0 && i < static_cast<std::int64_t>(data->items.size())) {
                                data->items[static_cast<std::size_t>(i)] = R[instr->c];
                                VM_NEXT();
                            }
                        }
                    }
                    readIndices(R, instr->b, instr->d, index);
                    writeIndex(target, index, instr->d, R[instr->c]);
                }
                VM_NEXT();
                VM_CASE(Call) :
                {
                    if (--m_ticks <= 0)
                        checkpoint();
                    // The record count is the current nesting depth. This is a ScriptError, so a
                    // try block in the script can handle it.
                    if (m_records.size() >= static_cast<std::size_t>(m_options->limits.maxCallDepth))
                        throw ScriptError("Stack overflow: more than " + std::to_string(m_options->limits.maxCallDepth)
                                          + " nested calls");
                    Function* callee = m_program.functions[instr->b].get();
                    // A frame holds one activation at a time. If the callee is already running
                    // somewhere up the chain, its registers must be set aside before the new
                    // arguments overwrite them.
                    bool saved = callee->activeDepth > 0;
                    std::size_t saveAt = m_saveTop;
                    std::size_t n = 0;
                    if (saved) {
                        // Constants never change: only the registers below them are saved. A call
                        // of the running routine itself needs only the registers below its
                        // arguments: everything live across the call lies there.
                        n = callee == fn ? std::min<std::size_t>(instr->a, callee->saveSize) : callee->saveSize;
                        if (saveAt + n > m_saveStack.size()) {
                            // Checked before growing. The buffer then at least doubles, so deep
                            // recursion does not resize it on each call.
                            if (saveAt + n > kMaxSaveStack)
                                throw ScriptError("Stack overflow: recursion too deep");
                            m_saveStack.resize(std::max<std::size_t>(saveAt + n, m_saveStack.size() * 2));
                        }
                        // A byte copy plus one reference per shared value.
                        const Value* frame = callee->frame.data();
                        copyValueBytes(m_saveStack.data() + saveAt, frame, n);
                        for (std::size_t i = 0; i < n; ++i) {
                            // The saved bytes count as holders of their own. Without this
                            // reference, the callee could free a string by assigning to its
                            // register and the restored frame would point to freed memory.
                            if (frame[i].isHeap())
                                ValueAccess::retain(frame[i]);
                        }
                        m_saveTop = saveAt + n;
                    }
                    Value* calleeBase = callee->frame.data();
                    // The arguments become the callee's first registers. When a routine calls
                    // itself, source and target are the same frame; copying upward is right
                    // because target i is not above source a + i.
                    for (std::uint32_t i = 0; i < instr->c; ++i)
                        calleeBase[i] = R[instr->a + i];
                    // Clears what an earlier call left in the result register, so a function that
                    // assigns no result returns Empty.
                    if (callee->isFunction)
                        calleeBase[callee->resultRegister] = Value();
                    ++callee->activeDepth;
                    // pc already points past the Call, so the record holds the instruction at
                    // which the caller resumes.
                    m_records.push_back({ fn, code, pc, base, instr->a, callee, saved, saveAt, n });
                    fn = callee;
                    code = codeOf(*fn).data();
                    pc = code;
                    base = calleeBase;
                }
                VM_NEXT();
                VM_CASE(CallHost) :
                {
                    if (--m_ticks <= 0)
                        checkpoint();
                    const FunctionInfo& f = *m_program.hostFunctions[instr->b];
                    Value* args = R + instr->a;
                    std::uint32_t count = instr->c;
                    // Arguments the compiler knows to hold their declared type need no test.
                    const std::uint32_t settled = instr->d;
                    // One bit for each of the first 16 arguments: with 3 arguments the mask is 7.
                    // If settled is 5, only the second argument is looked at below.
                    const std::uint32_t every = count >= 16 ? 0xFFFFU : (1U << count) - 1U;
                    // Bits exist for 16 arguments only, so a longer list is walked even when all
                    // 16 bits are set. Arguments beyond the declared parameters are passed as they
                    // are.
                    if ((settled & every) != every || count > 16) {
                        const std::size_t declared = f.params.size();
                        for (std::uint32_t i = 0; i < count && i < declared; ++i) {
                            if (i < 16 && ((settled >> i) & 1U) != 0)
                                continue;
                            // Var arguments are passed on without conversion.
                            if (f.params[i].mode != ParameterMode::Var)
                                convertHostArgument(f.params[i].type, args[i]);
                        }
                    }
                    CallContext context(f, std::span<Value>(args, count), &m_instance);
                    // A plain handler has precedence over a direct one with its context; with
                    // neither, the call yields Empty.
                    Value r = f.handler ? f.handler(context) : f.direct ? f.direct(f.directContext, context) : Value();
                    // The host function may have changed the program, after which code and pc no
                    // longer belong to it. The run must stop before they are used again.
                    if (m_instance.programGeneration() != m_generation)
                        throw FatalError { "The script was changed while it was running", false };
                    // Must come before the result is stored: if the host moved the globals, base
                    // may still point to the old storage when main is running.
                    refreshMainBase(base, fn);
                    G = m_globalsData;
                    // The result goes into the register after the last argument: with arguments at
                    // 10 and 11, into 12.
                    if (f.isFunction)
                        base[instr->a + count] = std::move(r);
                }
                VM_NEXT();
                VM_CASE(CallHostConst) :
                {
                    // Constant arguments of the parameter types, read in place by a handler
                    // that never writes them; with none (d = 0), the host's reader of the call.
                    // (Not an opcode of its own: one more opcode costs the whole loop a register.)
                    if (--m_ticks <= 0)
                        checkpoint();
                    if (instr->d == 0) {
                        // Here b is an index into the reader table, not into the host functions,
                        // and a is the target register.
                        const BoundReader& bound = m_program.readers[instr->b];
                        ValueAccess::setReal(R[instr->a], bound.reader.read(bound.reader.context, bound.reader.operand));
                    } else {
                        const FunctionInfo& f = *m_program.hostFunctions[instr->b];
                        CallContext context(f, std::span<Value>(R + instr->a, instr->d), &m_instance);
                        Value r = f.handler ? f.handler(context) : f.direct ? f.direct(f.directContext, context) : Value();
                        if (m_instance.programGeneration() != m_generation)
                            throw FatalError { "The script was changed while it was running", false };
                        refreshMainBase(base, fn);
                        G = m_globalsData;
                        // In this form a is the first argument, d their number and c the register
                        // for the result.
                        if (f.isFunction)
                            base[instr->c] = std::move(r);
                    }
                }
                VM_NEXT();
                VM_CASE(Return) :
                {
                    // No record means that the routine run() was started with is returning, so the
                    // whole run ends here.
                    if (m_records.empty()) {
                        if (result && fn->isFunction)
                            *result = base[fn->resultRegister];
                        if (function != 0)
                            --top->activeDepth;
                        return;
                    }
                    CallRecord& r = m_records.back();
                    // Take the results out before the frame is restored: in a recursive call the
                    // caller's registers are this same static frame.
                    Value returned = fn->isFunction ? std::move(base[fn->resultRegister]) : Value();
                    // m_outValues serves as a stack: this call uses the part from outAt on and
                    // cuts it back when done.
                    std::size_t outAt = m_outValues.size();
                    if (fn->hasVarParams) {
                        for (std::uint32_t i = 0; i < fn->paramCount; ++i) {
                            if (fn->varParams[i])
                                m_outValues.push_back(std::move(base[i]));
                        }
                    }
                    // The record's fields are copied out now because popRecord removes the record.
                    std::uint32_t argBase = r.argBase;
                    // Drops try blocks opened in the returning routine but not closed, as when it
                    // is left from inside one. Returning at depth 2 removes handlers with depth 2
                    // or more; the caller's lie lower and stay.
                    while (!m_handlers.empty() && m_handlers.back().depth >= m_records.size())
                        m_handlers.pop_back();
                    Function* caller = r.caller;
                    const Instr* callerCode = r.code;
                    const Instr* resume = r.pc;
                    Value* callerBase = r.base;
                    Function* callee = fn;
                    popRecord();
                    // Results are written only after popRecord, which would otherwise overwrite
                    // them with the restored registers in a recursive call.
                    Value* args = callerBase + argBase;
                    if (outAt != m_outValues.size()) {
                        std::size_t k = outAt;
                        for (std::uint32_t i = 0; i < callee->paramCount; ++i) {
                            // Var parameters go back to the argument registers they came from, in
                            // the order they were set aside above.
                            if (callee->varParams[i])
                                args[i] = std::move(m_outValues[k++]);
                        }
                        m_outValues.resize(outAt);
                    }
                    if (callee->isFunction)
                        args[callee->paramCount] = std::move(returned);
                    fn = caller;
                    code = callerCode;
                    pc = resume;
                    base = callerBase;
                }
                VM_NEXT();
                VM_CASE(Line) :
                {
                    if (m_options->lineHook) {
                        LineEvent event { "", static_cast<int>(instr->a), static_cast<int>(instr->b) };
                        MemoryBudget::Scope hostSide(nullptr); // the host's values are not the script's
                        if (m_options->lineHook(event) == HookAction::Stop)
                            throw StopRequest {};
                        // The hook is host code like a host function: it may change the program,
                        // which ends the run, or move the globals, which calls for the refresh
                        // below.
                        if (m_instance.programGeneration() != m_generation)
                            throw FatalError { "The script was changed while it was running", false };
                        refreshMainBase(base, fn);
                        G = m_globalsData;
                    }
                    // Checked at each Line instruction, so code that has them reacts to an
                    // interruption without waiting for the next checkpoint.
                    if (m_instance.interruptFlag().load(std::memory_order_relaxed))
                        throw FatalError { std::string(kInterruptedMessage), true };
                }
                VM_NEXT();
                VM_CASE(Try) :
                m_handlers.push_back({ m_records.size(), instr->b, instr->a,
                                       instr->d == static_cast<std::uint16_t>(HandlerKind::Finally) });
                VM_NEXT();
                // The protected block ended without an error, so its handler must not catch errors
                // raised later.
                VM_CASE(EndTry) :
                if (!m_handlers.empty())
                    m_handlers.pop_back();
                VM_NEXT();
                VM_CASE(EndFinally) :
                {
                    // The completion register tells why the finally block was entered. A value
                    // that is not an integer counts as 0.
                    std::int64_t completion = R[instr->a].isInteger() ? R[instr->a].rawInteger() : 0;
                    // The block was entered because of an error, whose message the catch clause
                    // below left in the next register. Throwing it again passes it to the next
                    // outer handler.
                    if (completion == static_cast<std::int64_t>(Completion::Error))
                        throw ScriptError(R[instr->a + 1].displayText());
                    // The resume point is a distance from this instruction, unlike the jump
                    // targets, which count from the start of the code.
                    pc = instr + endFinallyResume(completion);
                }
                VM_NEXT();
                VM_CASE(Count) : VM_NEXT();
                }
            }
        } catch (const ScriptError& error) {
            // Where it happened, and the call stack for the report.
            m_errorFunction = fn;
            // The fetch has already moved pc on by one, so the failing instruction is the one
            // before.
            m_errorPc = static_cast<std::size_t>(pc - code) - 1;
            // Must come before any unwinding, which removes the records. If no handler is active,
            // this is the stack the report shows.
            captureStack(fn, m_errorPc);
            if (m_handlers.empty())
                throw;
            Handler h = m_handlers.back();
            // Removed before its code runs, so an error raised inside an except or finally block
            // goes to the next outer handler instead of back to the same one.
            m_handlers.pop_back();
            // Ends the calls made since the Try: set at depth 1 with the error at depth 3, two
            // records go. fn, code and base then belong to the routine that contains the handler.
            while (m_records.size() > h.depth) {
                CallRecord& r = m_records.back();
                Function* caller = r.caller;
                const Instr* callerCode = r.code;
                Value* callerBase = r.base;
                popRecord();
                fn = caller;
                code = callerCode;
                base = callerBase;
            }
            std::string message = error.what();
            if (h.finally) {
                // Leaves a note for EndFinally: the reason for entry here and the message in the
                // next register, so the error goes on once the block is done.
                ValueAccess::setInteger(base[h.completion], static_cast<std::int64_t>(Completion::Error));
                base[h.completion + 1] = Value(std::string_view(message));
            } else {
                // Except code finds the error in two global slots. The class name is the same for
                // each ScriptError; only the message differs.
                G[m_program.exceptionClassSlot] = Value("Exception");
                G[m_program.exceptionMessageSlot] = Value(std::string_view(message));
            }
            // The target is an index into the handler's own routine, so code must already have
            // been restored by the loop above.
            pc = code + h.target;
        } catch (const std::bad_alloc&) {
            m_errorFunction = fn;
            m_errorPc = static_cast<std::size_t>(pc - code) - 1;
            captureStack(fn, m_errorPc);
            // An exception thrown inside a catch clause is not seen by the clauses beside it. It
            // leaves execute for run(), so script handlers do not run after a failed allocation.
            throw ScriptError("Out of memory");
        } catch (const FatalError&) {
            m_errorFunction = fn;
            m_errorPc = static_cast<std::size_t>(pc - code) - 1;
            captureStack(fn, m_errorPc);
            throw;
        } catch (const StopRequest&) {
            // Passed on without noting position or stack, since a stop reports neither.
            throw;
        } catch (const std::exception& e) {
            m_errorFunction = fn;
            m_errorPc = static_cast<std::size_t>(pc - code) - 1;
            captureStack(fn, m_errorPc);
            // An unexpected library exception ends the run with its text as the message; like the
            // memory case, it goes to run() and not to the script's handlers.
            throw ScriptError(e.what());
        }
    }
}

#undef VM_CASE
#undef VM_NEXT
// clang-format on
#if KN_THREADED
#pragma GCC diagnostic pop
#endif

// Fills m_lastStack with the innermost routine first and the outermost last, each with the line
// and column it had reached.
void Vm::captureStack(Function* current, std::size_t pcIndex)
{
    m_lastStack.clear();
    auto add = [&](const Function& f, std::size_t at) {
        StackFrameInfo info;
        info.routine = f.name;
        const auto& positions = positionsOf(f);
        // An index outside the position table leaves the default line and column instead of
        // reading past its end.
        if (at < positions.size()) {
            info.line = positions[at].line;
            info.column = positions[at].column;
        }
        m_lastStack.push_back(std::move(info));
    };
    add(*current, pcIndex);
    for (std::size_t i = m_records.size(); i-- > 0;) {
        const CallRecord& r = m_records[i];
        // The record holds the resume point; one back is the Call itself, which is the line to
        // show for a caller.
        add(*r.caller, static_cast<std::size_t>(r.pc - r.code) - 1);
    }
}

template void Vm::execute<true>(std::uint32_t, Value*);
template void Vm::execute<false>(std::uint32_t, Value*);

const char* opName(Op op)
{
    // Built from the opcode list, so the opcode number is the index, and a reordered list needs no
    // change here.
    static const char* const kNames[] = {
#define KESTRELON_OPCODE_NAME(name, effect) #name,
        KESTRELON_OPCODES(KESTRELON_OPCODE_NAME)
#undef KESTRELON_OPCODE_NAME
    };
    auto i = static_cast<std::size_t>(op);
    // Count and invalid numbers have no entry and give "?", which lets a listing go on over
    // unknown opcodes.
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

const char* opEffect(Op op)
{
    // The second column of the opcode list, indexed in the same way as the names.
    static const char* const kEffects[] = {
#define KESTRELON_OPCODE_EFFECT(name, effect) effect,
        KESTRELON_OPCODES(KESTRELON_OPCODE_EFFECT)
#undef KESTRELON_OPCODE_EFFECT
    };
    auto i = static_cast<std::size_t>(op);
    return i < sizeof kEffects / sizeof kEffects[0] ? kEffects[i] : "?";
}

// Lists each routine with its instructions, operands and source positions, and adds the name of
// the called routine where there is one. The positions table must have an entry for each
// instruction of fn.code.
std::string disassembleProgram(const Program& program)
{
    std::ostringstream out;
    for (std::size_t f = 0; f < program.functions.size(); ++f) {
        const Function& fn = *program.functions[f];
        out << "function " << f << " " << (fn.name.empty() ? "(main)" : fn.name) << "  params=" << fn.paramCount
            << " frame=" << fn.frameSize << "\n";
        for (std::size_t i = 0; i < fn.code.size(); ++i) {
            const Instr& in = fn.code[i];
            char line[160];
            std::snprintf(line, sizeof line, "  %04zu  %-15s a=%-6u b=%-6u c=%-6u d=%-3u  ; %d:%d", i, opName(in.op),
                          in.a, in.b, in.c, static_cast<unsigned>(in.d), fn.positions[i].line, fn.positions[i].column);
            out << line;
            // With d = 0 this opcode takes b from the reader table, as in execute; looking it up
            // among the host functions would print an unrelated name.
            const bool reader = in.op == Op::CallHostConst && in.d == 0;
            // Numbers outside their table are printed without a name, so a damaged program can
            // still be listed.
            if (reader && in.b < program.readers.size())
                out << "  " << program.readers[in.b].function->name << " (reader)";
            else if ((in.op == Op::CallHost || in.op == Op::CallHostConst) && in.b < program.hostFunctions.size())
                out << "  " << program.hostFunctions[in.b]->name;
            if (in.op == Op::Call && in.b < program.functions.size())
                out << "  " << program.functions[in.b]->name;
            out << "\n";
        }
    }
    return out.str();
}

} // namespace kestrelon::engine
