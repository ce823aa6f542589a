#pragma once
// PascalScript tokens. Comments `// ...`, `{ ... }`, `(* ... *)` (not nested; `{$...}` is a
// comment too). Strings 'It''s' with glued character codes #13, #$0D ('a'#13#10'b'). Numbers
// 123, 1.5, 2.5e-3, 1E10, $FF; digits on both sides of '.'. Identifiers: a letter (any
// character >= U+0080 counts as one) or '_', then letters, digits, '_'. Keywords are
// case-insensitive.

#include "engine/frontends/common/SourceCursor.h"
#include "engine/frontends/common/Token.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::engine::pascal {

enum class Tok : std::uint8_t {
    End,
    Error,
    Identifier,
    Integer,
    Real,
    String,
    // symbols
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Dot,
    DotDot,
    Assign,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Plus,
    Minus,
    Star,
    Slash,
    At,
    // keywords
    KwAnd,
    KwArray,
    KwBegin,
    KwBreak,
    KwCase,
    KwConst,
    KwContinue,
    KwDiv,
    KwDo,
    KwDownto,
    KwElse,
    KwEnd,
    KwExcept,
    KwExit,
    KwFinally,
    KwFor,
    KwFunction,
    KwGoto,
    KwIf,
    KwIn,
    KwIs,
    KwLabel,
    KwMod,
    KwNot,
    KwOf,
    KwOr,
    KwProcedure,
    KwProgram,
    KwRepeat,
    KwShl,
    KwShr,
    KwThen,
    KwTo,
    KwTry,
    KwUntil,
    KwUses,
    KwVar,
    KwWhile,
    KwWith,
    KwXor,
};

using Token = common::Token<Tok>;

class PascalLexer {
public:
    explicit PascalLexer(std::u32string_view source) : m_cursor(source) { }
    Token next();

private:
    Token number();
    Token string();

    common::SourceCursor m_cursor;
};

// Spelling of a token kind for "X expected" messages.
const char* tokenSpelling(Tok kind);

} // namespace kestrelon::engine::pascal
