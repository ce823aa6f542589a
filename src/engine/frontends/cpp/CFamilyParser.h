#pragma once
// The part of the parser that C++Script and JScript share: token handling, diagnostics with
// panic-mode resynchronisation, and the expression grammar. Each syntax derives its own parser
// (CppParser.cpp, JsParser.cpp) for program structure, declarations and statements.
//
// Both syntaxes use FastScript's Pascal precedence, four levels, left-associative:
//   1  ! factor, unary -, ( ), calls, [ ], ., new      (unary - and + are accepted before any
//                                                       factor, an extension as in PascalScript)
//   2  * / div % && << >>
//   3  + - || ^
//   4  == != < > <= >= in is
// so `a == 1 && b == 2` means `(a == (1 && b)) == 2`; the compiler's type check rejects it.
//
// Errors: a syntax error throws SyntaxError after recording a Diagnostic (message, line:column
// of the offending token); statement loops catch it, call synchronize() and go on, so one parse
// may report several errors (at most kMaxDiagnostics). Nesting (statements, parentheses,
// operator chains) is limited to kMaxDepth so that no input can exhaust the stack.

#include "engine/frontends/Frontend.h"
#include "engine/frontends/common/TokenStream.h"
#include "engine/frontends/cpp/CFamilyLexer.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace kestrelon::engine::cpp {

using common::SyntaxError;

class CFamilyParser : public common::TokenStream<CFamilyLexer, Tok> {
public:
    CFamilyParser(std::u32string_view source, Dialect dialect);
    virtual ~CFamilyParser() = default;

    // standalone -> expr [ ";" ] end-of-text   (the editor's "=" evaluation)
    ast::ExprPtr standaloneExpression();

protected:
    static constexpr int kMaxDepth = 500;

    // Skips to where a statement can start again: after a ';', before a '}', or before a
    // statement keyword or '{' once at least one token was skipped.
    void synchronize();
    virtual bool startsStatement(Tok kind) const;
    bool samePos(ast::SourcePos a, ast::SourcePos b) const { return a.line == b.line && a.column == b.column; }

    struct DepthGuard {
        DepthGuard(CFamilyParser& p, int units = 1);
        ~DepthGuard() { parser.m_depth -= units; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        CFamilyParser& parser;
        int units;
    };
    // Counts the operators of one left-associative chain toward kMaxDepth (the tree grows one
    // level per operator), released when the chain's parse function returns or throws.
    struct ChainGuard {
        explicit ChainGuard(CFamilyParser& p) : parser(p) { }
        ~ChainGuard() { parser.m_depth -= units; }
        ChainGuard(const ChainGuard&) = delete;
        ChainGuard& operator=(const ChainGuard&) = delete;
        void deepen();
        CFamilyParser& parser;
        int units = 0;
    };

    // ---- expressions
    ast::ExprPtr expression();
    ast::ExprPtr simpleExpression();
    ast::ExprPtr term();
    ast::ExprPtr factor();
    ast::ExprPtr designator();
    ast::ExprPtr selectors(ast::ExprPtr node);
    ast::ExprPtr newExpression();
    std::vector<ast::RangeItem> rangeItems(Tok terminator);
    std::vector<ast::ExprPtr> expressionList(Tok terminator);
    bool startsExpression(Tok kind) const;

    // ---- statements both syntaxes share
    // Parses one statement into `out`: a declaration may yield several statements or none.
    virtual void statement(std::vector<ast::StmtPtr>& out) = 0;
    ast::StmtPtr singleStatement(); // one statement; several are wrapped in a block
    std::unique_ptr<ast::BlockStmt> block(ast::SourcePos* endPos = nullptr);
    ast::StmtPtr ifStatement();
    ast::StmtPtr whileStatement();
    ast::StmtPtr switchStatement();
    ast::StmtPtr caseBody();
    ast::StmtPtr deleteStatement();
    ast::ExprPtr parenthesised();
    // `catch` (an extension, a synonym of `except`) with an optional "(" ... ")". Returns
    // whether it was there; `bound` receives the name when the parentheses hold one name only.
    bool acceptCatch(Token* bound = nullptr);
    bool isWord(const Token& token, std::string_view word) const;

    // ---- helpers for statements
    static bool isAssignOperator(Tok kind);
    static ast::AssignOp assignOperator(Tok kind);
    // designator assign-op expr | designator [ "++" | "--" ]  (the designator already parsed)
    ast::StmtPtr assignmentOrCall(ast::ExprPtr target, ast::SourcePos pos);

    Dialect m_dialect;

private:
    int m_depth = 0;
};

} // namespace kestrelon::engine::cpp
