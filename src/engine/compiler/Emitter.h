#pragma once
// The code generator's back end: appends instructions to the function being compiled and hands
// out its registers, constants, global slots and host-function indices; afterwards it relocates
// them to their final places and applies the peepholes.
//
// A function's registers, in order: its variables (parameters, Result, locals) from `base`, the
// temporaries above them, and its constants behind the highest temporary. While a function is
// compiled its constants carry placeholder numbers (kConstTag + k) and the script globals do too
// (kGlobalTag + k); finishFunction() moves the constants behind the temporaries, placeGlobals()
// moves the globals behind the main block's frame once every function is compiled.
//
// Peepholes: an instruction that computes a value into a fresh temporary may be marked
// retargetable, so that an assignment rewrites its destination instead of adding a Move, and a
// comparison followed by a conditional jump becomes one CompareJump; a Jump to a Return is a
// Return.

#include "engine/compiler/CompileErrors.h"
#include "engine/compiler/Program.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrelon::engine::compiler {

// The register bookkeeping of one function under compilation.
struct FunctionFrame {
    Function* fn = nullptr;
    std::uint32_t index = 0;   // in Program::functions
    std::uint32_t base = 0;    // first register of this frame's own variables
    std::uint32_t varTop = 0;  // next register for a variable
    std::uint32_t tempTop = 0; // next temporary
    std::uint32_t maxReg = 0;
    std::vector<Value> constants;
    std::vector<std::pair<std::uint32_t, Value>> initialValues; // typed locals' first values
};

class Emitter {
public:
    Emitter(CompileErrors& errors, Program& program) : m_errors(errors), m_program(program) { }

    FunctionFrame& frame() { return *m_frame; }
    void setFrame(FunctionFrame* frame) { m_frame = frame; }

    // Instructions carry the source position set last.
    void setPosition(ast::SourcePos pos) { m_position = pos; }

    std::size_t emit(Op op, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0, std::uint16_t d = 0);
    std::size_t here() const { return m_frame->fn->code.size(); }
    const Instr& at(std::size_t index) const { return m_frame->fn->code[index]; }
    // Drops the instructions from `index` on.
    void truncate(std::size_t index);
    void patch(std::size_t jump, std::size_t target) { m_frame->fn->code[jump].b = static_cast<std::uint32_t>(target); }
    void patchHere(const std::vector<std::size_t>& jumps);
    void jumpBack(std::size_t target) { emit(Op::Loop, 0, static_cast<std::uint32_t>(target)); }

    std::uint32_t temp() { return temps(1); }
    std::uint32_t temps(std::uint32_t count);
    std::uint32_t newVariable();
    // A register holding the constant (shared with an equal constant of this function).
    std::uint32_t constant(const Value& value);
    // A run of fresh constants in consecutive registers.
    std::uint32_t constantBlock(const std::vector<Value>& values);
    static bool isConstant(std::uint32_t reg) { return reg >= kConstTag && reg < kConstTagEnd; }
    static bool isTemporaryOrVariable(std::uint32_t reg) { return reg < kConstTag; }
    std::uint32_t newGlobal() { return kGlobalTag + m_globalCount++; }
    // The index of a host function in Program::hostFunctions (added on first use).
    std::uint32_t hostIndex(const FunctionInfo* function);
    // The index of a reader in Program::readers, one entry per distinct reader (so the plain and
    // the hooked compile number them alike).
    std::uint32_t readerIndex(const HostReader& reader, const FunctionInfo* function);

    // Peepholes.
    void markRetargetable(std::size_t index) { m_retargetable = index; }
    // The last instruction, if marked, computed `reg`: make it write `target` instead.
    bool retargetLast(std::uint32_t reg, std::uint32_t target);
    // The last instruction, if a marked comparison into `reg`, becomes a CompareJump taken when
    // the comparison's truth equals jumpWhen; returns the jump to patch.
    std::optional<std::size_t> fuseCompareJump(std::uint32_t reg, bool jumpWhen);

    // Relocation: the running function's constants (and its frame layout), then every global.
    void finishFunction();
    void placeGlobals();

private:
    static constexpr std::uint32_t kConstTag = 0x40000000U;
    static constexpr std::uint32_t kConstTagEnd = 0x41000000U;
    static constexpr std::uint32_t kGlobalTag = 0x42000000U;
    static constexpr std::uint32_t kGlobalTagEnd = 0x43000000U;
    static constexpr std::uint32_t kMaxRegisters = 60000;
    static constexpr std::size_t kMaxConstants = 0xFFFFFF;

    bool lastIsRetargetable() const { return m_retargetable != SIZE_MAX && m_retargetable + 1 == here(); }
    void checkFrameSize();

    CompileErrors& m_errors;
    Program& m_program;
    FunctionFrame* m_frame = nullptr;
    ast::SourcePos m_position;
    std::size_t m_retargetable = SIZE_MAX;
    std::uint32_t m_globalCount = 0;
    std::unordered_map<const FunctionInfo*, std::uint32_t> m_hostIndex;
};

} // namespace kestrelon::engine::compiler
