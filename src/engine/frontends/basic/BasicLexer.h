#pragma once
// BasicScript tokens. Lines matter: every line break outside a comment gives an EndOfLine token,
// except after a line-continuation `_` (a lone `_` followed only by blanks or a comment up to the
// line break). Comments: `'` or the word `Rem` to the end of the line, and the block pair
// `/\ ... /\` (a block comment that spans lines counts as one line break). Strings "text" with ""
// for a quote and glued character codes #13, #$0D ("a"#13#10"b"); a bare #13 is a string too.
// Numbers 123, 1.5, 2.5e-3, 1E10 and hexadecimal 0xFF (not &H). Identifiers: a letter (any
// character >= U+0080 counts as one) or '_', then letters, digits, '_'. Keywords are
// case-insensitive.

#include "engine/frontends/common/SourceCursor.h"
#include "engine/frontends/common/Token.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::engine::basic {

enum class Tok : std::uint8_t {
    End,
    Error,
    EndOfLine,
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
    Colon,
    Dot,
    DotDot,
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
    Backslash,
    Ampersand,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    // keywords
    KwAddressOf,
    KwAnd,
    KwAs,
    KwBreak,
    KwByRef,
    KwByVal,
    KwCase,
    KwCatch,
    KwContinue,
    KwDelete,
    KwDim,
    KwDo,
    KwElse,
    KwElseIf,
    KwEnd,
    KwEndIf,
    KwExit,
    KwFinally,
    KwFor,
    KwFunction,
    KwIf,
    KwImports,
    KwIn,
    KwIs,
    KwLoop,
    KwMod,
    KwNew,
    KwNext,
    KwNot,
    KwOr,
    KwReturn,
    KwSelect,
    KwSet,
    KwStep,
    KwSub,
    KwThen,
    KwTo,
    KwTry,
    KwUntil,
    KwWend,
    KwWhile,
    KwWith,
    KwXor,
};

using Token = common::Token<Tok>;

class BasicLexer {
public:
    explicit BasicLexer(std::u32string_view source) : m_cursor(source, common::LineBreaks::CrLf) { }
    Token next();

private:
    void skipToLineEnd();
    bool atContinuation() const;
    bool atRemComment() const;
    // Skips blanks and comments; returns false with `token` set to an error or a line break that
    // a block comment produced.
    bool skipBlanksAndComments(Token& token);
    Token number();
    Token string();

    common::SourceCursor m_cursor;
};

// Spelling of a token kind for "X expected" messages.
const char* tokenSpelling(Tok kind);

} // namespace kestrelon::engine::basic
