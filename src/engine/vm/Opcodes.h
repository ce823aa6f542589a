#pragma once
// The instruction set, one X-macro entry per opcode with one line of effect. The enum, the
// disassembler and the VM's dispatch table are generated from this list.
//
// Operands: R[x] is register x of the running function's frame (for the main block the frame is
// the instance's global storage, so script globals and host variables are registers there);
// G[x] is global slot x (reached from routines); a, b, c are 32-bit, d is 16-bit.

#include <cstddef>
#include <cstdint>

// clang-format off
#define KESTRELON_OPCODES(X)                                                                        \
    X(Move, "R[a] = R[b]")                                                                          \
    X(MoveRange, "R[a .. a+c-1] = R[b .. b+c-1]  (the constant default arguments of a call)")       \
    X(GetGlobal, "R[a] = G[b]")                                                                     \
    X(SetGlobal, "G[a] = R[b]")                                                                     \
    X(GetOuter, "R[a] = frame(function c)[b]  (enclosing routine's variable)")                      \
    X(SetOuter, "frame(function c)[a] = R[b]")                                                      \
    X(Convert, "R[a] = R[b] converted to the script type c (typed assignment)")                     \
    X(SetInt, "R[a] = Integer b (as signed 32-bit)")                                                \
    X(Add, "R[a] = R[b] + R[c]")                                                                    \
    X(Sub, "R[a] = R[b] - R[c]")                                                                    \
    X(Mul, "R[a] = R[b] * R[c]")                                                                    \
    X(Div, "R[a] = R[b] / R[c]  (always real)")                                                     \
    X(IntDiv, "R[a] = R[b] div R[c]")                                                               \
    X(Mod, "R[a] = R[b] mod R[c]")                                                                  \
    X(And, "R[a] = R[b] and R[c]  (logical on booleans, bitwise on integers)")                      \
    X(Or, "R[a] = R[b] or R[c]")                                                                    \
    X(Xor, "R[a] = R[b] xor R[c]")                                                                  \
    X(Shl, "R[a] = R[b] shl R[c]  (32-bit)")                                                        \
    X(Shr, "R[a] = R[b] shr R[c]  (32-bit)")                                                        \
    X(Concat, "R[a] = R[b] & R[c]  (Basic: text join when R[b] is a string)")                       \
    X(Eq, "R[a] = R[b] = R[c]")                                                                     \
    X(Ne, "R[a] = R[b] <> R[c]")                                                                    \
    X(Lt, "R[a] = R[b] < R[c]")                                                                     \
    X(Le, "R[a] = R[b] <= R[c]")                                                                    \
    X(Gt, "R[a] = R[b] > R[c]")                                                                     \
    X(Ge, "R[a] = R[b] >= R[c]")                                                                    \
    X(InArray, "R[a] = R[b] equals an element of the array R[c]")                                   \
    X(Neg, "R[a] = -R[b]")                                                                          \
    X(Not, "R[a] = not R[b]")                                                                       \
    X(Jump, "pc = b")                                                                               \
    X(Loop, "pc = b  (backward jump: counts a step, checks interrupts)")                            \
    X(JumpIfFalse, "if not R[a] then pc = b  (condition rules: Null is an error)")                  \
    X(JumpIfTrue, "if R[a] then pc = b")                                                            \
    X(JumpIfFalseBool, "if R[a] is the boolean False then pc = b  (short circuit)")                 \
    X(JumpIfTrueBool, "if R[a] is the boolean True then pc = b")                                    \
    X(CompareJump, "if (R[a] <op> R[c]) = (d & kJumpWhenTrue) then pc = b; <op> = d & kComparisonMask") \
    X(ForPrep, "R[a], R[a+1] = int32 bounds; if R[a] > R[a+1] then pc = b else R[c] = R[a]")        \
    X(ForLoop, "R[a] += 1; if R[a] <= R[a+1] then R[c] = R[a], pc = b  (counts a step)")            \
    X(ForPrepDown, "as ForPrep, counting down")                                                     \
    X(ForLoopDown, "R[a] -= 1; if R[a] >= R[a+1] then R[c] = R[a], pc = b")                         \
    X(StepPrep, "Basic For: R[a] start, R[a+1] end, R[a+2] step; if out of range pc = b else R[c] = R[a]") \
    X(StepLoop, "R[a] += R[a+2]; if within R[a+1] then R[c] = R[a], pc = b")                        \
    X(Index, "R[a] = R[b][R[c] .. R[c+d-1]]  (array element or 1-based character)")                 \
    X(SetIndex, "R[a][R[b] .. R[b+d-1]] = R[c]")                                                    \
    X(SetIndexGlobal, "G[a][R[b] .. R[b+d-1]] = R[c]")                                              \
    X(Call, "call script function b with c arguments at R[a..]; result to R[a+c]")                    \
    X(CallHost, "call host function b with c arguments at R[a..]; result to R[a+c]; bit i of d: argument i has its type already") \
    X(CallHostConst, "call host function b with the d constant arguments at R[a..]; result to R[c]; d = 0: R[a] = Real from the program's reader b") \
    X(Return, "return from the running function")                                                   \
    X(Line, "line hook before the statement at line a, column b")                                   \
    X(Try, "push a handler: d = HandlerKind (except / finally), handler at pc b, completion register a") \
    X(EndTry, "pop the innermost handler")                                                          \
    X(EndFinally, "by the Completion in R[a]: Error raises R[a+1] again, else pc += endFinallyResume")
// clang-format on

namespace kestrelon::engine {

enum class Op : std::uint16_t {
#define KESTRELON_OPCODE_ENUM(name, effect) name,
    KESTRELON_OPCODES(KESTRELON_OPCODE_ENUM)
#undef KESTRELON_OPCODE_ENUM
        Count
};

const char* opName(Op op);
const char* opEffect(Op op);

// Opcode ranges the compiler's peephole and the VM test with one comparison each. Each list names
// its range in opcode order; an opcode inserted inside a range fails to compile until it is
// placed in the right list.
constexpr Op kComparisonOps[] = { Op::Eq, Op::Ne, Op::Lt, Op::Le, Op::Gt, Op::Ge };
constexpr Op kOperatorOps[]
    = { Op::Add,    Op::Sub, Op::Mul, Op::Div, Op::IntDiv, Op::Mod, Op::And, Op::Or,      Op::Xor, Op::Shl, Op::Shr,
        Op::Concat, Op::Eq,  Op::Ne,  Op::Lt,  Op::Le,     Op::Gt,  Op::Ge,  Op::InArray, Op::Neg, Op::Not };

template <std::size_t N>
constexpr bool consecutiveOps(const Op (&ops)[N])
{
    for (std::size_t i = 1; i < N; ++i) {
        if (static_cast<int>(ops[i]) != static_cast<int>(ops[i - 1]) + 1)
            return false;
    }
    return true;
}
static_assert(consecutiveOps(kComparisonOps), "the comparisons must stay one run of opcodes, Eq to Ge");
static_assert(consecutiveOps(kOperatorOps), "the operators must stay one run of opcodes, Add to Not");

// R[a] = R[b] <op> R[c] for a comparison opcode (Eq .. Ge).
constexpr bool isComparisonOp(Op op)
{
    return op >= Op::Eq && op <= Op::Ge;
}
// The operator opcodes (Add .. Not): R[a] = R[b] <op> R[c], or <op> R[b] for Neg and Not.
constexpr bool isOperatorOp(Op op)
{
    return op >= Op::Add && op <= Op::Not;
}

// CompareJump's d: the comparison opcode in the low bits, kJumpWhenTrue set when the jump is
// taken on a true comparison.
constexpr std::uint16_t kJumpWhenTrue = 0x8000U;
constexpr std::uint16_t kComparisonMask = 0x7FFFU;
static_assert(static_cast<std::uint16_t>(Op::Count) <= kComparisonMask, "an opcode must fit CompareJump's d");

// Try's d: the kind of handler pushed.
enum class HandlerKind : std::uint16_t { Except = 0, Finally = 1 };

// How the protected block of a try-finally ended: the value in its completion register when the
// finally block runs. Error is set by the VM (the message in the next register), the others by
// compiled code. EndFinally resumes Exit, Break and Continue at the jump slot that follows it in
// that order, and Normal behind the three slots.
enum class Completion : std::uint8_t { Normal = 0, Error = 1, Exit = 2, Break = 3, Continue = 4 };

// Instructions from an EndFinally to where a completion (other than Error) resumes: the jump
// slot of Exit, Break or Continue, else behind the slots.
constexpr std::int64_t endFinallyResume(std::int64_t completion)
{
    return completion >= static_cast<std::int64_t>(Completion::Exit)
                   && completion <= static_cast<std::int64_t>(Completion::Continue)
               ? completion - 1
               : 4;
}

struct Instr {
    Op op = Op::Return;
    std::uint16_t d = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
};

} // namespace kestrelon::engine
