#pragma once
// The code generator: walks one ast::Program (whatever syntax it came from) and emits bytecode
// through the Emitter, resolving names through Scopes and checking the TypeRules. Its passes are
// spread over one file each:
//   Compiler.cpp      the passes in order (declare, routine bodies, main block, relocate)
//   Declarations.cpp  constants, variables, routine signatures and bodies
//   Statements.cpp    assignments and stores, if, case, declarations as statements
//   ControlFlow.cpp   conditions as jumps, loops, try, break/continue/exit through try blocks
//   Expressions.cpp   operands, operators, in, bracket lists, names, indexing
//   Calls.cpp         calls of script routines and host functions, their arguments and defaults
//   Objects.cpp       objects: creation, members, with
//
// Errors go to CompileErrors, which abandons the construct (panic mode); the guards below keep
// the generator's state right when that happens.

#include "engine/compiler/CompileErrors.h"
#include "engine/compiler/Compiler.h"
#include "engine/compiler/Emitter.h"
#include "engine/compiler/Scopes.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelon::engine::compiler {

using ast::BinaryExpr;
using ast::Expr;
using ast::ExprKind;
using ast::ExprPtr;
using ast::NameExpr;
using ast::RangeItem;
using ast::Routine;
using ast::SourcePos;
using ast::Stmt;

// At most this many indices in one access (a[i, j, ...]).
constexpr std::size_t kMaxIndices = 64;

// a[i][j] -> base a with indices i, j (one access: a[i, j] on a 2-D array, or the element's
// element on an array of arrays). Returns the innermost base.
const Expr& flattenIndex(const ast::IndexExpr& e, std::vector<const Expr*>& indices);

struct CallSignature;
struct CallArguments;

// A value in a register with its static type.
struct Operand {
    std::uint32_t reg = 0;
    TypeKind type = TypeKind::Variant;
    std::string typeName = "Variant";
};

// A construct break, continue and exit must leave: a loop, or a try block on the way to it.
struct Control {
    enum class Kind : std::uint8_t { Loop, TryExcept, TryFinally };
    Kind kind = Kind::Loop;
    std::vector<std::size_t> breakJumps;
    std::vector<std::size_t> continueJumps;
    // TryFinally: the completion register, the jumps into the finally block, and which of the
    // resume paths after it are needed.
    std::uint32_t completionRegister = 0;
    std::vector<std::size_t> finallyJumps;
    bool exitUsed = false, breakUsed = false, continueUsed = false;
};

// One routine (or the main block, or an evaluation) being compiled.
struct RoutineState {
    FunctionFrame frame;
    std::vector<std::size_t> exitJumps;
    std::vector<Control> controls;
    std::string routineKey;                 // for FuncName := value
    std::vector<std::uint32_t> withObjects; // registers of the enclosing `with` objects, innermost last
};

class CodeGenerator {
public:
    CodeGenerator(const CompileInput& input, bool emitLines, Program& program);

    std::vector<Diagnostic> takeDiagnostics() { return m_errors.take(); }
    bool compile(const ast::Program& source);
    std::optional<std::uint32_t> compileEvaluation(const Expr& expression);

private:
    friend class RoutineScope;
    friend class ReservedRegisters;
    friend class ControlScope;

    [[noreturn]] void error(SourcePos pos, std::string message) { m_errors.error(pos, std::move(message)); }
    FunctionFrame& frame() { return m_routine->frame; }
    bool isMainBlock() const { return m_routine->frame.index == 0; }
    // Whether a variable lives in the running frame (a register) rather than globally or outside.
    bool isLocal(const Symbol& s) const;
    std::optional<Value> constantValue(const Expr& e);

    // Compiler.cpp: the passes
    void openInstanceScope();
    void declareExceptionGlobals();
    void compileRoutineBodies(const Routine& block);
    void compileMainBlock(const ast::Program& source);
    void openEvaluationScopes();

    // Declarations.cpp
    void declareBlock(const Routine& block, bool topLevel);
    void declareRoutines(const Routine& block, bool topLevel);
    void declareConstant(const ast::ConstDecl& c, bool topLevel);
    void declareSignature(const Routine& routine);
    void declareVariable(const ast::VarDecl& decl, bool topLevel);
    TypeKind resolveType(const ast::TypeRef& type, std::string& typeName);
    Value arrayValue(const ast::TypeRef& type);
    void compileRoutine(const Routine& routine, std::uint32_t index);
    void declareParameters(const Routine& routine, std::uint32_t index);
    void compileNestedRoutines(const Routine& routine);
    void compileInitialisers(const Routine& routine);
    void finishBody(SourcePos end);

    // Statements.cpp
    void statement(const Stmt& stmt);
    void statementSafe(const Stmt& stmt);
    void expressionStatement(const ast::ExprStmt& stmt);
    void returnStatement(const ast::ReturnStmt& stmt);
    void assignment(const ast::AssignStmt& stmt);
    void assignExpression(const Expr& target, const Expr& value, SourcePos pos);
    void assignToName(const NameExpr& target, const Expr& value, SourcePos pos);
    void storeTo(const Expr& target, std::uint32_t valueReg, TypeKind valueType, const std::string& valueTypeName,
                 bool checkTypes);
    void storeToName(const NameExpr& target, std::uint32_t valueReg, TypeKind valueType,
                     const std::string& valueTypeName, bool checkTypes);
    void storeToElement(const ast::IndexExpr& target, std::uint32_t valueReg, TypeKind valueType,
                        const std::string& valueTypeName, bool checkTypes);
    bool isOwnFunctionName(const NameExpr& name, const Symbol& symbol) const;
    void ifStatement(const ast::IfStmt& stmt);
    void caseStatement(const ast::CaseStmt& stmt);
    void declStatement(const ast::DeclStmt& stmt);
    const Symbol* variableOf(const Expr& e);

    // ControlFlow.cpp
    void condition(const Expr& e, bool jumpWhen, std::vector<std::size_t>& jumps);
    void optionalStatement(const Stmt* stmt);
    void forStatement(const ast::ForStmt& stmt);
    void cForStatement(const ast::CForStmt& stmt);
    void whileStatement(const ast::WhileStmt& stmt);
    void repeatStatement(const ast::RepeatStmt& stmt);
    void tryStatement(const ast::TryStmt& stmt);
    void resumeAfterFinally(const Control& done, SourcePos pos);
    void jumpOut(SourcePos pos, bool isContinue);
    void exitStatement();

    // Expressions.cpp
    Operand expr(const Expr& e, std::optional<std::uint32_t> want = std::nullopt);
    Operand exprInner(const Expr& e, std::optional<std::uint32_t> want);
    Operand foldedConstant(const Expr& e, const Value& value, std::optional<std::uint32_t> want);
    Operand literal(const ast::LiteralExpr& e, std::optional<std::uint32_t> want);
    Operand unary(const ast::UnaryExpr& e, std::optional<std::uint32_t> want);
    Operand binary(const BinaryExpr& e, std::optional<std::uint32_t> want);
    Operand inExpression(const BinaryExpr& e, std::optional<std::uint32_t> want);
    void emitRangeTest(std::uint32_t value, const Operand& low, const Expr* high, std::uint32_t scratch,
                       std::vector<std::size_t>& toMatch);
    Operand setExpr(const ast::SetExpr& e, std::optional<std::uint32_t> want);
    Operand place(Operand op, std::optional<std::uint32_t> want);
    Operand loadVariable(const Symbol& symbol, std::optional<std::uint32_t> want);
    Operand nameExpr(const NameExpr& e, std::optional<std::uint32_t> want);
    Operand indexExpr(const ast::IndexExpr& e, std::optional<std::uint32_t> want);
    std::uint32_t indexOperands(const std::vector<const Expr*>& indices, bool checkTypes);

    // Calls.cpp
    Operand callExpr(const Expr& callee, const std::vector<ExprPtr>* args, SourcePos pos,
                     std::optional<std::uint32_t> want, bool asValue);
    Operand callSymbol(const Symbol& symbol, const std::vector<ExprPtr>* args, SourcePos pos,
                       std::optional<std::uint32_t> want, bool asValue);
    void emitArguments(const CallSignature& sig, const std::vector<ExprPtr>* args, std::size_t given, CallArguments& call);
    void emitDefaults(const CallSignature& sig, std::size_t given, CallArguments& call);
    bool isConstantCall(const CallSignature& sig, const CallArguments& call) const;
    void emitCall(const Symbol& symbol, const CallSignature& sig, const CallArguments& call);
    Operand readerCall(const HostReader& reader, const CallSignature& sig, std::uint32_t mark, std::uint32_t resultReg,
                       std::optional<std::uint32_t> want);
    Operand incrementInline(const Symbol& symbol, const std::vector<ExprPtr>& args);
    void writeBackVarArguments(const std::vector<ExprPtr>* args, const CallSignature& sig, std::size_t count,
                               std::uint32_t first);

    // Objects.cpp: calls of the class module's hidden functions.
    bool isClassName(const Expr& e);
    bool isWithMember(const std::string& name) const;
    std::uint32_t hiddenHost(const char* name, SourcePos pos);
    Operand objectCall(const char* hidden, std::optional<std::uint32_t> object, const std::string& text,
                       const std::vector<const Expr*>& args, std::optional<std::uint32_t> extra, SourcePos pos,
                       std::optional<std::uint32_t> want);
    Operand memberRead(const Expr& object, const std::string& member, const std::vector<const Expr*>& args,
                       SourcePos pos, std::optional<std::uint32_t> want);
    Operand newExpr(const ast::NewExpr& e, std::optional<std::uint32_t> want);
    void withStatement(const ast::WithStmt& stmt);

    const CompileInput& m_input;
    const GlobalScope& m_global;
    const bool m_emitLines;
    Program& m_program;
    CompileErrors m_errors;
    Emitter m_emit;
    Scopes m_scopes;
    RoutineState* m_routine = nullptr;
    int m_depth = 0; // expression nesting
    bool m_nested = false;
    std::unordered_map<const Routine*, std::uint32_t> m_routineIndex;
    std::unordered_map<const Routine*, int> m_scopeOrders;
};

// Registers from here up stay reserved (a case selector, a for counter, with objects, a try's
// completion) until the guard ends; then the temporaries start again where they did.
class ReservedRegisters {
public:
    explicit ReservedRegisters(CodeGenerator& gen) : m_frame(gen.frame()), m_saved(m_frame.varTop) { }
    ReservedRegisters(const ReservedRegisters&) = delete;
    ReservedRegisters& operator=(const ReservedRegisters&) = delete;
    ~ReservedRegisters()
    {
        m_frame.varTop = m_saved;
        m_frame.tempTop = m_saved;
    }
    // Keeps every register allocated so far alive.
    void reserveToTop() { m_frame.varTop = m_frame.tempTop; }

private:
    FunctionFrame& m_frame;
    std::uint32_t m_saved;
};

// A loop or try block on the control stack while its body is compiled.
class ControlScope {
public:
    ControlScope(CodeGenerator& gen, Control::Kind kind, std::uint32_t completionRegister = 0)
        : m_controls(gen.m_routine->controls)
    {
        Control control;
        control.kind = kind;
        control.completionRegister = completionRegister;
        m_controls.push_back(std::move(control));
    }
    ControlScope(const ControlScope&) = delete;
    ControlScope& operator=(const ControlScope&) = delete;
    ~ControlScope()
    {
        if (m_active)
            m_controls.pop_back();
    }
    Control& control() { return m_controls.back(); }
    // Takes the control off the stack (a finally block is compiled outside its try).
    Control release()
    {
        Control done = std::move(m_controls.back());
        m_controls.pop_back();
        m_active = false;
        return done;
    }

private:
    std::vector<Control>& m_controls;
    bool m_active = true;
};

// Makes a routine the one being compiled, with a scope of its own, until the guard ends.
class RoutineScope {
public:
    RoutineScope(CodeGenerator& gen, RoutineState& state) : m_gen(gen), m_outer(gen.m_routine)
    {
        gen.m_routine = &state;
        gen.m_emit.setFrame(&state.frame);
        gen.m_scopes.push();
    }
    RoutineScope(const RoutineScope&) = delete;
    RoutineScope& operator=(const RoutineScope&) = delete;
    ~RoutineScope()
    {
        m_gen.m_scopes.pop();
        m_gen.m_routine = m_outer;
        m_gen.m_emit.setFrame(m_outer ? &m_outer->frame : nullptr);
    }

private:
    CodeGenerator& m_gen;
    RoutineState* m_outer;
};

} // namespace kestrelon::engine::compiler
