/*
 * Appends instructions and hands out register numbers for the function whose frame setFrame()
 * installed, keeping its constants and first values in that frame until the code is complete.
 * Placeholder numbers lie far above real registers, so relocation can pick them out by range
 * alone. finishFunction() runs for a function when its last instruction is out, and placeGlobals()
 * once after all of them, since it starts from the globalEnd that finishing function 0 sets.
 * Retargeting and fusing touch only the last instruction, and only while its mark holds.
 */
#include "engine/compiler/Emitter.h"

#include <cmath>

namespace kestrelon::engine::compiler {

namespace {

bool sameConstant(const Value& c, const Value& value)
{
    // Kinds must match, so integer 1 and real 1.0 keep separate slots.
    if (c.kind() != value.kind())
        return false;
    switch (c.kind()) {
    case ValueKind::Empty:
    case ValueKind::Null: return true;
    case ValueKind::Boolean: return c.rawBoolean() == value.rawBoolean();
    case ValueKind::Real:
        // The sign bit separates 0.0 from -0.0, which compare equal. A NaN equals nothing, itself
        // included, so each use of one takes a new slot.
        return c.rawReal() == value.rawReal() && std::signbit(c.rawReal()) == std::signbit(value.rawReal());
    case ValueKind::String: return c.chars() == value.chars();
    case ValueKind::Array: return false;
    default: return c.rawInteger() == value.rawInteger();
    }
}

// A copy of value that shares no string or array storage with it. A program's constants are its
// own: defaults and constants of the global scope would otherwise be shared by every program
// compiled against it, and programs running on different threads would all count references on
// the same storage with each use (the cache line going from core to core).
Value ownCopy(const Value& value)
{
    Value copy = value;
    if (copy.isString()) {
        // Called for its effect alone: asking for writable characters gives the copy storage of
        // its own.
        copy.mutableChars();
    } else if (copy.isArray()) {
        for (Value& element : copy.mutableElements())
            element = ownCopy(element);
    }
    return copy;
}

} // namespace

std::size_t Emitter::emit(Op op, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint16_t d)
{
    Instr instr;
    instr.op = op;
    instr.a = a;
    instr.b = b;
    instr.c = c;
    instr.d = d;
    m_frame->fn->code.push_back(instr);
    m_frame->fn->positions.push_back(m_position);
    // A new instruction ends the mark, so markRetargetable() has to follow the emit it refers to.
    m_retargetable = SIZE_MAX;
    return m_frame->fn->code.size() - 1;
}

void Emitter::truncate(std::size_t index)
{
    m_frame->fn->code.resize(index);
    m_frame->fn->positions.resize(index);
}

void Emitter::patchHere(const std::vector<std::size_t>& jumps)
{
    for (std::size_t j : jumps)
        patch(j, here());
}

void Emitter::checkFrameSize()
{
    // newVariable lifts tempTop before it calls this, so tempTop alone gives the high-water mark.
    // maxReg stays up when temporaries are given back.
    if (m_frame->tempTop > m_frame->maxReg)
        m_frame->maxReg = m_frame->tempTop;
    if (m_frame->maxReg - m_frame->base > kMaxRegisters)
        m_errors.error(m_position, "Routine too large");
}

std::uint32_t Emitter::temps(std::uint32_t count)
{
    std::uint32_t r = m_frame->tempTop;
    m_frame->tempTop += count;
    checkFrameSize();
    return r;
}

std::uint32_t Emitter::newVariable()
{
    // The variable takes the register at varTop even if a temporary sits there, so variables must
    // be allocated while no temporary is in use.
    std::uint32_t r = m_frame->varTop++;
    if (m_frame->tempTop < m_frame->varTop)
        m_frame->tempTop = m_frame->varTop;
    checkFrameSize();
    return r;
}

std::uint32_t Emitter::constant(const Value& value)
{
    // A constant equal to one of a block elsewhere may reuse that slot: constants never change.
    std::vector<Value>& constants = m_frame->constants;
    for (std::size_t i = 0; i < constants.size(); ++i) {
        if (sameConstant(constants[i], value))
            return kConstTag + static_cast<std::uint32_t>(i);
    }
    if (constants.size() >= kMaxConstants)
        m_errors.error(m_position, "Too many constants");
    constants.push_back(ownCopy(value));
    return kConstTag + static_cast<std::uint32_t>(constants.size() - 1);
}

std::uint32_t Emitter::constantBlock(const std::vector<Value>& values)
{
    std::vector<Value>& constants = m_frame->constants;
    if (constants.size() + values.size() >= kMaxConstants)
        m_errors.error(m_position, "Too many constants");
    // The run is not searched for equal constants, as its registers must be consecutive: three
    // values added behind four constants get kConstTag + 4 to + 6.
    const auto firstReg = kConstTag + static_cast<std::uint32_t>(constants.size());
    for (const Value& value : values)
        constants.push_back(ownCopy(value));
    return firstReg;
}

std::uint32_t Emitter::hostIndex(const FunctionInfo* function)
{
    auto [it, inserted] = m_hostIndex.emplace(function, static_cast<std::uint32_t>(m_program.hostFunctions.size()));
    if (inserted)
        m_program.hostFunctions.push_back(function);
    return it->second;
}

std::uint32_t Emitter::readerIndex(const HostReader& reader, const FunctionInfo* function)
{
    std::vector<BoundReader>& readers = m_program.readers;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const BoundReader& r = readers[i];
        if (r.function == function && r.reader.read == reader.read && r.reader.context == reader.context
            && r.reader.operand == reader.operand)
            return static_cast<std::uint32_t>(i);
    }
    readers.push_back({ reader, function });
    return static_cast<std::uint32_t>(readers.size() - 1);
}

bool Emitter::retargetLast(std::uint32_t reg, std::uint32_t target)
{
    // Constants and globals are numbered from kConstTag up and are refused. If the marked
    // instruction writes register 7 and the assignment goes to variable 2, its a becomes 2 and no
    // Move is needed.
    if (!isTemporaryOrVariable(reg) || !lastIsRetargetable() || m_frame->fn->code.back().a != reg)
        return false;
    m_frame->fn->code.back().a = target;
    return true;
}

std::optional<std::size_t> Emitter::fuseCompareJump(std::uint32_t reg, bool jumpWhen)
{
    if (!lastIsRetargetable())
        return std::nullopt;
    Instr& last = m_frame->fn->code.back();
    if (!isComparisonOp(last.op) || last.a != reg)
        return std::nullopt;
    const Op comparison = last.op;
    // The jump needs b for its target, which patch() writes, so the left operand moves to a, c
    // stays, and d takes the comparison and the flag. The truth value no longer reaches reg.
    const std::uint32_t left = last.b;
    last.op = Op::CompareJump;
    last.a = left;
    last.b = 0;
    last.d = static_cast<std::uint16_t>(static_cast<std::uint16_t>(comparison) | (jumpWhen ? kJumpWhenTrue : 0U));
    m_retargetable = SIZE_MAX;
    return here() - 1;
}

void Emitter::finishFunction()
{
    FunctionFrame& fs = *m_frame;
    Function& fn = *fs.fn;
    // With maxReg 5 and three constants, the placeholders kConstTag + 0 to + 2 become registers 5
    // to 7 and end is 8.
    const std::uint32_t constBase = fs.maxReg;
    auto relocate = [&](std::uint32_t& operand) {
        if (isConstant(operand))
            operand = constBase + (operand - kConstTag);
    };
    for (Instr& instr : fn.code) {
        relocate(instr.a);
        relocate(instr.b);
        relocate(instr.c);
    }
    // A jump to a Return is a Return.
    for (Instr& instr : fn.code) {
        // Only the instruction is replaced; its entry in positions remains that of the jump.
        if (instr.op == Op::Jump && instr.b < fn.code.size() && fn.code[instr.b].op == Op::Return)
            instr = fn.code[instr.b];
    }
    const std::uint32_t end = constBase + static_cast<std::uint32_t>(fs.constants.size());
    // Function 0 gets no frame template: its registers are slots ahead of the script globals, so
    // its constants and first values join globalInitialValues.
    if (fs.index == 0) {
        m_program.globalEnd = end;
        for (std::size_t i = 0; i < fs.constants.size(); ++i)
            m_program.globalInitialValues.push_back({ constBase + static_cast<std::uint32_t>(i), fs.constants[i] });
        for (auto& init : fs.initialValues)
            m_program.globalInitialValues.push_back(init);
    } else {
        fn.frameSize = end;
        fn.saveSize = constBase;
        // The template starts as plain values, then takes the typed locals and the constants. The
        // slots index it directly, so they must count from 0.
        fn.frame.assign(end, Value());
        for (auto& [slot, value] : fs.initialValues)
            fn.frame[slot] = value;
        for (std::size_t i = 0; i < fs.constants.size(); ++i)
            fn.frame[constBase + i] = fs.constants[i];
    }
}

void Emitter::placeGlobals()
{
    // With globalEnd at 20 and five globals, kGlobalTag + 3 becomes slot 23 and globalEnd ends at
    // 25. A second call would find no placeholders left but would raise globalEnd again.
    const std::uint32_t start = m_program.globalEnd;
    auto relocate = [&](std::uint32_t& slot) {
        if (slot >= kGlobalTag && slot < kGlobalTagEnd)
            slot = start + (slot - kGlobalTag);
    };
    for (auto& fn : m_program.functions) {
        for (Instr& instr : fn->code) {
            relocate(instr.a);
            relocate(instr.b);
            relocate(instr.c);
        }
    }
    for (auto& init : m_program.globalInitialValues)
        relocate(init.first);
    for (GlobalSymbol& g : m_program.globals)
        relocate(g.slot);
    relocate(m_program.exceptionClassSlot);
    relocate(m_program.exceptionMessageSlot);
    m_program.globalEnd = start + m_globalCount;
}

} // namespace kestrelon::engine::compiler
