#pragma once
// PascalScript tokens. Comments `// ...`, `{ ... }`, `(* ... *)` (not nested; `{$...}` is a
// comment too). Strings 'It''s' with glued character codes #13, #$0D ('a'#13#10'b'). Numbers
// 123, 1.5, 2.5e-3, 1E10, $FF; digits on both sides of '.'. Identifiers: a letter (any
// character >= U+0080 counts as one) or '_', then letters, digits, '_'. Keywords are
// case-insensitive.

#include "engine/ast/Ast.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::engine::pascal {

enum class Tok : std::uint8_t {
    End, Error, Identifier, Integer, Real, String,
    // symbols
    LParen, RParen, LBracket, RBracket, Comma, Semicolon, Colon, Dot, DotDot, Assign, Equal, NotEqual,
    Less, LessEqual, Greater, GreaterEqual, Plus, Minus, Star, Slash, At,
    // keywords
    KwAnd, KwArray, KwBegin, KwBreak, KwCase, KwConst, KwContinue, KwDiv, KwDo, KwDownto, KwElse, KwEnd,
    KwExcept, KwExit, KwFinally, KwFor, KwFunction, KwGoto, KwIf, KwIn, KwIs, KwLabel, KwMod, KwNot, KwOf,
    KwOr, KwProcedure, KwProgram, KwRepeat, KwShl, KwShr, KwThen, KwTo, KwTry, KwUntil, KwUses, KwVar,
    KwWhile, KwWith, KwXor,
};

struct Token {
    Tok kind = Tok::End;
    ast::SourcePos pos;
    std::string text; // identifier as written, string literal value (UTF-8), or error message
    std::int64_t integer = 0;
    double real = 0.0;
};

class PascalLexer {
public:
    explicit PascalLexer(std::u32string_view source) : m_source(source) { }
    Token next();

private:
    char32_t peek(std::size_t ahead = 0) const
    {
        return m_index + ahead < m_source.size() ? m_source[m_index + ahead] : U'\0';
    }
    bool atEnd() const { return m_index >= m_source.size(); }
    void advance();
    bool skipBlanksAndComments(Token& error);
    Token number();
    Token identifier();
    Token string();

    std::u32string_view m_source;
    std::size_t m_index = 0;
    int m_line = 1;
    int m_column = 1;
};

// Spelling of a token kind for "X expected" messages.
const char* tokenSpelling(Tok kind);

} // namespace kestrelon::engine::pascal
