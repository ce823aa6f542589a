#pragma once
// Tokens of the two C-family script syntaxes, C++Script and JScript, which share one lexer.
//
// Comments `// ...` and `/* ... */` (not nested). Strings in double quotes only, on one line, with
// backslash escapes: \n LF, \r CR, \xHH the character with that Windows-1251 code, \t TAB and
// \0 NUL (both an extension: FastScript gave the letters), and a backslash before any other
// character gives that character (\" \\). Character codes #13, #$0D glue onto strings
// ("a"#13#10"b"), and directly adjacent literals join ("a""b" is "ab"). Numbers 123, 1.5, 2.5e-3,
// 1E10 and hex 0xFF; digits on both sides of '.', no octal (017 is seventeen). Identifiers: a letter
// (any character >= U+0080 counts as one) or '_', then letters, digits, '_'. `#define`/`#include`
// (any case) are directive tokens.
//
// Keywords differ: C++Script keywords are lower-case only (`If` is an identifier), JScript
// keywords are case-insensitive. Identifiers keep their spelling; the compiler folds case.

#include "engine/frontends/common/SourceCursor.h"
#include "engine/frontends/common/Token.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::engine::cpp {

enum class Tok : std::uint8_t {
    End,
    Error,
    Identifier,
    Integer,
    Real,
    String,
    Directive,
    // symbols
    LParen,
    RParen,
    LBracket,
    RBracket,
    LBrace,
    RBrace,
    Comma,
    Semicolon,
    Colon,
    Dot,
    DotDot,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    PlusPlus,
    MinusMinus,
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
    Percent,
    AndAnd,
    OrOr,
    Caret,
    Bang,
    Shl,
    Shr,
    Amp,
    // keywords (which of them are reserved depends on the dialect)
    KwBreak,
    KwCase,
    KwContinue,
    KwDefault,
    KwDelete,
    KwDiv,
    KwDo,
    KwElse,
    KwExcept,
    KwExit,
    KwFinally,
    KwFor,
    KwFunction,
    KwIf,
    KwImport,
    KwIn,
    KwIs,
    KwNew,
    KwReturn,
    KwSwitch,
    KwTry,
    KwVar,
    KwWhile,
    KwWith,
};

enum class Dialect : std::uint8_t { CppScript, JScript };

// text: identifier as written, string value (UTF-8), directive word, or error message
using Token = common::Token<Tok>;

class CFamilyLexer {
public:
    CFamilyLexer(std::u32string_view source, Dialect dialect) : m_cursor(source), m_dialect(dialect) { }
    Token next();

private:
    Token number();
    Token identifier();
    Token string();
    Token directive();
    bool quotedPart(std::u32string& value); // false: unterminated

    common::SourceCursor m_cursor;
    Dialect m_dialect;
};

// Spelling of a token kind for "X expected" messages.
const char* tokenSpelling(Tok kind);

} // namespace kestrelon::engine::cpp
