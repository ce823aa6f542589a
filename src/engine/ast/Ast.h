#pragma once
// The syntax tree shared by the four script syntaxes. Every front end (PascalScript, C++Script,
// JScript, BasicScript) turns its text into one ast::Program; the compiler knows nothing of
// surface syntax. A front end desugars what the tree does not have:
//   i++ / i--          -> AssignStmt{op = Add/Subtract, value = Literal 1}
//   return expr        -> ReturnStmt{value}    (Result := value; exit)
//   do s while (c)     -> RepeatStmt{loopWhile = true}
//   Basic a & b        -> BinaryExpr{Concat}
//   new TClass         -> NewExpr
//   C++ a[i][j]        -> one IndexExpr with both indices (C++ only; elsewhere nested IndexExpr)
//
// Ownership: every node owns its children through unique_ptr. Positions are 1-based line and
// column (column counted in characters) of the token that starts the construct; the compiler
// reports errors at these positions.
//
// Names are kept as written; the compiler compares them case-insensitively.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrelon::engine::ast {

struct SourcePos {
    int line = 0;
    int column = 0;
};

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

// ---- types

struct ArrayDimension {
    ExprPtr low;  // null: the dimension was given as a single size N, meaning 0..N-1 (high = N)
    ExprPtr high; // constant expression
};

// A declared type: a type name looked up in scope, or an array of one. An empty name with no
// array means "no type given" (Variant), as in JScript or an untyped Basic Dim.
struct TypeRef {
    std::string name;
    bool isArray = false;                   // `array of T`, `int a[]`: bounds may be empty (0..0)
    std::vector<ArrayDimension> dimensions; // `array[1..3, 0..4] of real`
    SourcePos pos;
};

// ---- expressions

enum class ExprKind : std::uint8_t { Literal, Name, Index, Call, Member, Unary, Binary, Set, AddressOf, New };

struct Expr {
    explicit Expr(ExprKind k, SourcePos p = {}) : kind(k), pos(p) { }
    virtual ~Expr() = default;
    ExprKind kind;
    SourcePos pos;
};

enum class LiteralKind : std::uint8_t { Integer, Real, String };

// 123 (Int32 when it fits, else Int64), 1.5, 'text' (UTF-8; escapes already decoded).
struct LiteralExpr final : Expr {
    explicit LiteralExpr(SourcePos p = {}) : Expr(ExprKind::Literal, p) { }
    LiteralKind literal = LiteralKind::Integer;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

// A bare name: variable, constant, or a routine called without parentheses (`Move`, `SetLayers`).
struct NameExpr final : Expr {
    explicit NameExpr(SourcePos p = {}) : Expr(ExprKind::Name, p) { }
    std::string name;
};

// base[i, j]: array element, string character (1-based) or an object's default property.
struct IndexExpr final : Expr {
    explicit IndexExpr(SourcePos p = {}) : Expr(ExprKind::Index, p) { }
    ExprPtr base;
    std::vector<ExprPtr> indices;
};

// callee(args): callee is a NameExpr (routine) or MemberExpr (method). A call without
// parentheses is a plain NameExpr/MemberExpr instead.
struct CallExpr final : Expr {
    explicit CallExpr(SourcePos p = {}) : Expr(ExprKind::Call, p) { }
    ExprPtr callee;
    std::vector<ExprPtr> args;
};

// object.member
struct MemberExpr final : Expr {
    explicit MemberExpr(SourcePos p = {}) : Expr(ExprKind::Member, p) { }
    ExprPtr object;
    std::string member;
    SourcePos memberPos;
};

enum class UnaryOp : std::uint8_t { Negate, Not };

struct UnaryExpr final : Expr {
    explicit UnaryExpr(SourcePos p = {}) : Expr(ExprKind::Unary, p) { }
    UnaryOp op = UnaryOp::Negate;
    ExprPtr operand;
};

enum class BinaryOp : std::uint8_t {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntDivide,
    Modulo,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    In,
    Is,
    Concat, // Basic &: VarToStr(left) + VarToStr(right) when left is a string, else +
};

struct BinaryExpr final : Expr {
    explicit BinaryExpr(SourcePos p = {}) : Expr(ExprKind::Binary, p) { }
    BinaryOp op = BinaryOp::Add;
    ExprPtr left;
    ExprPtr right;
};

// One entry of a bracket list or case label: a value, or an inclusive range low..high.
struct RangeItem {
    ExprPtr low;
    ExprPtr high; // null for a single value
};

// [a, b, c..d]: the right side of `in`, or an argument array (Format, VarArrayCreate).
struct SetExpr final : Expr {
    explicit SetExpr(SourcePos p = {}) : Expr(ExprKind::Set, p) { }
    std::vector<RangeItem> items;
};

// @F, &F, AddressOf F: the routine's name as a string.
struct AddressOfExpr final : Expr {
    explicit AddressOfExpr(SourcePos p = {}) : Expr(ExprKind::AddressOf, p) { }
    std::string name;
};

// new TStringList  (means TStringList.Create)
struct NewExpr final : Expr {
    explicit NewExpr(SourcePos p = {}) : Expr(ExprKind::New, p) { }
    ExprPtr target; // NameExpr or CallExpr naming the class
};

// ---- declarations

struct VarName {
    std::string name;
    SourcePos pos;
};

// var a, b: T [= init]. An initialiser runs as an assignment at every execution, at the place of
// the declaration (for Pascal declaration sections: at the start of the block).
struct VarDecl {
    std::vector<VarName> names;
    TypeRef type;
    ExprPtr init;
    SourcePos pos;
};

struct ConstDecl {
    std::string name;
    ExprPtr value;
    SourcePos pos;
};

enum class ParamMode : std::uint8_t { Value, Var, Const };

struct Param {
    std::string name;
    TypeRef type;
    ParamMode mode = ParamMode::Value;
    ExprPtr defaultValue; // constant expression, or null
    SourcePos pos;
};

struct Routine;

// One entry of a declaration section, kept in textual order (a variable is visible only to the
// text after it; routines are visible everywhere in their scope).
struct Decl {
    enum class Kind : std::uint8_t { Const, Var, Routine } kind = Kind::Var;
    std::unique_ptr<ConstDecl> constant;
    std::unique_ptr<VarDecl> variable;
    std::unique_ptr<Routine> routine;
};

struct BlockStmt;

struct Routine {
    std::string name;
    SourcePos pos;
    bool isFunction = false;
    std::vector<Param> params;
    TypeRef resultType; // functions only; empty name = Variant
    std::vector<Decl> decls;
    std::unique_ptr<BlockStmt> body;
    SourcePos endPos; // position of the closing `end` / `}`
};

// ---- statements

enum class StmtKind : std::uint8_t {
    Block,
    Assign,
    Expr,
    If,
    Case,
    For,
    CFor,
    While,
    Repeat,
    Try,
    Break,
    Continue,
    Exit,
    Return,
    With,
    Delete,
    Decl,
    Empty,
};

struct Stmt {
    explicit Stmt(StmtKind k, SourcePos p = {}) : kind(k), pos(p) { }
    virtual ~Stmt() = default;
    StmtKind kind;
    SourcePos pos;
};

struct BlockStmt final : Stmt {
    explicit BlockStmt(SourcePos p = {}) : Stmt(StmtKind::Block, p) { }
    std::vector<StmtPtr> statements;
};

enum class AssignOp : std::uint8_t { Assign, Add, Subtract, Multiply, Divide };

struct AssignStmt final : Stmt {
    explicit AssignStmt(SourcePos p = {}) : Stmt(StmtKind::Assign, p) { }
    AssignOp op = AssignOp::Assign;
    ExprPtr target; // a designator: NameExpr, IndexExpr or MemberExpr
    ExprPtr value;
};

// A call used as a statement (result discarded), or a bare routine name.
struct ExprStmt final : Stmt {
    explicit ExprStmt(SourcePos p = {}) : Stmt(StmtKind::Expr, p) { }
    ExprPtr expr;
};

struct IfStmt final : Stmt {
    explicit IfStmt(SourcePos p = {}) : Stmt(StmtKind::If, p) { }
    ExprPtr condition;
    StmtPtr then;
    StmtPtr otherwise; // may be null
};

struct CaseBranch {
    std::vector<RangeItem> labels;
    StmtPtr body;
    SourcePos pos;
};

// case / switch / Select Case: selector evaluated once, first matching branch runs, no fall-through.
struct CaseStmt final : Stmt {
    explicit CaseStmt(SourcePos p = {}) : Stmt(StmtKind::Case, p) { }
    ExprPtr selector;
    std::vector<CaseBranch> branches;
    StmtPtr otherwise; // may be null
};

// Counted loop. Without step (Pascal): bounds converted to 32-bit integers once, counter assigned
// each iteration, `downto` counts down. With step (Basic For ... Step): start, end and step
// evaluated once with variant arithmetic; a negative step runs while counter >= end.
struct ForStmt final : Stmt {
    explicit ForStmt(SourcePos p = {}) : Stmt(StmtKind::For, p) { }
    ExprPtr variable; // NameExpr
    ExprPtr from;
    ExprPtr to;
    ExprPtr step; // null for Pascal
    bool downto = false;
    StmtPtr body;
};

// C for (init; condition; step) body. The condition is required by the grammars.
struct CForStmt final : Stmt {
    explicit CForStmt(SourcePos p = {}) : Stmt(StmtKind::CFor, p) { }
    std::vector<StmtPtr> init;
    ExprPtr condition;
    std::vector<StmtPtr> step;
    StmtPtr body;
};

struct WhileStmt final : Stmt {
    explicit WhileStmt(SourcePos p = {}) : Stmt(StmtKind::While, p) { }
    ExprPtr condition;
    StmtPtr body;
};

// Post-test loop: repeat body until condition (loopWhile = false), or do body while condition
// (loopWhile = true).
struct RepeatStmt final : Stmt {
    explicit RepeatStmt(SourcePos p = {}) : Stmt(StmtKind::Repeat, p) { }
    StmtPtr body;
    ExprPtr condition;
    bool loopWhile = false;
};

enum class TryKind : std::uint8_t { Except, Finally };

struct TryStmt final : Stmt {
    explicit TryStmt(SourcePos p = {}) : Stmt(StmtKind::Try, p) { }
    TryKind tryKind = TryKind::Except;
    StmtPtr body;
    StmtPtr handler;
};

struct BreakStmt final : Stmt {
    explicit BreakStmt(SourcePos p = {}) : Stmt(StmtKind::Break, p) { }
};
struct ContinueStmt final : Stmt {
    explicit ContinueStmt(SourcePos p = {}) : Stmt(StmtKind::Continue, p) { }
};
// exit: leaves the routine; in the main block ends the run.
struct ExitStmt final : Stmt {
    explicit ExitStmt(SourcePos p = {}) : Stmt(StmtKind::Exit, p) { }
};
// return [expr]: Result := expr (functions), then exit.
struct ReturnStmt final : Stmt {
    explicit ReturnStmt(SourcePos p = {}) : Stmt(StmtKind::Return, p) { }
    ExprPtr value;
};

struct WithStmt final : Stmt {
    explicit WithStmt(SourcePos p = {}) : Stmt(StmtKind::With, p) { }
    std::vector<ExprPtr> objects;
    StmtPtr body;
};

struct DeleteStmt final : Stmt {
    explicit DeleteStmt(SourcePos p = {}) : Stmt(StmtKind::Delete, p) { }
    ExprPtr object;
};

// A declaration in statement position (C++ `int i = 0;`, JScript `var x`, Basic `Dim x`):
// declares a local of the enclosing routine (a script global in the main program); the
// initialiser runs here, at every execution.
struct DeclStmt final : Stmt {
    explicit DeclStmt(SourcePos p = {}) : Stmt(StmtKind::Decl, p) { }
    VarDecl decl;
};

struct EmptyStmt final : Stmt {
    explicit EmptyStmt(SourcePos p = {}) : Stmt(StmtKind::Empty, p) { }
};

// ---- program

// How strictly the compiler checks types (section "compile-time type checking"):
// Full for PascalScript, C++Script and BasicScript (untyped names are Variant there anyway);
// JScript names are all Variant, so only literals and typed function results are checked.
enum class TypeChecking : std::uint8_t { Full, LiteralsOnly };

struct Program {
    std::vector<std::string> uses; // included file names (not yet supported: compile error)
    SourcePos usesPos;
    Routine main;                // name empty; decls = script globals and routines; body = main block
    bool autoDeclare = false;    // JScript, BasicScript: unknown names become global Variants
    bool nestedRoutines = false; // PascalScript: routines may contain routines
    TypeChecking typeChecking = TypeChecking::Full;
};

} // namespace kestrelon::engine::ast
