#include "engine/compiler/Compiler.h"

#include "engine/stdlib/Classes.h"
#include "engine/vm/Operators.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

namespace kestrelon::engine {

namespace {

using ast::SourcePos;
using ast::Expr;
using ast::Stmt;
using ast::ExprPtr;
using ast::StmtPtr;
using ast::TypeRef;
using ast::ArrayDimension;
using ast::ExprKind;
using ast::LiteralExpr;
using ast::LiteralKind;
using ast::NameExpr;
using ast::IndexExpr;
using ast::CallExpr;
using ast::MemberExpr;
using ast::UnaryOp;
using ast::UnaryExpr;
using ast::BinaryOp;
using ast::BinaryExpr;
using ast::RangeItem;
using ast::SetExpr;
using ast::AddressOfExpr;
using ast::NewExpr;
using ast::VarName;
using ast::VarDecl;
using ast::ConstDecl;
using ast::ParamMode;
using ast::Param;
using ast::Decl;
using ast::Routine;
using ast::StmtKind;
using ast::BlockStmt;
using ast::AssignOp;
using ast::AssignStmt;
using ast::ExprStmt;
using ast::IfStmt;
using ast::CaseBranch;
using ast::CaseStmt;
using ast::ForStmt;
using ast::CForStmt;
using ast::WhileStmt;
using ast::RepeatStmt;
using ast::TryKind;
using ast::TryStmt;
using ast::BreakStmt;
using ast::ContinueStmt;
using ast::ExitStmt;
using ast::ReturnStmt;
using ast::WithStmt;
using ast::DeleteStmt;
using ast::DeclStmt;
using ast::EmptyStmt;

// Constants get placeholder register numbers kConstTag + k while a function is compiled; they
// are moved behind the temporaries when the function is finished.
constexpr std::uint32_t kConstTag = 0x40000000U;
constexpr std::uint32_t kConstTagEnd = 0x41000000U;
// Script globals get placeholder slots kGlobalTag + k; when the whole program is compiled they
// are placed behind the main block's frame (temporaries and constants).
constexpr std::uint32_t kGlobalTag = 0x42000000U;
constexpr std::uint32_t kGlobalTagEnd = 0x43000000U;
constexpr int kMaxExpressionDepth = 1500;
constexpr std::uint32_t kMaxRegisters = 60000;

struct CompileAbort { };

const char* typeKindName(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Variant: return "Variant";
    case TypeKind::Integer: return "Integer";
    case TypeKind::Real: return "Real";
    case TypeKind::Boolean: return "Boolean";
    case TypeKind::String: return "String";
    case TypeKind::Char: return "Char";
    case TypeKind::Array: return "Array";
    case TypeKind::Object: return "Object";
    case TypeKind::Enum: return "Enum";
    }
    return "Variant";
}

bool isNumericType(TypeKind k)
{
    return k == TypeKind::Integer || k == TypeKind::Real || k == TypeKind::Enum;
}
bool isTextType(TypeKind k)
{
    return k == TypeKind::String || k == TypeKind::Char;
}

// May a value of static type `source` be stored into a target of type `target`?
bool assignable(TypeKind target, TypeKind source)
{
    if (target == TypeKind::Variant || source == TypeKind::Variant)
        return true;
    switch (target) {
    case TypeKind::Integer: return source == TypeKind::Integer || source == TypeKind::Enum;
    case TypeKind::Enum: return source == TypeKind::Integer || source == TypeKind::Enum;
    case TypeKind::Real: return source == TypeKind::Integer || source == TypeKind::Real || source == TypeKind::Enum;
    case TypeKind::Boolean: return source == TypeKind::Boolean;
    case TypeKind::String:
    case TypeKind::Char: return isTextType(source);
    case TypeKind::Array: return source == TypeKind::Array;
    case TypeKind::Object: return source == TypeKind::Object;
    default: return true;
    }
}

TypeKind kindOfValue(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Boolean: return TypeKind::Boolean;
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return TypeKind::Integer;
    case ValueKind::Real: return TypeKind::Real;
    case ValueKind::String: return TypeKind::String;
    case ValueKind::Array: return TypeKind::Array;
    default: return TypeKind::Variant;
    }
}

Value defaultValueOf(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Enum: return Value(0);
    case TypeKind::Real: return Value(0.0);
    case TypeKind::Boolean: return Value(false);
    case TypeKind::String:
    case TypeKind::Char: return Value(std::u32string());
    case TypeKind::Object: return Value(0);
    default: return Value::null();
    }
}

Op binaryOpcode(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add: return Op::Add;
    case BinaryOp::Subtract: return Op::Sub;
    case BinaryOp::Multiply: return Op::Mul;
    case BinaryOp::Divide: return Op::Div;
    case BinaryOp::IntDivide: return Op::IntDiv;
    case BinaryOp::Modulo: return Op::Mod;
    case BinaryOp::And: return Op::And;
    case BinaryOp::Or: return Op::Or;
    case BinaryOp::Xor: return Op::Xor;
    case BinaryOp::Shl: return Op::Shl;
    case BinaryOp::Shr: return Op::Shr;
    case BinaryOp::Equal: return Op::Eq;
    case BinaryOp::NotEqual: return Op::Ne;
    case BinaryOp::Less: return Op::Lt;
    case BinaryOp::LessEqual: return Op::Le;
    case BinaryOp::Greater: return Op::Gt;
    case BinaryOp::GreaterEqual: return Op::Ge;
    case BinaryOp::Concat: return Op::Concat;
    default: return Op::Eq;
    }
}

bool isComparison(BinaryOp op)
{
    return op == BinaryOp::Equal || op == BinaryOp::NotEqual || op == BinaryOp::Less || op == BinaryOp::LessEqual
           || op == BinaryOp::Greater || op == BinaryOp::GreaterEqual || op == BinaryOp::In || op == BinaryOp::Is;
}

// a[i][j] -> base a with indices i, j (one access: a[i, j] on a 2-D array, or the element's
// element on an array of arrays). Returns the innermost base.
const Expr& flattenIndex(const IndexExpr& e, std::vector<const Expr*>& indices)
{
    const Expr* base = e.base.get();
    std::vector<const IndexExpr*> chain { &e };
    while (base->kind == ExprKind::Index) {
        chain.push_back(static_cast<const IndexExpr*>(base));
        base = static_cast<const IndexExpr*>(base)->base.get();
    }
    for (std::size_t k = chain.size(); k-- > 0;) {
        for (const ExprPtr& i : chain[k]->indices)
            indices.push_back(i.get());
    }
    return *base;
}

struct Symbol {
    enum class Kind : std::uint8_t { Variable, Constant, Routine, Host };
    enum class Storage : std::uint8_t { Global, Frame };
    Kind kind = Kind::Variable;
    std::string name;
    TypeKind type = TypeKind::Variant;
    std::string typeName = "Variant";
    Storage storage = Storage::Global;
    std::uint32_t slot = 0;
    std::uint32_t owner = 0; // function index owning the frame
    bool isParam = false;
    bool isResult = false;
    int order = -1;
    Value constant;
    std::uint32_t routine = 0;
    const FunctionInfo* host = nullptr;
};

struct Scope {
    std::unordered_map<std::string, Symbol> names;
    int innerLimit = INT_MAX; // symbols with order >= limit are invisible to the inner routine being compiled
    std::uint32_t function = 0;
};

struct Operand {
    std::uint32_t reg = 0;
    TypeKind type = TypeKind::Variant;
    std::string typeName = "Variant";
};

// Control context for break/continue/exit through try blocks.
struct Control {
    enum class Kind : std::uint8_t { Loop, TryExcept, TryFinally } kind;
    std::vector<std::size_t> breakJumps;
    std::vector<std::size_t> continueJumps;
    std::uint32_t completionRegister = 0; // TryFinally
    std::size_t finallyEntry = 0;         // TryFinally: patch list of jumps to the finally block
    std::vector<std::size_t> finallyJumps;
    bool exitUsed = false, breakUsed = false, continueUsed = false;
};

struct FunctionState {
    Function* fn = nullptr;
    std::uint32_t index = 0;
    std::uint32_t base = 0;    // first register number of this frame's own variables
    std::uint32_t varTop = 0;  // next register for a variable
    std::uint32_t tempTop = 0; // next temporary
    std::uint32_t maxReg = 0;
    std::vector<Value> constants;
    std::vector<std::size_t> exitJumps;
    std::vector<Control> controls;
    std::vector<std::pair<std::uint32_t, Value>> initialValues;
    std::uint32_t resultReg = 0;
    std::string routineKey;                 // for FuncName := value
    std::vector<std::uint32_t> withObjects; // registers of the enclosing `with` objects, innermost last
};

class Compiler {
public:
    Compiler(const CompileInput& input, bool emitLines) : m_input(input), m_emitLines(emitLines) { }

    std::vector<Diagnostic> diagnostics;

    std::unique_ptr<Program> compile(const ast::Program& program);
    std::optional<std::uint32_t> compileEvaluation(Program& program, const Expr& expression);

private:
    // ---- diagnostics
    [[noreturn]] void error(SourcePos pos, std::string message)
    {
        if (diagnostics.size() < 20)
            diagnostics.push_back({ Severity::Error, pos.line, pos.column, std::move(message) });
        throw CompileAbort {};
    }

    // ---- scopes
    Symbol* lookup(const std::string& key);
    Symbol* lookupName(const std::string& name, SourcePos pos);
    void declare(SourcePos pos, const std::string& name, Symbol symbol);
    TypeKind resolveType(const TypeRef& type, std::string& typeName);

    // ---- emitting
    std::size_t emit(Op op, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0, std::uint16_t d = 0);
    std::size_t here() const { return m_fs->fn->code.size(); }
    void patch(std::size_t at, std::size_t target) { m_fs->fn->code[at].b = static_cast<std::uint32_t>(target); }
    void emitJumpBack(std::size_t target) { emit(Op::Loop, 0, static_cast<std::uint32_t>(target)); }
    std::uint32_t temp();
    std::uint32_t temps(std::uint32_t count);
    std::uint32_t constant(const Value& value);
    std::uint32_t constantBlock(const std::vector<Value>& values);
    std::uint32_t newVariable();

    // ---- declarations
    void declareBlock(const Routine& routine, Scope& scope, bool topLevel, Program& program);
    void declareVariable(const VarDecl& decl, Scope& scope, bool topLevel, Program& program);
    void compileRoutine(const Routine& routine, std::uint32_t index, Program& program);
    void compileInitialisers(const Routine& routine);
    void finishFunction(Program& program);
    void placeGlobals(Program& program);
    Value arrayValue(const TypeRef& type);

    // ---- statements
    void statement(const Stmt& stmt);
    void statementSafe(const Stmt& stmt);
    void assignment(const AssignStmt& stmt);
    void storeTo(const Expr& target, std::uint32_t valueReg, TypeKind valueType, const std::string& valueTypeName,
                 bool checkTypes);
    void assignExpression(const Expr& target, const Expr& value, SourcePos pos);
    void ifStatement(const IfStmt& stmt);
    void caseStatement(const CaseStmt& stmt);
    void forStatement(const ForStmt& stmt);
    void cForStatement(const CForStmt& stmt);
    void whileStatement(const WhileStmt& stmt);
    void repeatStatement(const RepeatStmt& stmt);
    void tryStatement(const TryStmt& stmt);
    void jumpOut(Control::Kind targetKind, SourcePos pos, bool isContinue);
    void exitStatement();
    void declStatement(const DeclStmt& stmt);
    void condition(const Expr& expr, bool jumpWhen, std::vector<std::size_t>& jumps);
    void endLoop(Control& loop, std::size_t continueTarget, std::size_t breakTarget);

    // ---- expressions
    Operand expr(const Expr& e, std::optional<std::uint32_t> want = std::nullopt);
    Operand exprInner(const Expr& e, std::optional<std::uint32_t> want);
    Operand binary(const BinaryExpr& e, std::optional<std::uint32_t> want);
    Operand inExpression(const BinaryExpr& e, std::optional<std::uint32_t> want);
    Operand nameExpr(const NameExpr& e, std::optional<std::uint32_t> want);
    Operand indexExpr(const IndexExpr& e, std::optional<std::uint32_t> want);
    Operand callExpr(const Expr& callee, const std::vector<ExprPtr>* args, SourcePos pos,
                     std::optional<std::uint32_t> want, bool asValue);
    Operand callSymbol(const Symbol& symbol, const std::vector<ExprPtr>* args, SourcePos pos,
                       std::optional<std::uint32_t> want, bool asValue);
    Operand setExpr(const SetExpr& e, std::optional<std::uint32_t> want);
    Operand place(Operand op, std::optional<std::uint32_t> want);
    Operand loadVariable(const Symbol& symbol, std::optional<std::uint32_t> want);
    std::optional<Value> constantValue(const Expr& e, int depth = 0);
    // Objects: calls of the class module's hidden functions.
    bool isClassName(const Expr& e);
    bool isWithMember(const std::string& name) const;
    std::uint32_t hiddenHost(const char* name, SourcePos pos);
    Operand objectCall(const char* hidden, std::optional<std::uint32_t> object, const std::string& text,
                       const std::vector<const Expr*>& args, std::optional<std::uint32_t> extra, SourcePos pos,
                       std::optional<std::uint32_t> want);
    Operand memberRead(const Expr& object, const std::string& member, const std::vector<const Expr*>& args,
                       SourcePos pos, std::optional<std::uint32_t> want);
    void withStatement(const WithStmt& stmt);
    const Symbol* variableOf(const Expr& e);

    const CompileInput& m_input;
    bool m_emitLines;
    std::vector<Scope> m_scopes;
    FunctionState* m_fs = nullptr;
    Program* m_program = nullptr;
    int m_order = 0;
    int m_depth = 0;
    std::unordered_map<const Routine*, std::uint32_t> m_routineIndex;
    std::unordered_map<const FunctionInfo*, std::uint32_t> m_hostIndex;
    std::unordered_map<const Routine*, int> m_scopeOrders;
    SourcePos m_currentPos;
    std::size_t m_retargetable = SIZE_MAX;
    std::uint32_t newGlobal() { return kGlobalTag + m_globalCount++; }
    std::uint32_t m_globalCount = 0;
    bool m_nested = false;
    bool m_autoDeclare = false;
};

// ---- scopes

Symbol* Compiler::lookup(const std::string& key)
{
    for (std::size_t i = m_scopes.size(); i-- > 0;) {
        Scope& scope = m_scopes[i];
        auto it = scope.names.find(key);
        if (it == scope.names.end())
            continue;
        bool innermost = i + 1 == m_scopes.size();
        if (!innermost && it->second.kind != Symbol::Kind::Routine && it->second.order >= scope.innerLimit)
            continue;
        // A host variable named by the script (the instance scope holds them, below globalBase).
        if (i == 0 && it->second.kind == Symbol::Kind::Variable && m_program != nullptr
            && it->second.slot < m_program->hostVariablesUsed.size())
            m_program->hostVariablesUsed[it->second.slot] = true;
        return &it->second;
    }
    return nullptr;
}

Symbol* Compiler::lookupName(const std::string& name, SourcePos pos)
{
    std::string key = nameKey(name);
    if (Symbol* s = lookup(key))
        return s;
    const GlobalScope& scope = *m_input.scope;
    // The global unit: constants and functions become symbols of the outermost scope on first use.
    Scope& outer = m_scopes.front();
    if (const ConstantInfo* c = scope.findConstant(name)) {
        Symbol s;
        s.kind = Symbol::Kind::Constant;
        s.name = c->name;
        s.type = c->type;
        s.typeName = c->typeName;
        s.constant = c->value;
        return &outer.names.emplace(key + "\x01", std::move(s)).first->second;
    }
    if (const FunctionInfo* f = scope.findFunction(name)) {
        Symbol s;
        s.kind = Symbol::Kind::Host;
        s.name = f->name;
        s.host = f;
        s.type = f->resultType;
        s.typeName = f->resultTypeName;
        return &outer.names.emplace(key + "\x01", std::move(s)).first->second;
    }
    if (m_autoDeclare) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = name;
        s.storage = Symbol::Storage::Global;
        s.slot = newGlobal();
        s.order = -1;
        m_program->globalInitialValues.push_back({ s.slot, Value::null() });
        m_program->globals.push_back({ name, s.slot, TypeKind::Variant, "Variant", false, {} });
        m_program->globalIndex[key] = m_program->globals.size() - 1;
        // Created in the instance scope: the script's global scope (index 1).
        return &m_scopes[1].names.emplace(key, std::move(s)).first->second;
    }
    error(pos, "Undeclared identifier: '" + name + "'");
}

void Compiler::declare(SourcePos pos, const std::string& name, Symbol symbol)
{
    std::string key = nameKey(name);
    Scope& scope = m_scopes.back();
    if (scope.names.count(key) != 0)
        error(pos, "Identifier redeclared: '" + name + "'");
    // The script's global scope shares the instance scope with the host's variables.
    if (m_scopes.size() == 2 && m_scopes.front().names.count(key) != 0)
        error(pos, "Identifier redeclared: '" + name + "'");
    symbol.name = name;
    symbol.order = m_order++;
    scope.names.emplace(key, std::move(symbol));
}

TypeKind Compiler::resolveType(const TypeRef& type, std::string& typeName)
{
    if (type.isArray) {
        typeName = "Array";
        if (!type.name.empty()) {
            const TypeInfo* element = m_input.scope->findType(type.name);
            if (!element)
                error(type.pos, "Unknown type: '" + type.name + "'");
        }
        return TypeKind::Array;
    }
    if (type.name.empty()) {
        typeName = "Variant";
        return TypeKind::Variant;
    }
    const TypeInfo* info = m_input.scope->findType(type.name);
    if (!info)
        error(type.pos, "Unknown type: '" + type.name + "'");
    typeName = info->name;
    return info->kind;
}

// ---- emitting

std::size_t Compiler::emit(Op op, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint16_t d)
{
    Instr instr;
    instr.op = op;
    instr.a = a;
    instr.b = b;
    instr.c = c;
    instr.d = d;
    m_fs->fn->code.push_back(instr);
    m_fs->fn->positions.push_back(m_currentPos);
    m_retargetable = SIZE_MAX;
    return m_fs->fn->code.size() - 1;
}

std::uint32_t Compiler::temp()
{
    return temps(1);
}

std::uint32_t Compiler::temps(std::uint32_t count)
{
    std::uint32_t r = m_fs->tempTop;
    m_fs->tempTop += count;
    if (m_fs->tempTop > m_fs->maxReg)
        m_fs->maxReg = m_fs->tempTop;
    if (m_fs->maxReg - m_fs->base > kMaxRegisters)
        error(m_currentPos, "Routine too large");
    return r;
}

std::uint32_t Compiler::newVariable()
{
    std::uint32_t r = m_fs->varTop++;
    if (m_fs->tempTop < m_fs->varTop)
        m_fs->tempTop = m_fs->varTop;
    if (m_fs->tempTop > m_fs->maxReg)
        m_fs->maxReg = m_fs->tempTop;
    if (m_fs->maxReg - m_fs->base > kMaxRegisters)
        error(m_currentPos, "Routine too large");
    return r;
}

std::uint32_t Compiler::constant(const Value& value)
{
    // A constant equal to one of a block elsewhere may reuse that slot: constants never change.
    for (std::size_t i = 0; i < m_fs->constants.size(); ++i) {
        const Value& c = m_fs->constants[i];
        if (c.kind() != value.kind())
            continue;
        bool same = false;
        switch (c.kind()) {
        case ValueKind::Empty:
        case ValueKind::Null: same = true; break;
        case ValueKind::Boolean: same = c.rawBoolean() == value.rawBoolean(); break;
        case ValueKind::Real:
            same = c.rawReal() == value.rawReal() && std::signbit(c.rawReal()) == std::signbit(value.rawReal());
            break;
        case ValueKind::String: same = c.chars() == value.chars(); break;
        case ValueKind::Array: same = false; break;
        default: same = c.rawInteger() == value.rawInteger(); break;
        }
        if (same)
            return kConstTag + static_cast<std::uint32_t>(i);
    }
    if (m_fs->constants.size() >= 0xFFFFFF)
        error(m_currentPos, "Too many constants");
    m_fs->constants.push_back(value);
    return kConstTag + static_cast<std::uint32_t>(m_fs->constants.size() - 1);
}

// A run of fresh constants in consecutive registers (not shared with equal constants elsewhere).
std::uint32_t Compiler::constantBlock(const std::vector<Value>& values)
{
    if (m_fs->constants.size() + values.size() >= 0xFFFFFF)
        error(m_currentPos, "Too many constants");
    const auto firstReg = kConstTag + static_cast<std::uint32_t>(m_fs->constants.size());
    m_fs->constants.insert(m_fs->constants.end(), values.begin(), values.end());
    return firstReg;
}

// ---- program

std::unique_ptr<Program> Compiler::compile(const ast::Program& source)
{
    auto program = std::make_unique<Program>();
    m_program = program.get();
    m_nested = source.nestedRoutines;
    m_autoDeclare = source.autoDeclare;
    m_scopes.clear();
    m_scopes.emplace_back(); // instance scope: host variables
    for (const HostVariableSlot& v : m_input.hostVariables) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = v.name;
        s.storage = Symbol::Storage::Global;
        s.slot = v.slot;
        m_scopes.front().names.emplace(nameKey(v.name), std::move(s));
    }
    m_scopes.emplace_back(); // script globals
    program->globalBase = m_input.globalBase;
    program->hostVariablesUsed.assign(m_input.globalBase, false);

    auto main = std::make_unique<Function>();
    program->functions.push_back(std::move(main));
    FunctionState mainState;
    mainState.fn = program->functions[0].get();
    mainState.index = 0;
    mainState.base = m_input.globalBase;
    mainState.varTop = m_input.globalBase;
    mainState.tempTop = m_input.globalBase;
    mainState.maxReg = m_input.globalBase;
    m_fs = &mainState;

    try {
        if (!source.uses.empty())
            error(source.usesPos, "File not found: '" + source.uses.front() + "'");
        // ExceptionClassName / ExceptionMessage: globals of the global unit, so a script may shadow them.
        program->exceptionClassSlot = newGlobal();
        program->exceptionMessageSlot = newGlobal();
        auto addException = [&](const char* name, std::uint32_t slot) {
            Symbol s;
            s.kind = Symbol::Kind::Variable;
            s.name = name;
            s.type = TypeKind::String;
            s.typeName = "String";
            s.slot = slot;
            m_scopes.front().names.emplace(nameKey(std::string_view(name)), std::move(s));
            program->globalInitialValues.push_back({ slot, Value(std::u32string()) });
        };
        addException("ExceptionClassName", program->exceptionClassSlot);
        addException("ExceptionMessage", program->exceptionMessageSlot);
        declareBlock(source.main, m_scopes.back(), true, *program);
    } catch (const CompileAbort&) {
    }
    if (!diagnostics.empty())
        return nullptr;

    // Routine bodies, then the main block.
    std::function<void(const Routine&)> compileNested;
    for (const Decl& decl : source.main.decls) {
        if (decl.kind == Decl::Kind::Routine) {
            try {
                m_scopes.back().innerLimit = m_scopeOrders[decl.routine.get()];
                compileRoutine(*decl.routine, m_routineIndex[decl.routine.get()], *program);
            } catch (const CompileAbort&) {
            }
            m_fs = &mainState;
        }
    }
    m_scopes.back().innerLimit = INT_MAX;
    m_fs = &mainState;
    try {
        compileInitialisers(source.main);
        if (source.main.body)
            statementSafe(*source.main.body);
    } catch (const CompileAbort&) {
    }
    m_currentPos = source.main.endPos;
    for (std::size_t j : mainState.exitJumps)
        patch(j, here());
    emit(Op::Return);
    if (!diagnostics.empty())
        return nullptr;
    finishFunction(*program);
    placeGlobals(*program);
    return program;
}

// Moves the script globals behind the main block's frame.
void Compiler::placeGlobals(Program& program)
{
    std::uint32_t start = program.globalEnd;
    auto relocate = [&](std::uint32_t& slot) {
        if (slot >= kGlobalTag && slot < kGlobalTagEnd)
            slot = start + (slot - kGlobalTag);
    };
    for (auto& fn : program.functions) {
        for (Instr& instr : fn->code) {
            relocate(instr.a);
            relocate(instr.b);
            relocate(instr.c);
        }
    }
    for (auto& init : program.globalInitialValues)
        relocate(init.first);
    for (GlobalSymbol& g : program.globals)
        relocate(g.slot);
    relocate(program.exceptionClassSlot);
    relocate(program.exceptionMessageSlot);
    program.globalEnd = start + m_globalCount;
}

// Registers the declarations of a block in textual order: constants and variables become
// visible from here on, routines everywhere in the scope (hoisting).
void Compiler::declareBlock(const Routine& routine, Scope& scope, bool topLevel, Program& program)
{
    // Routines first (hoisting), with the order number of their place in the text.
    int order = m_order;
    for (const Decl& decl : routine.decls) {
        if (decl.kind != Decl::Kind::Routine)
            continue;
        const Routine& r = *decl.routine;
        auto fn = std::make_unique<Function>();
        fn->name = r.name;
        fn->isFunction = r.isFunction;
        auto index = static_cast<std::uint32_t>(program.functions.size());
        program.functions.push_back(std::move(fn));
        m_routineIndex[&r] = index;
        Symbol s;
        s.kind = Symbol::Kind::Routine;
        s.routine = index;
        m_currentPos = r.pos;
        declare(r.pos, r.name, std::move(s));
        if (topLevel)
            program.routineIndex[nameKey(r.name)] = index;
    }
    m_order = order;
    for (const Decl& decl : routine.decls) {
        m_currentPos = decl.kind == Decl::Kind::Const ? decl.constant->pos
                       : decl.kind == Decl::Kind::Var ? decl.variable->pos
                                                      : decl.routine->pos;
        try {
            if (decl.kind == Decl::Kind::Const) {
                const ConstDecl& c = *decl.constant;
                std::optional<Value> value = constantValue(*c.value);
                if (!value)
                    error(c.value->pos, "Constant expression expected");
                Symbol s;
                s.kind = Symbol::Kind::Constant;
                s.type = kindOfValue(*value);
                s.typeName = typeKindName(s.type);
                s.constant = *value;
                declare(c.pos, c.name, s);
                if (topLevel) {
                    program.globals.push_back({ c.name, 0, s.type, s.typeName, true, *value });
                    program.globalIndex[nameKey(c.name)] = program.globals.size() - 1;
                }
            } else if (decl.kind == Decl::Kind::Var) {
                declareVariable(*decl.variable, scope, topLevel, program);
            } else {
                m_scopeOrders[decl.routine.get()] = m_order++;
                // Signature now, so calls compiled before the body know the parameters.
                Function& fn = *program.functions[m_routineIndex[decl.routine.get()]];
                const Routine& r = *decl.routine;
                fn.paramCount = static_cast<std::uint32_t>(r.params.size());
                for (const Param& p : r.params) {
                    std::string typeName;
                    TypeKind kind = resolveType(p.type, typeName);
                    fn.paramTypes.push_back(kind);
                    fn.paramTypeNames.push_back(typeName);
                    fn.varParams.push_back(p.mode == ParamMode::Var);
                    fn.hasVarParams = fn.hasVarParams || p.mode == ParamMode::Var;
                    if (p.defaultValue) {
                        std::optional<Value> v = constantValue(*p.defaultValue);
                        if (!v)
                            error(p.defaultValue->pos, "Constant expression expected");
                        fn.hasDefault.push_back(true);
                        fn.defaults.push_back(*v);
                    } else {
                        if (!fn.hasDefault.empty() && fn.hasDefault.back())
                            error(p.pos, "Default parameter required for '" + p.name + "'");
                        fn.hasDefault.push_back(false);
                        fn.defaults.emplace_back();
                    }
                }
                if (r.isFunction)
                    fn.resultType = resolveType(r.resultType, fn.resultTypeName);
            }
        } catch (const CompileAbort&) {
            if (diagnostics.size() >= 20)
                throw;
        }
    }
}

Value Compiler::arrayValue(const TypeRef& type)
{
    std::vector<ArrayBounds> dims;
    if (type.dimensions.empty())
        dims.push_back({ 0, 0 });
    for (const ArrayDimension& d : type.dimensions) {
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
            b = { 0, high->rawInteger() - 1 };
        }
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

void Compiler::declareVariable(const VarDecl& decl, Scope& scope, bool topLevel, Program& program)
{
    (void)scope;
    std::string typeName;
    TypeKind kind = resolveType(decl.type, typeName);
    for (const VarName& n : decl.names) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.type = kind;
        s.typeName = typeName;
        Value initial = kind == TypeKind::Array ? arrayValue(decl.type) : defaultValueOf(kind);
        if (topLevel) {
            s.storage = Symbol::Storage::Global;
            s.slot = newGlobal();
            program.globalInitialValues.push_back({ s.slot, initial });
        } else {
            s.storage = Symbol::Storage::Frame;
            s.slot = newVariable();
            s.owner = m_fs->index;
            m_fs->initialValues.push_back({ s.slot, initial });
        }
        declare(n.pos, n.name, s);
        if (topLevel) {
            program.globals.push_back({ n.name, s.slot, kind, typeName, false, {} });
            program.globalIndex[nameKey(n.name)] = program.globals.size() - 1;
        }
    }
}

void Compiler::compileRoutine(const Routine& routine, std::uint32_t index, Program& program)
{
    FunctionState* outer = m_fs;
    FunctionState state;
    state.fn = program.functions[index].get();
    state.index = index;
    state.routineKey = nameKey(routine.name);
    m_fs = &state;
    m_scopes.emplace_back();
    m_scopes.back().function = index;
    struct ScopeGuard {
        Compiler& c;
        FunctionState* outer;
        ~ScopeGuard()
        {
            c.m_scopes.pop_back();
            c.m_fs = outer;
        }
    } guard { *this, outer };

    Function& fn = *state.fn;
    m_currentPos = routine.pos;
    for (std::size_t i = 0; i < routine.params.size(); ++i) {
        const Param& p = routine.params[i];
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.storage = Symbol::Storage::Frame;
        s.slot = newVariable();
        s.owner = index;
        s.type = fn.paramTypes[i];
        s.typeName = fn.paramTypeNames[i];
        s.isParam = true;
        declare(p.pos, p.name, s);
    }
    if (routine.isFunction) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.storage = Symbol::Storage::Frame;
        s.slot = newVariable();
        s.owner = index;
        s.type = fn.resultType;
        s.typeName = fn.resultTypeName;
        s.isResult = true;
        state.resultReg = s.slot;
        fn.resultRegister = s.slot;
        declare(routine.pos, "Result", s);
    }
    if (!routine.decls.empty() && !m_nested) {
        for (const Decl& d : routine.decls) {
            if (d.kind == Decl::Kind::Routine)
                error(d.routine->pos, "Nested routines are not supported in this syntax");
        }
    }
    declareBlock(routine, m_scopes.back(), false, program);
    if (!diagnostics.empty())
        throw CompileAbort {};
    // Nested routines.
    for (const Decl& decl : routine.decls) {
        if (decl.kind != Decl::Kind::Routine)
            continue;
        m_scopes.back().innerLimit = m_scopeOrders[decl.routine.get()];
        try {
            compileRoutine(*decl.routine, m_routineIndex[decl.routine.get()], program);
        } catch (const CompileAbort&) {
        }
        m_fs = &state;
    }
    m_scopes.back().innerLimit = INT_MAX;
    state.tempTop = state.varTop;
    compileInitialisers(routine);
    if (routine.body)
        statementSafe(*routine.body);
    m_currentPos = routine.endPos;
    for (std::size_t j : state.exitJumps)
        patch(j, here());
    emit(Op::Return);
    finishFunction(program);
}

void Compiler::compileInitialisers(const Routine& routine)
{
    for (const Decl& decl : routine.decls) {
        if (decl.kind != Decl::Kind::Var || !decl.variable->init)
            continue;
        const VarDecl& v = *decl.variable;
        m_currentPos = v.pos;
        try {
            for (const VarName& n : v.names) {
                NameExpr target(n.pos);
                target.name = n.name;
                assignExpression(target, *v.init, v.pos);
            }
        } catch (const CompileAbort&) {
            if (diagnostics.size() >= 20)
                throw;
        }
    }
}

// Moves the constants behind the temporaries and records the frame layout.
void Compiler::finishFunction(Program& program)
{
    FunctionState& fs = *m_fs;
    Function& fn = *fs.fn;
    std::uint32_t constBase = fs.maxReg;
    auto relocate = [&](std::uint32_t& operand) {
        if (operand >= kConstTag && operand < kConstTagEnd)
            operand = constBase + (operand - kConstTag);
    };
    for (Instr& instr : fn.code) {
        relocate(instr.a);
        relocate(instr.b);
        relocate(instr.c);
    }
    // A jump to a Return is a Return.
    for (Instr& instr : fn.code) {
        if (instr.op == Op::Jump && instr.b < fn.code.size() && fn.code[instr.b].op == Op::Return)
            instr = fn.code[instr.b];
    }
    std::uint32_t end = constBase + static_cast<std::uint32_t>(fs.constants.size());
    if (fs.index == 0) {
        program.globalEnd = end;
        for (std::size_t i = 0; i < fs.constants.size(); ++i)
            program.globalInitialValues.push_back({ constBase + static_cast<std::uint32_t>(i), fs.constants[i] });
        for (auto& init : fs.initialValues)
            program.globalInitialValues.push_back(init);
    } else {
        fn.frameSize = end;
        fn.saveSize = constBase;
        fn.frame.assign(end, Value());
        for (auto& [slot, value] : fs.initialValues)
            fn.frame[slot] = value;
        for (std::size_t i = 0; i < fs.constants.size(); ++i)
            fn.frame[constBase + i] = fs.constants[i];
    }
}

// ---- statements

void Compiler::statementSafe(const Stmt& stmt)
{
    try {
        statement(stmt);
    } catch (const CompileAbort&) {
        if (diagnostics.size() >= 20)
            throw;
    }
}

void Compiler::statement(const Stmt& stmt)
{
    m_currentPos = stmt.pos;
    m_fs->tempTop = m_fs->varTop;
    if (stmt.kind == StmtKind::Block) {
        for (const StmtPtr& s : static_cast<const BlockStmt&>(stmt).statements)
            statementSafe(*s);
        return;
    }
    if (stmt.kind == StmtKind::Empty)
        return;
    if (m_emitLines)
        emit(Op::Line, static_cast<std::uint32_t>(stmt.pos.line), static_cast<std::uint32_t>(stmt.pos.column));
    switch (stmt.kind) {
    case StmtKind::Assign: assignment(static_cast<const AssignStmt&>(stmt)); break;
    case StmtKind::Expr: {
        const Expr& e = *static_cast<const ExprStmt&>(stmt).expr;
        if (e.kind == ExprKind::Call) {
            const auto& call = static_cast<const CallExpr&>(e);
            callExpr(*call.callee, &call.args, call.pos, std::nullopt, false);
        } else if (e.kind == ExprKind::Name || e.kind == ExprKind::Member) {
            callExpr(e, nullptr, e.pos, std::nullopt, false);
        } else {
            error(e.pos, "Statement expected");
        }
        break;
    }
    case StmtKind::If: ifStatement(static_cast<const IfStmt&>(stmt)); break;
    case StmtKind::Case: caseStatement(static_cast<const CaseStmt&>(stmt)); break;
    case StmtKind::For: forStatement(static_cast<const ForStmt&>(stmt)); break;
    case StmtKind::CFor: cForStatement(static_cast<const CForStmt&>(stmt)); break;
    case StmtKind::While: whileStatement(static_cast<const WhileStmt&>(stmt)); break;
    case StmtKind::Repeat: repeatStatement(static_cast<const RepeatStmt&>(stmt)); break;
    case StmtKind::Try: tryStatement(static_cast<const TryStmt&>(stmt)); break;
    case StmtKind::Break: jumpOut(Control::Kind::Loop, stmt.pos, false); break;
    case StmtKind::Continue: jumpOut(Control::Kind::Loop, stmt.pos, true); break;
    case StmtKind::Exit: exitStatement(); break;
    case StmtKind::Return: {
        const auto& r = static_cast<const ReturnStmt&>(stmt);
        if (r.value) {
            if (m_fs->index == 0 || !m_fs->fn->isFunction)
                error(r.pos, "Return value not allowed here");
            NameExpr target(r.pos);
            target.name = "Result";
            assignExpression(target, *r.value, r.pos);
        }
        exitStatement();
        break;
    }
    case StmtKind::With: withStatement(static_cast<const WithStmt&>(stmt)); break;
    case StmtKind::Delete: {
        const Expr& object = *static_cast<const DeleteStmt&>(stmt).object;
        memberRead(object, "Free", {}, stmt.pos, std::nullopt);
        break;
    }
    case StmtKind::Decl: declStatement(static_cast<const DeclStmt&>(stmt)); break;
    default: break;
    }
}

void Compiler::declStatement(const DeclStmt& stmt)
{
    bool topLevel = m_fs->index == 0;
    declareVariable(stmt.decl, m_scopes.back(), topLevel, *m_program);
    if (stmt.decl.init) {
        for (const VarName& n : stmt.decl.names) {
            NameExpr target(n.pos);
            target.name = n.name;
            assignExpression(target, *stmt.decl.init, stmt.pos);
        }
    }
}

void Compiler::assignment(const AssignStmt& stmt)
{
    if (stmt.op == AssignOp::Assign) {
        assignExpression(*stmt.target, *stmt.value, stmt.pos);
        return;
    }
    // a op= b  ->  a := a op b
    BinaryExpr combined(stmt.pos);
    combined.op = stmt.op == AssignOp::Add        ? BinaryOp::Add
                  : stmt.op == AssignOp::Subtract ? BinaryOp::Subtract
                  : stmt.op == AssignOp::Multiply ? BinaryOp::Multiply
                                                  : BinaryOp::Divide;
    Operand left = expr(*stmt.target);
    Operand right = expr(*stmt.value);
    std::uint32_t result = temp();
    emit(binaryOpcode(combined.op), result, left.reg, right.reg);
    TypeKind type = left.type;
    if (combined.op == BinaryOp::Divide || (left.type == TypeKind::Integer && right.type == TypeKind::Real))
        type = left.type == TypeKind::Variant ? TypeKind::Variant : TypeKind::Real;
    storeTo(*stmt.target, result, type, typeKindName(type), true);
}

const Symbol* Compiler::variableOf(const Expr& e)
{
    if (e.kind != ExprKind::Name)
        return nullptr;
    const auto& n = static_cast<const NameExpr&>(e);
    Symbol* s = lookupName(n.name, n.pos);
    if (s && s->kind == Symbol::Kind::Variable)
        return s;
    return nullptr;
}

void Compiler::assignExpression(const Expr& target, const Expr& value, SourcePos pos)
{
    m_currentPos = pos;
    // Fast path: a variable of this frame receives the value directly.
    if (target.kind == ExprKind::Name && !isWithMember(static_cast<const NameExpr&>(target).name)) {
        const auto& n = static_cast<const NameExpr&>(target);
        Symbol* s = lookupName(n.name, n.pos);
        if (s->kind == Symbol::Kind::Routine && m_fs->index != 0 && m_fs->fn->isFunction
            && nameKey(n.name) == m_fs->routineKey) {
            // Extension: FuncName := value assigns Result.
            NameExpr result(n.pos);
            result.name = "Result";
            assignExpression(result, value, pos);
            return;
        }
        if (s->kind != Symbol::Kind::Variable)
            error(n.pos, "Left side cannot be assigned to");
        bool local = s->storage == Symbol::Storage::Frame ? s->owner == m_fs->index : m_fs->index == 0;
        if (local) {
            std::uint32_t mark = m_fs->tempTop;
            Operand v = expr(value);
            if (!assignable(s->type, v.type))
                error(value.pos, "Incompatible types: '" + s->typeName + "' and '" + v.typeName + "'");
            bool convert = s->type != TypeKind::Variant && s->type != TypeKind::Array && s->type != v.type
                           && !(isTextType(s->type) && isTextType(v.type));
            m_fs->tempTop = mark;
            // A value just computed into a temporary by one instruction: write the variable instead.
            if (v.reg >= mark && v.reg < kConstTag && !convert && m_retargetable != SIZE_MAX
                && m_retargetable + 1 == here() && m_fs->fn->code.back().a == v.reg) {
                m_fs->fn->code.back().a = s->slot;
                return;
            }
            emit(convert ? Op::Convert : Op::Move, s->slot, v.reg, static_cast<std::uint32_t>(s->type));
            return;
        }
    }
    Operand v = expr(value);
    storeTo(target, v.reg, v.type, v.typeName, true);
}

// Stores register valueReg into a designator, converting to a typed variable's type.
void Compiler::storeTo(const Expr& target, std::uint32_t valueReg, TypeKind valueType, const std::string& valueTypeName,
                       bool checkTypes)
{
    if (target.kind == ExprKind::Member) { // obj.Member := value
        const auto& m = static_cast<const MemberExpr&>(target);
        Operand o = expr(*m.object);
        objectCall("__SetMember", o.reg, m.member, {}, valueReg, m.memberPos, std::nullopt);
        return;
    }
    if (target.kind == ExprKind::Index && static_cast<const IndexExpr&>(target).base->kind == ExprKind::Member) {
        const auto& ix = static_cast<const IndexExpr&>(target);
        const auto& m = static_cast<const MemberExpr&>(*ix.base);
        std::vector<const Expr*> indices;
        for (const ExprPtr& i : ix.indices)
            indices.push_back(i.get());
        Operand o = expr(*m.object);
        objectCall("__SetMember", o.reg, m.member, indices, valueReg, m.memberPos, std::nullopt);
        return;
    }
    if (target.kind == ExprKind::Name && isWithMember(static_cast<const NameExpr&>(target).name)) {
        objectCall("__SetMember", m_fs->withObjects.back(), static_cast<const NameExpr&>(target).name, {}, valueReg,
                   target.pos, std::nullopt);
        return;
    }
    if (target.kind == ExprKind::Name) {
        const auto& n = static_cast<const NameExpr&>(target);
        Symbol* s = lookupName(n.name, n.pos);
        if (s->kind == Symbol::Kind::Routine && m_fs->index != 0 && m_fs->fn->isFunction
            && nameKey(n.name) == m_fs->routineKey) {
            NameExpr result(n.pos);
            result.name = "Result";
            storeTo(result, valueReg, valueType, valueTypeName, checkTypes);
            return;
        }
        if (s->kind != Symbol::Kind::Variable)
            error(n.pos, "Left side cannot be assigned to");
        if (checkTypes && !assignable(s->type, valueType))
            error(target.pos, "Incompatible types: '" + s->typeName + "' and '" + valueTypeName + "'");
        bool convert = s->type != TypeKind::Variant && s->type != TypeKind::Array && s->type != valueType
                       && !(isTextType(s->type) && isTextType(valueType));
        std::uint32_t reg = valueReg;
        bool local = s->storage == Symbol::Storage::Frame ? s->owner == m_fs->index : m_fs->index == 0;
        if (local) {
            emit(convert ? Op::Convert : Op::Move, s->slot, reg, static_cast<std::uint32_t>(s->type));
            return;
        }
        if (convert) {
            std::uint32_t t = temp();
            emit(Op::Convert, t, reg, static_cast<std::uint32_t>(s->type));
            reg = t;
        }
        if (s->storage == Symbol::Storage::Global)
            emit(Op::SetGlobal, s->slot, reg);
        else
            emit(Op::SetOuter, s->slot, reg, s->owner);
        return;
    }
    if (target.kind == ExprKind::Index) {
        const auto& ix = static_cast<const IndexExpr&>(target);
        std::vector<const Expr*> flat;
        const Expr& baseExpr = flattenIndex(ix, flat); // a[i][j] := v writes a[i, j] (or a's element's element)
        const Symbol* s = baseExpr.kind == ExprKind::Name ? variableOf(baseExpr) : nullptr;
        if (!s) {
            if (baseExpr.kind == ExprKind::Name) {
                lookupName(static_cast<const NameExpr&>(baseExpr).name, baseExpr.pos);
                error(baseExpr.pos, "Left side cannot be assigned to");
            }
            error(target.pos, "Left side cannot be assigned to");
        }
        if (s->type != TypeKind::Variant && s->type != TypeKind::Array && !isTextType(s->type) && s->type != TypeKind::Object)
            error(baseExpr.pos, "Array type required");
        if (flat.size() > 64)
            error(target.pos, "Too many indices");
        auto count = static_cast<std::uint32_t>(flat.size());
        std::uint32_t first = 0;
        if (count == 1) {
            first = expr(*flat[0]).reg;
        } else {
            first = temps(count);
            for (std::uint32_t i = 0; i < count; ++i)
                expr(*flat[i], first + i);
        }
        if (isTextType(s->type) && checkTypes && !assignable(TypeKind::String, valueType))
            error(target.pos, "Incompatible types: 'Char' and '" + valueTypeName + "'");
        bool local = s->storage == Symbol::Storage::Frame ? s->owner == m_fs->index : m_fs->index == 0;
        if (local) {
            emit(Op::SetIndex, s->slot, first, valueReg, static_cast<std::uint16_t>(count));
        } else if (s->storage == Symbol::Storage::Global) {
            emit(Op::SetIndexGlobal, s->slot, first, valueReg, static_cast<std::uint16_t>(count));
        } else {
            std::uint32_t t = temp();
            emit(Op::GetOuter, t, s->slot, s->owner);
            emit(Op::SetIndex, t, first, valueReg, static_cast<std::uint16_t>(count));
            emit(Op::SetOuter, s->slot, t, s->owner);
        }
        return;
    }
    error(target.pos, "Left side cannot be assigned to");
}

namespace {

// A comparison, or and/or of comparisons: always a Boolean, so its short-circuit evaluation can
// be compiled as jumps without computing the value.
bool isBooleanTest(const Expr& e)
{
    if (e.kind != ExprKind::Binary)
        return false;
    const auto& b = static_cast<const BinaryExpr&>(e);
    if (isComparison(b.op))
        return true;
    return (b.op == BinaryOp::And || b.op == BinaryOp::Or) && isBooleanTest(*b.left) && isBooleanTest(*b.right);
}

} // namespace

// Emits jumps taken when the condition's truth equals jumpWhen.
void Compiler::condition(const Expr& e, bool jumpWhen, std::vector<std::size_t>& jumps)
{
    // (a < b) and (c > d): one compare-and-jump per comparison, in the order and with the short
    // circuit of the value's evaluation (the right side only when the left does not decide).
    if (e.kind == ExprKind::Binary) {
        const auto& b = static_cast<const BinaryExpr&>(e);
        if ((b.op == BinaryOp::And || b.op == BinaryOp::Or) && isBooleanTest(e)) {
            const bool isAnd = b.op == BinaryOp::And;
            if (jumpWhen != isAnd) {
                // and, jumping when false / or, jumping when true: either side decides alone.
                condition(*b.left, jumpWhen, jumps);
                condition(*b.right, jumpWhen, jumps);
            } else {
                std::vector<std::size_t> decided;
                condition(*b.left, !jumpWhen, decided);
                condition(*b.right, jumpWhen, jumps);
                for (std::size_t j : decided)
                    patch(j, here());
            }
            return;
        }
    }
    std::uint32_t mark = m_fs->tempTop;
    Operand c = expr(e);
    // A comparison computed by the last instruction becomes one compare-and-jump.
    if (e.kind == ExprKind::Binary && m_retargetable != SIZE_MAX && m_retargetable + 1 == here()) {
        Instr& last = m_fs->fn->code.back();
        if (isComparisonOp(last.op) && last.a == c.reg) {
            Op comparison = last.op;
            std::uint32_t left = last.b;
            last.op = Op::CompareJump;
            last.a = left;
            last.b = 0;
            last.d = static_cast<std::uint16_t>(static_cast<std::uint16_t>(comparison) | (jumpWhen ? kJumpWhenTrue : 0U));
            jumps.push_back(here() - 1);
            m_retargetable = SIZE_MAX;
            m_fs->tempTop = mark;
            return;
        }
    }
    if (c.type != TypeKind::Variant && c.type != TypeKind::Boolean && !isNumericType(c.type) && !isTextType(c.type))
        error(e.pos, "Incompatible types: 'Boolean' and '" + c.typeName + "'");
    jumps.push_back(emit(jumpWhen ? Op::JumpIfTrue : Op::JumpIfFalse, c.reg));
    m_fs->tempTop = mark;
}

void Compiler::ifStatement(const IfStmt& stmt)
{
    std::vector<std::size_t> toElse;
    condition(*stmt.condition, false, toElse);
    if (stmt.then)
        statementSafe(*stmt.then);
    if (stmt.otherwise) {
        std::size_t toEnd = emit(Op::Jump);
        for (std::size_t j : toElse)
            patch(j, here());
        statementSafe(*stmt.otherwise);
        patch(toEnd, here());
    } else {
        for (std::size_t j : toElse)
            patch(j, here());
    }
}

void Compiler::caseStatement(const CaseStmt& stmt)
{
    std::uint32_t selectorReg = temp();
    std::uint32_t saveVarTop = m_fs->varTop;
    Operand sel = expr(*stmt.selector, selectorReg);
    // Keep the selector alive across the branches.
    m_fs->varTop = m_fs->tempTop;
    std::vector<std::size_t> toEnd;
    try {
        for (const CaseBranch& branch : stmt.branches) {
            std::vector<std::size_t> toBody;
            for (const RangeItem& item : branch.labels) {
                std::uint32_t mark = m_fs->tempTop;
                Operand low = expr(*item.low);
                if (!assignable(sel.type, low.type) && !(isNumericType(sel.type) && isNumericType(low.type)))
                    error(item.low->pos, "Incompatible types: '" + sel.typeName + "' and '" + low.typeName + "'");
                std::uint32_t t = temp();
                if (!item.high) {
                    emit(Op::Eq, t, selectorReg, low.reg);
                    toBody.push_back(emit(Op::JumpIfTrue, t));
                } else {
                    Operand high = expr(*item.high);
                    emit(Op::Ge, t, selectorReg, low.reg);
                    std::size_t skip = emit(Op::JumpIfFalse, t);
                    emit(Op::Le, t, selectorReg, high.reg);
                    toBody.push_back(emit(Op::JumpIfTrue, t));
                    patch(skip, here());
                }
                m_fs->tempTop = mark;
            }
            std::size_t toNext = emit(Op::Jump);
            for (std::size_t j : toBody)
                patch(j, here());
            if (branch.body)
                statementSafe(*branch.body);
            m_fs->tempTop = m_fs->varTop;
            toEnd.push_back(emit(Op::Jump));
            patch(toNext, here());
        }
        if (stmt.otherwise)
            statementSafe(*stmt.otherwise);
    } catch (const CompileAbort&) {
        m_fs->varTop = saveVarTop;
        throw;
    }
    for (std::size_t j : toEnd)
        patch(j, here());
    m_fs->varTop = saveVarTop;
    m_fs->tempTop = saveVarTop;
}

void Compiler::endLoop(Control& loop, std::size_t continueTarget, std::size_t breakTarget)
{
    for (std::size_t j : loop.continueJumps)
        patch(j, continueTarget);
    for (std::size_t j : loop.breakJumps)
        patch(j, breakTarget);
}

void Compiler::forStatement(const ForStmt& stmt)
{
    const auto& nameNode = static_cast<const NameExpr&>(*stmt.variable);
    Symbol* var = lookupName(nameNode.name, nameNode.pos);
    if (var->kind != Symbol::Kind::Variable || var->isParam
        || !(var->type == TypeKind::Integer || var->type == TypeKind::Real || var->type == TypeKind::Variant
             || var->type == TypeKind::Enum))
        error(stmt.variable->pos, "For-loop variable must be a numeric variable");
    Symbol variable = *var;
    std::uint32_t saveVarTop = m_fs->varTop;
    std::uint32_t counter = temps(stmt.step ? 3 : 2);
    Operand from = expr(*stmt.from, counter);
    Operand to = expr(*stmt.to, counter + 1);
    TypeKind boundTarget = variable.type == TypeKind::Variant ? TypeKind::Variant
                           : stmt.step                        ? variable.type
                                                              : TypeKind::Integer;
    if (!assignable(boundTarget, from.type) && !(variable.type == TypeKind::Real && isNumericType(from.type)))
        error(stmt.from->pos, "Incompatible types: '" + variable.typeName + "' and '" + from.typeName + "'");
    if (!assignable(boundTarget, to.type) && !(variable.type == TypeKind::Real && isNumericType(to.type)))
        error(stmt.to->pos, "Incompatible types: '" + variable.typeName + "' and '" + to.typeName + "'");
    if (stmt.step)
        expr(*stmt.step, counter + 2);
    bool local = variable.storage == Symbol::Storage::Frame ? variable.owner == m_fs->index : m_fs->index == 0;
    std::uint32_t varReg = local ? variable.slot : temp();
    m_fs->varTop = m_fs->tempTop;
    Op prep = stmt.step ? Op::StepPrep : stmt.downto ? Op::ForPrepDown : Op::ForPrep;
    Op loop = stmt.step ? Op::StepLoop : stmt.downto ? Op::ForLoopDown : Op::ForLoop;
    std::size_t prepAt = emit(prep, counter, 0, varReg);
    std::size_t bodyStart = here();
    if (!local) {
        if (variable.storage == Symbol::Storage::Global)
            emit(Op::SetGlobal, variable.slot, varReg);
        else
            emit(Op::SetOuter, variable.slot, varReg, variable.owner);
    }
    m_fs->controls.push_back({ Control::Kind::Loop, {}, {}, 0, 0, {}, false, false, false });
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->controls.pop_back();
        m_fs->varTop = saveVarTop;
        throw;
    }
    std::size_t continueTarget = here();
    emit(loop, counter, static_cast<std::uint32_t>(bodyStart), varReg);
    patch(prepAt, here());
    endLoop(m_fs->controls.back(), continueTarget, here());
    m_fs->controls.pop_back();
    m_fs->varTop = saveVarTop;
    m_fs->tempTop = saveVarTop;
}

void Compiler::whileStatement(const WhileStmt& stmt)
{
    std::size_t top = here();
    std::vector<std::size_t> toEnd;
    condition(*stmt.condition, false, toEnd);
    m_fs->controls.push_back({ Control::Kind::Loop, {}, {}, 0, 0, {}, false, false, false });
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->controls.pop_back();
        throw;
    }
    emitJumpBack(top);
    for (std::size_t j : toEnd)
        patch(j, here());
    endLoop(m_fs->controls.back(), top, here());
    m_fs->controls.pop_back();
}

void Compiler::repeatStatement(const RepeatStmt& stmt)
{
    std::size_t top = here();
    m_fs->controls.push_back({ Control::Kind::Loop, {}, {}, 0, 0, {}, false, false, false });
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->controls.pop_back();
        throw;
    }
    std::size_t continueTarget = here();
    m_currentPos = stmt.condition->pos;
    std::uint32_t mark = m_fs->tempTop;
    Operand c = expr(*stmt.condition);
    m_fs->tempTop = mark;
    // repeat ... until c: loop back while c is false; do ... while c: loop back while c is true.
    std::size_t exitJump = emit(stmt.loopWhile ? Op::JumpIfFalse : Op::JumpIfTrue, c.reg);
    emitJumpBack(top);
    patch(exitJump, here());
    endLoop(m_fs->controls.back(), continueTarget, here());
    m_fs->controls.pop_back();
}

void Compiler::cForStatement(const CForStmt& stmt)
{
    for (const StmtPtr& s : stmt.init)
        statementSafe(*s);
    std::size_t top = here();
    std::vector<std::size_t> toEnd;
    if (stmt.condition)
        condition(*stmt.condition, false, toEnd);
    m_fs->controls.push_back({ Control::Kind::Loop, {}, {}, 0, 0, {}, false, false, false });
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->controls.pop_back();
        throw;
    }
    std::size_t continueTarget = here();
    for (const StmtPtr& s : stmt.step)
        statementSafe(*s);
    emitJumpBack(top);
    for (std::size_t j : toEnd)
        patch(j, here());
    endLoop(m_fs->controls.back(), continueTarget, here());
    m_fs->controls.pop_back();
}

// try-finally: the completion register says how the protected block ended (0 normally, 1 by an
// error whose message is in the next register, 2 exit, 3 break, 4 continue); EndFinally then
// resumes that way.
void Compiler::tryStatement(const TryStmt& stmt)
{
    std::uint32_t saveVarTop = m_fs->varTop;
    std::uint32_t completion = temps(2);
    m_fs->varTop = m_fs->tempTop;
    bool isFinally = stmt.tryKind == TryKind::Finally;
    std::size_t tryAt = emit(Op::Try, completion, 0, 0,
                             static_cast<std::uint16_t>(isFinally ? HandlerKind::Finally : HandlerKind::Except));
    Control control {
        isFinally ? Control::Kind::TryFinally : Control::Kind::TryExcept, {}, {}, completion, 0, {}, false, false, false
    };
    m_fs->controls.push_back(control);
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->controls.pop_back();
        m_fs->varTop = saveVarTop;
        throw;
    }
    Control done = std::move(m_fs->controls.back());
    m_fs->controls.pop_back();
    emit(Op::EndTry);
    if (!isFinally) {
        std::size_t toEnd = emit(Op::Jump);
        patch(tryAt, here());
        if (stmt.handler)
            statementSafe(*stmt.handler);
        patch(toEnd, here());
    } else {
        emit(Op::SetInt, completion, static_cast<std::uint32_t>(Completion::Normal));
        patch(tryAt, here());
        for (std::size_t j : done.finallyJumps)
            patch(j, here());
        if (stmt.handler)
            statementSafe(*stmt.handler);
        emit(Op::EndFinally, completion);
        // Resume slots for codes 2 (exit), 3 (break), 4 (continue), then the normal path.
        std::size_t exitSlot = emit(Op::Jump);
        std::size_t breakSlot = emit(Op::Jump);
        std::size_t continueSlot = emit(Op::Jump);
        std::size_t normal = emit(Op::Jump);
        patch(exitSlot, here());
        if (done.exitUsed)
            exitStatement();
        patch(breakSlot, here());
        if (done.breakUsed)
            jumpOut(Control::Kind::Loop, stmt.pos, false);
        patch(continueSlot, here());
        if (done.continueUsed)
            jumpOut(Control::Kind::Loop, stmt.pos, true);
        patch(normal, here());
    }
    m_fs->varTop = saveVarTop;
    m_fs->tempTop = saveVarTop;
}

// break / continue: leave try blocks between here and the innermost loop.
void Compiler::jumpOut(Control::Kind, SourcePos pos, bool isContinue)
{
    auto& controls = m_fs->controls;
    for (std::size_t i = controls.size(); i-- > 0;) {
        Control& c = controls[i];
        if (c.kind == Control::Kind::Loop) {
            std::size_t j = emit(Op::Jump);
            (isContinue ? c.continueJumps : c.breakJumps).push_back(j);
            return;
        }
        emit(Op::EndTry);
        if (c.kind == Control::Kind::TryFinally) {
            emit(Op::SetInt, c.completionRegister,
                 static_cast<std::uint32_t>(isContinue ? Completion::Continue : Completion::Break));
            c.finallyJumps.push_back(emit(Op::Jump));
            (isContinue ? c.continueUsed : c.breakUsed) = true;
            return;
        }
    }
    error(pos, isContinue ? "'continue' outside of a loop" : "'break' outside of a loop");
}

void Compiler::exitStatement()
{
    auto& controls = m_fs->controls;
    for (std::size_t i = controls.size(); i-- > 0;) {
        Control& c = controls[i];
        if (c.kind == Control::Kind::Loop)
            continue;
        emit(Op::EndTry);
        if (c.kind == Control::Kind::TryFinally) {
            emit(Op::SetInt, c.completionRegister, static_cast<std::uint32_t>(Completion::Exit));
            c.finallyJumps.push_back(emit(Op::Jump));
            c.exitUsed = true;
            return;
        }
    }
    m_fs->exitJumps.push_back(emit(Op::Jump));
}

// ---- expressions

Operand Compiler::place(Operand op, std::optional<std::uint32_t> want)
{
    if (want && op.reg != *want) {
        emit(Op::Move, *want, op.reg);
        op.reg = *want;
    }
    return op;
}

Operand Compiler::expr(const Expr& e, std::optional<std::uint32_t> want)
{
    if (++m_depth > kMaxExpressionDepth) {
        m_depth = 0;
        error(e.pos, "Expression too complex");
    }
    struct DepthGuard {
        int& depth;
        ~DepthGuard()
        {
            if (depth > 0)
                --depth;
        }
    } guard { m_depth };
    if (e.kind == ExprKind::Unary || e.kind == ExprKind::Binary || e.kind == ExprKind::Name) {
        if (std::optional<Value> v = constantValue(e)) {
            Operand op;
            op.reg = constant(*v);
            op.type = kindOfValue(*v);
            op.typeName = typeKindName(op.type);
            if (e.kind == ExprKind::Name) {
                const auto& n = static_cast<const NameExpr&>(e);
                const Symbol* s = lookup(nameKey(n.name));
                if (s && s->kind == Symbol::Kind::Constant) {
                    op.type = s->type;
                    op.typeName = s->typeName;
                } else if (const ConstantInfo* c = s ? nullptr : m_input.scope->findConstant(n.name)) {
                    op.type = c->type; // the declared script type of a global constant (nil: Variant)
                    op.typeName = c->typeName;
                }
            }
            return place(op, want);
        }
    }
    return exprInner(e, want);
}

Operand Compiler::exprInner(const Expr& e, std::optional<std::uint32_t> want)
{
    switch (e.kind) {
    case ExprKind::Literal: {
        const auto& lit = static_cast<const LiteralExpr&>(e);
        Operand op;
        if (lit.literal == LiteralKind::Integer) {
            op.reg = constant(Value::integer(lit.integer));
            op.type = TypeKind::Integer;
        } else if (lit.literal == LiteralKind::Real) {
            op.reg = constant(Value(lit.real));
            op.type = TypeKind::Real;
        } else {
            op.reg = constant(Value(std::string_view(lit.text)));
            op.type = TypeKind::String;
        }
        op.typeName = typeKindName(op.type);
        return place(op, want);
    }
    case ExprKind::Name: return nameExpr(static_cast<const NameExpr&>(e), want);
    case ExprKind::Index: return indexExpr(static_cast<const IndexExpr&>(e), want);
    case ExprKind::Call: {
        const auto& call = static_cast<const CallExpr&>(e);
        return callExpr(*call.callee, &call.args, call.pos, want, true);
    }
    case ExprKind::Member: {
        const auto& m = static_cast<const MemberExpr&>(e);
        return memberRead(*m.object, m.member, {}, m.memberPos, want);
    }
    case ExprKind::Unary: {
        const auto& u = static_cast<const UnaryExpr&>(e);
        Operand operand = expr(*u.operand);
        if (u.op == UnaryOp::Negate && !(isNumericType(operand.type) || operand.type == TypeKind::Variant))
            error(e.pos, "Incompatible types");
        if (u.op == UnaryOp::Not
            && !(operand.type == TypeKind::Boolean || operand.type == TypeKind::Integer
                 || operand.type == TypeKind::Variant || operand.type == TypeKind::Enum))
            error(e.pos, "Incompatible types");
        std::uint32_t dest = want ? *want : temp();
        m_retargetable = emit(u.op == UnaryOp::Negate ? Op::Neg : Op::Not, dest, operand.reg);
        return { dest, operand.type, operand.typeName };
    }
    case ExprKind::Binary: return binary(static_cast<const BinaryExpr&>(e), want);
    case ExprKind::Set: return setExpr(static_cast<const SetExpr&>(e), want);
    case ExprKind::AddressOf: {
        const auto& a = static_cast<const AddressOfExpr&>(e);
        Operand op;
        op.reg = constant(Value(std::string_view(a.name)));
        op.type = TypeKind::String;
        op.typeName = "String";
        return place(op, want);
    }
    case ExprKind::New: {
        const Expr* target = static_cast<const NewExpr&>(e).target.get();
        if (target && target->kind == ExprKind::Call)
            target = static_cast<const CallExpr&>(*target).callee.get();
        if (!target || !isClassName(*target))
            error(e.pos, "Class type required");
        return objectCall("__New", std::nullopt, static_cast<const NameExpr&>(*target).name, {}, std::nullopt, e.pos, want);
    }
    }
    error(e.pos, "Expression expected");
}

Operand Compiler::binary(const BinaryExpr& e, std::optional<std::uint32_t> want)
{
    if (e.op == BinaryOp::In)
        return inExpression(e, want);
    if (e.op == BinaryOp::Is) {
        if (!isClassName(*e.right))
            error(e.right->pos, "Class type required");
        std::vector<const Expr*> args { e.left.get() };
        Operand r = objectCall("__Is", std::nullopt, static_cast<const NameExpr&>(*e.right).name, args, std::nullopt,
                               e.pos, want);
        r.type = TypeKind::Boolean;
        r.typeName = "Boolean";
        return r;
    }
    std::uint32_t mark = m_fs->tempTop;
    Operand left = expr(*e.left);
    TypeKind lt = left.type;
    // Short circuit: a boolean left operand that decides the result skips the right one.
    std::optional<std::size_t> shortJump;
    std::uint32_t dest = 0;
    if (e.op == BinaryOp::And || e.op == BinaryOp::Or) {
        if (lt == TypeKind::Boolean || lt == TypeKind::Variant) {
            dest = want && *want != left.reg ? *want : temp();
            emit(Op::Move, dest, left.reg);
            left.reg = dest;
            shortJump = emit(e.op == BinaryOp::And ? Op::JumpIfFalseBool : Op::JumpIfTrueBool, dest);
        }
    }
    Operand right = expr(*e.right);
    TypeKind rt = right.type;
    bool comparison = isComparison(e.op);
    // The left operand's type limits the operators.
    if (lt == TypeKind::Boolean) {
        if (!(e.op == BinaryOp::Equal || e.op == BinaryOp::NotEqual || e.op == BinaryOp::And || e.op == BinaryOp::Or
              || e.op == BinaryOp::Xor))
            error(e.pos, "Incompatible types");
    } else if (isTextType(lt)) {
        if (!(comparison || e.op == BinaryOp::Add || e.op == BinaryOp::Concat))
            error(e.pos, "Incompatible types");
    } else if (lt == TypeKind::Array || lt == TypeKind::Object) {
        if (!(e.op == BinaryOp::Equal || e.op == BinaryOp::NotEqual))
            error(e.pos, "Incompatible types");
    }
    bool compatible = assignable(lt, rt) || (isNumericType(lt) && isNumericType(rt));
    if (e.op == BinaryOp::Concat)
        compatible = true; // Extension: & accepts any operand types
    if (!compatible)
        error(e.pos, "Incompatible types");
    TypeKind result = lt;
    if (comparison)
        result = TypeKind::Boolean;
    else if (e.op == BinaryOp::Concat)
        result = lt == TypeKind::Variant ? TypeKind::Variant : TypeKind::String;
    else if (e.op == BinaryOp::IntDivide || e.op == BinaryOp::Modulo || e.op == BinaryOp::Shl || e.op == BinaryOp::Shr)
        result = lt == TypeKind::Variant ? TypeKind::Variant : TypeKind::Integer;
    else if (e.op == BinaryOp::Divide)
        result = lt == TypeKind::Variant ? TypeKind::Variant : TypeKind::Real;
    else if (isNumericType(lt) && rt == TypeKind::Real)
        result = TypeKind::Real;
    else if (lt == TypeKind::Char)
        result = TypeKind::String;
    else if (lt == TypeKind::Enum)
        result = TypeKind::Integer;
    if (!shortJump) {
        m_fs->tempTop = mark;
        dest = want ? *want : temp();
    }
    std::size_t at = emit(binaryOpcode(e.op), dest, left.reg, right.reg);
    if (shortJump)
        patch(*shortJump, here());
    else
        m_retargetable = at;
    if (!want)
        m_fs->tempTop = std::max(m_fs->tempTop, dest + 1);
    return { dest, result, typeKindName(result) };
}

// x in [a, b..c]: a chain of comparisons; x in arrayValue: InArray.
Operand Compiler::inExpression(const BinaryExpr& e, std::optional<std::uint32_t> want)
{
    std::uint32_t dest = want ? *want : temp();
    std::uint32_t mark = m_fs->tempTop;
    std::uint32_t value = temp();
    expr(*e.left, value);
    if (e.right->kind != ExprKind::Set) {
        Operand arr = expr(*e.right);
        emit(Op::InArray, dest, value, arr.reg);
        m_fs->tempTop = mark;
        return { dest, TypeKind::Boolean, "Boolean" };
    }
    const auto& set = static_cast<const SetExpr&>(*e.right);
    std::vector<std::size_t> toTrue;
    for (const RangeItem& item : set.items) {
        std::uint32_t m2 = m_fs->tempTop;
        Operand low = expr(*item.low);
        if (!item.high) {
            emit(Op::Eq, dest, value, low.reg);
            toTrue.push_back(emit(Op::JumpIfTrue, dest));
        } else {
            Operand high = expr(*item.high);
            emit(Op::Ge, dest, value, low.reg);
            std::size_t skip = emit(Op::JumpIfFalse, dest);
            emit(Op::Le, dest, value, high.reg);
            toTrue.push_back(emit(Op::JumpIfTrue, dest));
            patch(skip, here());
        }
        m_fs->tempTop = m2;
    }
    emit(Op::Move, dest, constant(Value(false)));
    std::size_t toEnd = emit(Op::Jump);
    for (std::size_t j : toTrue)
        patch(j, here());
    emit(Op::Move, dest, constant(Value(true)));
    patch(toEnd, here());
    m_fs->tempTop = want ? mark : std::max(mark, dest + 1);
    return { dest, TypeKind::Boolean, "Boolean" };
}

// A bracket list outside `in` and argument lists: an array value [0..n-1] of its items.
Operand Compiler::setExpr(const SetExpr& e, std::optional<std::uint32_t> want)
{
    std::vector<Value> items;
    for (const RangeItem& item : e.items) {
        if (item.high)
            error(item.low->pos, "Expression expected");
        std::optional<Value> v = constantValue(*item.low);
        if (!v) {
            // Non-constant items: build the array at run time through the standard helper.
            std::uint32_t dest = want ? *want : temp();
            auto count = static_cast<std::uint32_t>(e.items.size());
            std::uint32_t first = temps(count + 1);
            for (std::uint32_t i = 0; i < count; ++i)
                expr(*e.items[i].low, first + i);
            const FunctionInfo* make = m_input.scope->findFunction("__MakeArray");
            if (!make)
                error(e.pos, "Expression expected");
            auto [it, inserted] = m_hostIndex.emplace(make, static_cast<std::uint32_t>(m_program->hostFunctions.size()));
            if (inserted)
                m_program->hostFunctions.push_back(make);
            emit(Op::CallHost, first, it->second, count);
            emit(Op::Move, dest, first + count);
            return { dest, TypeKind::Array, "Array" };
        }
        items.push_back(*v);
    }
    Value arr = Value::array({ ArrayBounds { 0, static_cast<std::int64_t>(items.size()) - 1 } });
    std::span<Value> elements = arr.mutableElements();
    for (std::size_t i = 0; i < items.size(); ++i)
        elements[i] = items[i];
    Operand op;
    op.reg = constant(arr);
    op.type = TypeKind::Array;
    op.typeName = "Array";
    return place(op, want);
}

Operand Compiler::loadVariable(const Symbol& s, std::optional<std::uint32_t> want)
{
    bool local = s.storage == Symbol::Storage::Frame ? s.owner == m_fs->index : m_fs->index == 0;
    if (local)
        return place({ s.slot, s.type, s.typeName }, want);
    std::uint32_t dest = want ? *want : temp();
    if (s.storage == Symbol::Storage::Global)
        m_retargetable = emit(Op::GetGlobal, dest, s.slot);
    else
        m_retargetable = emit(Op::GetOuter, dest, s.slot, s.owner);
    return { dest, s.type, s.typeName };
}

Operand Compiler::nameExpr(const NameExpr& e, std::optional<std::uint32_t> want)
{
    if (isWithMember(e.name))
        return objectCall("__Invoke", m_fs->withObjects.back(), e.name, {}, std::nullopt, e.pos, want);
    Symbol* s = lookupName(e.name, e.pos);
    switch (s->kind) {
    case Symbol::Kind::Variable: return loadVariable(*s, want);
    case Symbol::Kind::Constant: return place({ constant(s->constant), s->type, s->typeName }, want);
    default: {
        Symbol copy = *s;
        return callSymbol(copy, nullptr, e.pos, want, true);
    }
    }
}

Operand Compiler::indexExpr(const IndexExpr& e, std::optional<std::uint32_t> want)
{
    std::vector<const Expr*> indices;
    const Expr* baseExpr = &flattenIndex(e, indices);
    if (baseExpr->kind == ExprKind::Member && e.base->kind != ExprKind::Member) {
        // obj.Items[i][j]: read obj.Items[i] first, then index its value.
        indices.clear();
        for (const ExprPtr& i : e.indices)
            indices.push_back(i.get());
        baseExpr = e.base.get();
    }
    if (baseExpr->kind == ExprKind::Member) { // obj.Strings[i]
        const auto& m = static_cast<const MemberExpr&>(*baseExpr);
        return memberRead(*m.object, m.member, indices, m.memberPos, want);
    }
    std::uint32_t mark = m_fs->tempTop;
    Operand base = expr(*baseExpr);
    if (!(base.type == TypeKind::Variant || base.type == TypeKind::Array || isTextType(base.type)
          || base.type == TypeKind::Object))
        error(baseExpr->pos, "Array type required");
    if (indices.size() > 64)
        error(e.pos, "Too many indices");
    auto count = static_cast<std::uint32_t>(indices.size());
    std::uint32_t first = 0;
    if (count == 1) { // a single index is read where it lies
        Operand ix = expr(*indices[0]);
        if (!(isNumericType(ix.type) || ix.type == TypeKind::Variant))
            error(indices[0]->pos, "Incompatible types: 'Integer' and '" + ix.typeName + "'");
        first = ix.reg;
    } else {
        first = temps(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            Operand ix = expr(*indices[i], first + i);
            if (!(isNumericType(ix.type) || ix.type == TypeKind::Variant))
                error(indices[i]->pos, "Incompatible types: 'Integer' and '" + ix.typeName + "'");
        }
    }
    m_fs->tempTop = mark;
    std::uint32_t dest = want ? *want : temp();
    m_retargetable = emit(Op::Index, dest, base.reg, first, static_cast<std::uint16_t>(count));
    m_fs->tempTop = std::max(m_fs->tempTop, want ? mark : dest + 1);
    TypeKind type = isTextType(base.type) && count == 1 ? TypeKind::Char : TypeKind::Variant;
    return { dest, type, typeKindName(type) };
}

Operand Compiler::callExpr(const Expr& callee, const std::vector<ExprPtr>* args, SourcePos pos,
                           std::optional<std::uint32_t> want, bool asValue)
{
    std::vector<const Expr*> argList;
    if (args) {
        for (const ExprPtr& a : *args)
            argList.push_back(a.get());
    }
    if (callee.kind == ExprKind::Member) {
        const auto& m = static_cast<const MemberExpr&>(callee);
        return memberRead(*m.object, m.member, argList, m.memberPos, want);
    }
    if (callee.kind != ExprKind::Name)
        error(callee.pos, "Class type required");
    const auto& name = static_cast<const NameExpr&>(callee);
    if (isWithMember(name.name))
        return objectCall("__Invoke", m_fs->withObjects.back(), name.name, argList, std::nullopt, pos, want);
    Symbol* s = lookupName(name.name, name.pos);
    if (s->kind == Symbol::Kind::Variable || s->kind == Symbol::Kind::Constant) {
        if (args)
            error(pos, "Not a routine: '" + name.name + "'");
        if (!asValue)
            error(pos, "Statement expected");
        return nameExpr(name, want);
    }
    Symbol copy = *s;
    return callSymbol(copy, args, pos, want, asValue);
}

Operand Compiler::callSymbol(const Symbol& s, const std::vector<ExprPtr>* args, SourcePos pos,
                             std::optional<std::uint32_t> want, bool asValue)
{
    std::size_t given = args ? args->size() : 0;
    std::size_t paramCount = 0;
    std::size_t required = 0;
    const std::vector<TypeKind>* types = nullptr;
    std::vector<TypeKind> hostTypes;
    std::vector<std::string> typeNames;
    std::vector<bool> isVar;
    std::vector<Value> defaults;
    TypeKind resultType = TypeKind::Variant;
    std::string resultTypeName = "Variant";
    bool isFunction = false;
    if (s.kind == Symbol::Kind::Routine) {
        const Function& fn = *m_program->functions[s.routine];
        paramCount = fn.paramCount;
        for (std::size_t i = 0; i < paramCount; ++i) {
            if (!fn.hasDefault[i])
                required = i + 1;
        }
        types = &fn.paramTypes;
        typeNames = fn.paramTypeNames;
        isVar = fn.varParams;
        defaults = fn.defaults;
        resultType = fn.resultType;
        resultTypeName = fn.resultTypeName.empty() ? "Variant" : fn.resultTypeName;
        isFunction = fn.isFunction;
    } else {
        const FunctionInfo& f = *s.host;
        paramCount = f.params.size();
        required = f.requiredCount;
        for (const ParameterInfo& p : f.params) {
            hostTypes.push_back(p.type);
            typeNames.push_back(p.typeName);
            isVar.push_back(p.mode == ParameterMode::Var);
            defaults.push_back(p.defaultValue);
        }
        types = &hostTypes;
        resultType = f.resultType;
        resultTypeName = f.resultTypeName.empty() ? "Variant" : f.resultTypeName;
        isFunction = f.isFunction;
    }
    if (given > paramCount)
        error(pos, "Too many actual parameters");
    if (given < required)
        error(pos, "Not enough actual parameters");
    // Inc(x[, n]) / Dec(x[, n]) of the library: compiled inline as x := x +/- n.
    if (s.kind == Symbol::Kind::Host && !asValue && given >= 1 && (s.host->upperName == "INC" || s.host->upperName == "DEC")
        && s.host->category == "Other" && ((*args)[0]->kind == ExprKind::Name || (*args)[0]->kind == ExprKind::Index)) {
        const Expr& target = *(*args)[0];
        std::uint32_t mark = m_fs->tempTop;
        Operand current = expr(target);
        if (!assignable(TypeKind::Integer, current.type))
            error(target.pos, "Incompatible types: 'Integer' and '" + current.typeName + "'");
        Operand step = given > 1 ? expr(*(*args)[1]) : Operand { constant(Value(1)), TypeKind::Integer, "Integer" };
        if (!assignable(TypeKind::Integer, step.type))
            error((*args)[1]->pos, "Incompatible types: 'Integer' and '" + step.typeName + "'");
        std::uint32_t sum = temp();
        emit(s.host->upperName == "INC" ? Op::Add : Op::Sub, sum, current.reg, step.reg);
        storeTo(target, sum, TypeKind::Variant, "Variant", false);
        m_fs->tempTop = mark;
        return { 0, TypeKind::Variant, "Variant" };
    }
    if (asValue && !isFunction)
        error(pos, "Incompatible types: procedure '" + s.name + "' has no value");
    std::uint32_t mark = m_fs->tempTop;
    // Arguments in R[first..first+n), the result in R[first+n].
    auto slots = static_cast<std::uint32_t>(paramCount + 1);
    std::uint32_t first = temps(slots);
    std::uint32_t resultReg = first + static_cast<std::uint32_t>(paramCount);
    // Bit i: argument i of a host call holds its declared type already (no test at run time).
    std::uint32_t settled = 0;
    const bool host = s.kind != Symbol::Kind::Routine;
    auto settle = [&](std::size_t i, const Value& value) {
        if (host && i < 16 && !isVar[i] && hostArgumentSettled((*types)[i], value))
            settled |= 1U << i;
    };
    const std::size_t argumentsStart = here();
    std::vector<Value> constantArguments; // every argument's value while all are constants
    for (std::size_t i = 0; i < given && i < paramCount; ++i) {
        auto reg = first + static_cast<std::uint32_t>(i);
        const Expr& arg = *(*args)[i];
        Operand a = expr(arg, reg);
        TypeKind pt = (*types)[i];
        bool ok = assignable(pt, a.type) || (pt == TypeKind::Integer && a.type == TypeKind::Enum);
        if (!ok)
            error(arg.pos, "Incompatible types: '" + typeNames[i] + "' and '" + a.typeName + "'");
        if (std::optional<Value> v = constantValue(arg)) {
            settle(i, *v);
            constantArguments.push_back(*v);
        }
    }
    if (given < paramCount) {
        // The defaults: a block of constants copied by one instruction, those of a host function
        // converted to the parameter types here rather than on every call.
        std::vector<Value> values(defaults.begin() + static_cast<std::ptrdiff_t>(given), defaults.end());
        for (std::size_t i = given; i < paramCount; ++i) {
            Value& value = values[i - given];
            if (host && !isVar[i]) {
                try {
                    convertHostArgument((*types)[i], value);
                } catch (const ScriptError&) {
                    value = defaults[i]; // left to fail at run time, as before
                }
            }
            settle(i, value);
        }
        auto reg = first + static_cast<std::uint32_t>(given);
        if (values.size() == 1)
            emit(Op::Move, reg, constant(values.front()));
        else
            emit(Op::MoveRange, reg, constantBlock(values), static_cast<std::uint32_t>(values.size()));
        constantArguments.insert(constantArguments.end(), values.begin(), values.end());
    }
    // A host function that only reads its arguments, called with constants of the parameter types
    // only: the call reads them where they are, in one block of constants, instead of copies.
    const std::uint32_t everyArgument = paramCount >= 16 ? 0xFFFFU : (1U << paramCount) - 1U;
    bool constantCall = host && s.host->readsArgumentsOnly && paramCount > 0 && paramCount <= 16
                        && settled == everyArgument && constantArguments.size() == paramCount;
    for (std::size_t k = argumentsStart; constantCall && k < here(); ++k) {
        const Instr& in = m_fs->fn->code[k];
        constantCall = (in.op == Op::Move || in.op == Op::MoveRange) && in.b >= kConstTag && in.b < kConstTagEnd;
    }
    if (constantCall) {
        m_fs->fn->code.resize(argumentsStart);
        m_fs->fn->positions.resize(argumentsStart);
        auto [it, inserted] = m_hostIndex.emplace(s.host, static_cast<std::uint32_t>(m_program->hostFunctions.size()));
        if (inserted)
            m_program->hostFunctions.push_back(s.host);
        emit(Op::CallHostConst, constantBlock(constantArguments), it->second, resultReg,
             static_cast<std::uint16_t>(paramCount));
    } else if (s.kind == Symbol::Kind::Routine) {
        emit(Op::Call, first, s.routine, static_cast<std::uint32_t>(paramCount));
    } else {
        auto [it, inserted] = m_hostIndex.emplace(s.host, static_cast<std::uint32_t>(m_program->hostFunctions.size()));
        if (inserted)
            m_program->hostFunctions.push_back(s.host);
        emit(Op::CallHost, first, it->second, static_cast<std::uint32_t>(paramCount), static_cast<std::uint16_t>(settled));
    }
    // var parameters: write the final values back into the argument variables.
    for (std::size_t i = 0; i < given && i < paramCount; ++i) {
        if (!isVar[i])
            continue;
        const Expr& arg = *(*args)[i];
        if (arg.kind == ExprKind::Name) {
            const Symbol* v = variableOf(arg);
            if (!v)
                continue; // not a variable: silently not written back
        } else if (arg.kind != ExprKind::Index) {
            continue;
        }
        storeTo(arg, first + static_cast<std::uint32_t>(i), TypeKind::Variant, "Variant", false);
    }
    if (!want) {
        // The result register stays reserved (it lies above the arguments).
        m_fs->tempTop = std::max(mark, resultReg + 1);
        return { resultReg, resultType, resultTypeName };
    }
    m_fs->tempTop = mark;
    emit(Op::Move, *want, resultReg);
    return { *want, resultType, resultTypeName };
}

bool Compiler::isClassName(const Expr& e)
{
    if (e.kind != ExprKind::Name)
        return false;
    const auto& n = static_cast<const NameExpr&>(e);
    if (lookup(nameKey(n.name)))
        return false;
    const TypeInfo* t = m_input.scope->findType(n.name);
    return t && t->kind == TypeKind::Object;
}

bool Compiler::isWithMember(const std::string& name) const
{
    return !m_fs->withObjects.empty() && stdlib::classMemberNames().count(upperName(name)) != 0;
}

std::uint32_t Compiler::hiddenHost(const char* name, SourcePos pos)
{
    const FunctionInfo* f = m_input.scope->findFunction(name);
    if (!f)
        error(pos, "Class type required");
    auto [it, inserted] = m_hostIndex.emplace(f, static_cast<std::uint32_t>(m_program->hostFunctions.size()));
    if (inserted)
        m_program->hostFunctions.push_back(f);
    return it->second;
}

// hidden(object?, 'text', extra?, args...): the object register (if any), a text constant (member or
// class name), an extra value register (the value of an assignment), then the argument expressions.
Operand Compiler::objectCall(const char* hidden, std::optional<std::uint32_t> object, const std::string& text,
                             const std::vector<const Expr*>& args, std::optional<std::uint32_t> extra, SourcePos pos,
                             std::optional<std::uint32_t> want)
{
    std::uint32_t index = hiddenHost(hidden, pos);
    std::uint32_t mark = m_fs->tempTop;
    auto count = static_cast<std::uint32_t>((object ? 1 : 0) + 1 + (extra ? 1 : 0) + args.size());
    std::uint32_t first = temps(count + 1);
    std::uint32_t at = first;
    if (object)
        emit(Op::Move, at++, *object);
    emit(Op::Move, at++, constant(Value(std::string_view(text))));
    if (extra)
        emit(Op::Move, at++, *extra);
    for (const Expr* arg : args)
        expr(*arg, at++);
    m_currentPos = pos;
    emit(Op::CallHost, first, index, count);
    std::uint32_t result = first + count;
    if (want) {
        m_fs->tempTop = mark;
        emit(Op::Move, *want, result);
        return { *want, TypeKind::Variant, "Variant" };
    }
    m_fs->tempTop = std::max(mark, result + 1);
    return { result, TypeKind::Variant, "Variant" };
}

// object.member[(args)]: TClass.Create makes an object; otherwise the member is read or called.
Operand Compiler::memberRead(const Expr& object, const std::string& member, const std::vector<const Expr*>& args,
                             SourcePos pos, std::optional<std::uint32_t> want)
{
    if (isClassName(object)) {
        if (upperName(member) != "CREATE")
            error(pos, "Class " + static_cast<const NameExpr&>(object).name + " has no class member '" + member + "'");
        return objectCall("__New", std::nullopt, static_cast<const NameExpr&>(object).name, {}, std::nullopt, pos, want);
    }
    std::uint32_t mark = m_fs->tempTop;
    Operand o = expr(object);
    if (!(o.type == TypeKind::Object || o.type == TypeKind::Variant)) {
        if (isTextType(o.type))
            error(pos, "Strings have no properties or methods");
        error(pos, "Class type required");
    }
    Operand r = objectCall("__Invoke", o.reg, member, args, std::nullopt, pos, want);
    if (!want)
        m_fs->tempTop = std::max(mark, r.reg + 1);
    return r;
}

void Compiler::withStatement(const WithStmt& stmt)
{
    std::uint32_t saveVarTop = m_fs->varTop;
    std::size_t saveWith = m_fs->withObjects.size();
    for (const ExprPtr& object : stmt.objects) {
        std::uint32_t reg = temp();
        Operand o = expr(*object, reg);
        if (!(o.type == TypeKind::Object || o.type == TypeKind::Variant))
            error(object->pos, "Class type required");
        m_fs->varTop = m_fs->tempTop; // keep the object alive across the body
        m_fs->withObjects.push_back(reg);
    }
    try {
        if (stmt.body)
            statementSafe(*stmt.body);
    } catch (const CompileAbort&) {
        m_fs->withObjects.resize(saveWith);
        m_fs->varTop = saveVarTop;
        throw;
    }
    m_fs->withObjects.resize(saveWith);
    m_fs->varTop = saveVarTop;
    m_fs->tempTop = saveVarTop;
}

// Folds constant expressions (literals, constants, operators on them).
std::optional<Value> Compiler::constantValue(const Expr& e, int depth)
{
    if (depth > 200)
        return std::nullopt;
    switch (e.kind) {
    case ExprKind::Literal: {
        const auto& lit = static_cast<const LiteralExpr&>(e);
        if (lit.literal == LiteralKind::Integer)
            return Value::integer(lit.integer);
        if (lit.literal == LiteralKind::Real)
            return Value(lit.real);
        return Value(std::string_view(lit.text));
    }
    case ExprKind::Name: {
        const auto& n = static_cast<const NameExpr&>(e);
        std::string key = nameKey(n.name);
        if (const Symbol* s = lookup(key))
            return s->kind == Symbol::Kind::Constant ? std::optional<Value>(s->constant) : std::nullopt;
        if (const ConstantInfo* c = m_input.scope->findConstant(n.name))
            return c->value;
        return std::nullopt;
    }
    case ExprKind::Unary: {
        const auto& u = static_cast<const UnaryExpr&>(e);
        std::optional<Value> v = constantValue(*u.operand, depth + 1);
        if (!v)
            return std::nullopt;
        if (u.op == UnaryOp::Negate && !v->isNumber())
            return std::nullopt;
        if (u.op == UnaryOp::Not && !(v->isBoolean() || v->isInteger()))
            return std::nullopt;
        try {
            return u.op == UnaryOp::Negate ? negateValue(*v) : notValue(*v);
        } catch (const ScriptError&) {
            return std::nullopt;
        }
    }
    case ExprKind::Binary: {
        const auto& b = static_cast<const BinaryExpr&>(e);
        if (b.op == BinaryOp::In || b.op == BinaryOp::Is)
            return std::nullopt;
        std::optional<Value> l = constantValue(*b.left, depth + 1);
        if (!l)
            return std::nullopt;
        std::optional<Value> r = constantValue(*b.right, depth + 1);
        if (!r)
            return std::nullopt;
        // Mixed string/number folding is left to the type checker (it reports the error).
        if (l->isString() != r->isString() && b.op != BinaryOp::Concat)
            return std::nullopt;
        if (l->isBoolean() != r->isBoolean())
            return std::nullopt;
        if (l->isBoolean()
            && !(b.op == BinaryOp::Equal || b.op == BinaryOp::NotEqual || b.op == BinaryOp::And || b.op == BinaryOp::Or
                 || b.op == BinaryOp::Xor))
            return std::nullopt;
        if (l->isString() && !(isComparison(b.op) || b.op == BinaryOp::Add || b.op == BinaryOp::Concat))
            return std::nullopt;
        try {
            return binaryOperation(binaryOpcode(b.op), *l, *r);
        } catch (const ScriptError&) {
            return std::nullopt; // e.g. 1 div 0: left to run time
        }
    }
    default: return std::nullopt;
    }
}

std::optional<std::uint32_t> Compiler::compileEvaluation(Program& program, const Expr& expression)
{
    m_program = &program;
    m_scopes.clear();
    m_scopes.emplace_back();
    for (const HostVariableSlot& v : m_input.hostVariables) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = v.name;
        s.slot = v.slot;
        m_scopes.front().names.emplace(nameKey(v.name), std::move(s));
    }
    m_scopes.emplace_back();
    auto addGlobal = [&](const GlobalSymbol& g) {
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
        m_scopes.back().names.emplace(nameKey(g.name), std::move(s));
    };
    for (const GlobalSymbol& g : program.globals)
        addGlobal(g);
    for (const auto& [key, index] : program.routineIndex) {
        Symbol s;
        s.kind = Symbol::Kind::Routine;
        s.name = program.functions[index]->name;
        s.routine = index;
        m_scopes.back().names.emplace(key, std::move(s));
    }
    auto fn = std::make_unique<Function>();
    fn->name = "(evaluation)";
    fn->isFunction = true;
    auto index = static_cast<std::uint32_t>(program.functions.size());
    program.functions.push_back(std::move(fn));
    FunctionState state;
    state.fn = program.functions.back().get();
    state.index = index;
    state.resultReg = 0;
    state.varTop = 1;
    state.tempTop = 1;
    state.maxReg = 1;
    m_fs = &state;
    m_scopes.emplace_back();
    m_scopes.back().function = index;
    try {
        m_currentPos = expression.pos;
        expr(expression, 0);
        emit(Op::Return);
        finishFunction(program);
    } catch (const CompileAbort&) {
    }
    if (!diagnostics.empty()) {
        program.functions.pop_back();
        return std::nullopt;
    }
    return index;
}

} // namespace

CompileOutput compileProgram(const ast::Program& program, const CompileInput& input)
{
    CompileOutput out;
    Compiler plain(input, false);
    out.program = plain.compile(program);
    out.diagnostics = std::move(plain.diagnostics);
    if (!out.program)
        return out;
    // The same program with a Line instruction before each statement, for the line hook.
    Compiler hooked(input, true);
    std::unique_ptr<Program> withLines = hooked.compile(program);
    if (withLines && withLines->functions.size() == out.program->functions.size()) {
        for (std::size_t i = 0; i < withLines->functions.size(); ++i) {
            out.program->functions[i]->hookedCode = std::move(withLines->functions[i]->code);
            out.program->functions[i]->hookedPositions = std::move(withLines->functions[i]->positions);
        }
    }
    return out;
}

EvaluationCompile compileEvaluation(Program& program, const ast::Expr& expression, const CompileInput& input)
{
    EvaluationCompile out;
    Compiler compiler(input, false);
    std::optional<std::uint32_t> index = compiler.compileEvaluation(program, expression);
    out.diagnostics = std::move(compiler.diagnostics);
    if (index)
        out.function = *index;
    return out;
}

} // namespace kestrelon::engine
