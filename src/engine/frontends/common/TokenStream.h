#pragma once
// What every parser does with its tokens: the current token and one of look-ahead, taking and
// expecting tokens, and reporting syntax errors as Diagnostics. A parser derives from
// TokenStream<its lexer, its Tok>; the syntax's `tokenSpelling(Tok)` names a missing token in
// "X expected".
//
// Errors: a syntax error records a Diagnostic at the offending position and throws SyntaxError;
// the parser catches it where it can resynchronise, so one parse may report several errors (at
// most kMaxDiagnostics). A lexical error is reported in place of the parser's message: when the
// current token is an Error token, its text and position are recorded.
//
// Sticky ends: with StickyEnd::Yes, once the current token is the end of the text or a lexical
// error, taking it leaves it current (the lexer is not asked again); with StickyEnd::No, taking
// an Error token goes on with the token after it.

#include "engine/frontends/common/LiteralNodes.h"
#include "engine/frontends/common/Token.h"
#include "engine/host/Diagnostic.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrelon::engine::common {

// Thrown inside the parsers only; caught at statement and declaration boundaries.
struct SyntaxError { };

enum class StickyEnd : std::uint8_t { No, Yes };

// One row of a precedence level: the token and the binary operator it stands for.
template <typename Kind>
struct BinaryOperator {
    Kind token;
    ast::BinaryOp op;
};

// relop -> "=" | "<>" | "<" | ">" | "<=" | ">=" | "in" | "is", spelt as each syntax spells them
// (C-family "==" and "!="), the lowest level in every syntax.
template <typename Kind>
inline constexpr BinaryOperator<Kind> kRelationalOperators[] = {
    { Kind::Equal, ast::BinaryOp::Equal },     { Kind::NotEqual, ast::BinaryOp::NotEqual },
    { Kind::Less, ast::BinaryOp::Less },       { Kind::LessEqual, ast::BinaryOp::LessEqual },
    { Kind::Greater, ast::BinaryOp::Greater }, { Kind::GreaterEqual, ast::BinaryOp::GreaterEqual },
    { Kind::KwIn, ast::BinaryOp::In },         { Kind::KwIs, ast::BinaryOp::Is },
};

template <typename Lexer, typename Kind>
class TokenStream {
public:
    std::vector<Diagnostic> diagnostics;

protected:
    using TokenType = common::Token<Kind>;
    static constexpr std::size_t kMaxDiagnostics = 10;

    TokenStream(Lexer lexer, StickyEnd sticky) : m_lexer(std::move(lexer)), m_sticky(sticky == StickyEnd::Yes)
    {
        m_current = m_lexer.next();
    }

    const TokenType& current() const { return m_current; }
    bool at(Kind kind) const { return m_current.kind == kind; }
    const TokenType& lookahead()
    {
        if (!m_hasNext) {
            m_next = stuck() ? m_current : m_lexer.next();
            m_hasNext = true;
        }
        return m_next;
    }
    TokenType take()
    {
        if (m_hasNext) {
            TokenType t = std::move(m_current);
            m_current = std::move(m_next);
            m_hasNext = false;
            return t;
        }
        if (stuck())
            return m_current;
        TokenType t = std::move(m_current);
        m_current = m_lexer.next();
        return t;
    }
    bool accept(Kind kind)
    {
        if (!at(kind))
            return false;
        take();
        return true;
    }
    TokenType expect(Kind kind, const char* what = nullptr)
    {
        if (!at(kind))
            error(std::string(what ? what : tokenSpelling(kind)) + " expected");
        return take();
    }
    std::string identifier()
    {
        if (!at(Kind::Identifier))
            error("Identifier expected");
        return take().text;
    }
    // One level of nesting (statements, parentheses) for as long as it lives; the level past
    // `limit` is "Nesting too deep". The level is counted before the check, so a refused one
    // stays counted for the rest of the parse.
    struct Nesting {
        Nesting(TokenStream& s, int limit) : stream(s)
        {
            if (++stream.m_nesting > limit)
                stream.error("Nesting too deep");
        }
        ~Nesting() { --stream.m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        TokenStream& stream;
    };

    bool tooManyErrors() const { return diagnostics.size() >= kMaxDiagnostics; }

    // Records a diagnostic at `pos` (a lexical error at the current token takes its place).
    void report(const std::string& message) { reportAt(m_current.pos, message); }
    void reportAt(ast::SourcePos pos, const std::string& message)
    {
        if (tooManyErrors())
            return;
        if (m_current.kind == Kind::Error)
            diagnostics.push_back({ Severity::Error, m_current.pos.line, m_current.pos.column, m_current.text });
        else
            diagnostics.push_back({ Severity::Error, pos.line, pos.column, message });
    }
    [[noreturn]] void error(const std::string& message) { errorAt(m_current.pos, message); }
    [[noreturn]] void errorAt(ast::SourcePos pos, const std::string& message)
    {
        reportAt(pos, message);
        throw SyntaxError {};
    }

    // One left-associative precedence level: left { op operand }, the operators from `table`.
    // `beforeOperator` runs before each operator is taken (where a syntax limits chain length).
    template <typename Table, typename Operand, typename BeforeOperator>
    ast::ExprPtr binaryLevel(ast::ExprPtr left, const Table& table, Operand operand, BeforeOperator beforeOperator)
    {
        for (;;) {
            std::optional<ast::BinaryOp> op;
            for (const BinaryOperator<Kind>& row : table) {
                if (row.token == m_current.kind) {
                    op = row.op;
                    break;
                }
            }
            if (!op)
                return left;
            beforeOperator();
            auto node = std::make_unique<ast::BinaryExpr>(take().pos);
            node->op = *op;
            node->left = std::move(left);
            node->right = operand();
            left = std::move(node);
        }
    }
    template <typename Table, typename Operand>
    ast::ExprPtr binaryLevel(ast::ExprPtr left, const Table& table, Operand operand)
    {
        return binaryLevel(std::move(left), table, operand, [] {});
    }

    // list -> [ operand { "," operand } ], empty when `terminator` (not taken) is current.
    template <typename Operand>
    std::vector<ast::ExprPtr> commaList(Kind terminator, Operand operand)
    {
        std::vector<ast::ExprPtr> list;
        if (at(terminator))
            return list;
        do {
            list.push_back(operand());
        } while (accept(Kind::Comma));
        return list;
    }
    // items -> [ item { "," item } ], empty when `terminator` (not taken) is current;
    // item -> operand [ ".." operand ]
    template <typename Operand>
    std::vector<ast::RangeItem> rangeList(Kind terminator, Operand operand)
    {
        std::vector<ast::RangeItem> items;
        if (at(terminator))
            return items;
        do {
            ast::RangeItem item;
            item.low = operand();
            if (accept(Kind::DotDot))
                item.high = operand();
            items.push_back(std::move(item));
        } while (accept(Kind::Comma));
        return items;
    }

    // "(" operand ")"
    template <typename Operand>
    ast::ExprPtr inParentheses(Operand operand)
    {
        expect(Kind::LParen);
        ast::ExprPtr inner = operand();
        expect(Kind::RParen);
        return inner;
    }
    // set -> "[" items "]", the current token being "["
    template <typename Operand>
    ast::ExprPtr setLiteral(Operand operand)
    {
        auto set = std::make_unique<ast::SetExpr>(take().pos);
        set->items = rangeList(Kind::RBracket, operand);
        expect(Kind::RBracket);
        return set;
    }

    // The operands every syntax writes alike: a number or string literal, "(" expr ")", a sign or
    // the syntax's `notToken` before a factor ("+" only drops), and a set "[" items "]". Null when
    // the current token starts none of them.
    template <typename Expression, typename Factor>
    ast::ExprPtr sharedOperand(Kind notToken, Expression expression, Factor factor)
    {
        const ast::SourcePos pos = m_current.pos;
        switch (m_current.kind) {
        case Kind::Integer:
        case Kind::Real:
        case Kind::String: return literalFromToken(take());
        case Kind::LParen: return inParentheses(expression);
        case Kind::Plus: take(); return factor();
        case Kind::LBracket: return setLiteral(expression);
        default: break;
        }
        if (m_current.kind != notToken && m_current.kind != Kind::Minus)
            return nullptr;
        const ast::UnaryOp op = take().kind == notToken ? ast::UnaryOp::Not : ast::UnaryOp::Negate;
        return unaryNode(pos, op, factor());
    }

private:
    bool stuck() const { return m_sticky && (m_current.kind == Kind::End || m_current.kind == Kind::Error); }

    Lexer m_lexer;
    bool m_sticky;
    bool m_hasNext = false;
    int m_nesting = 0;
    TokenType m_current;
    TokenType m_next;
};

} // namespace kestrelon::engine::common
