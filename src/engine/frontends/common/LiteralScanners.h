#pragma once
// The pieces of lexing the syntaxes share: character classes, names, hexadecimal digits, the
// "#13" / "#$0D" character codes that glue onto strings, strings whose quote is doubled inside
// them ('It''s', "say ""hi"""), and comments between two markers. Each reads at a SourceCursor;
// what a syntax puts around them (which quote, which prefix, which comment markers) stays in
// its lexer.

#include "engine/frontends/common/NumberLiteral.h"
#include "engine/frontends/common/SourceCursor.h"
#include "engine/vm/Value.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrelon::engine::common {

inline bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}
inline bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline int hexValue(char32_t c)
{
    return isDigit(c) ? static_cast<int>(c - U'0') : static_cast<int>((c | 0x20) - U'a' + 10);
}
// A letter (any character from U+0080 on counts as one) or '_'.
inline bool isIdentStart(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80;
}
inline bool isIdentChar(char32_t c)
{
    return isIdentStart(c) || isDigit(c);
}

inline constexpr const char* kUnterminatedComment = "Unterminated comment";
inline constexpr const char* kUnterminatedString = "Unterminated string";
inline constexpr const char* kInvalidCharacterCode = "Invalid character code";

// "Invalid character 'c'" for a character no token starts with.
std::string invalidCharacterMessage(char32_t c);

// name -> ident-start { ident-char }, as written.
std::u32string scanName(SourceCursor& cursor);

// The decimal literal whose first digit is under the cursor (NumberLiteral.h).
NumberLiteral scanDecimal(SourceCursor& cursor);

// The hexadecimal digits after a syntax's prefix ("$", "0x"): an unsigned 64-bit value; none at
// all is "Invalid hexadecimal constant", more than 64 bits "Integer constant too large".
NumberLiteral scanHexDigits(SourceCursor& cursor);

// code -> "#" digits | "#$" hexdigits, the cursor on '#'. Appends the character; false when no
// digit follows or the code is past U+10FFFF (kInvalidCharacterCode).
bool scanCharacterCode(SourceCursor& cursor, std::u32string& value);

// quoted -> quote { char | quote quote } quote, the cursor on the opening quote. Appends the
// characters; false when the line or the text ends first (kUnterminatedString).
bool scanDoubledQuoteString(SourceCursor& cursor, char32_t quote, std::u32string& value);

// comment -> open { char } close, the cursor on `open`. False when the text ends first
// (kUnterminatedComment). `spansLines`, when given, says whether a line break lay inside.
bool skipBlockComment(SourceCursor& cursor, std::u32string_view open, std::u32string_view close,
                      bool* spansLines = nullptr);

struct BlockComment {
    std::u32string_view open;
    std::u32string_view close;
};

// Skips blanks (as `isBlank` says), "//" line comments and the given block comments, in that
// order of preference. False at an unterminated block comment, `start` then being where it began.
bool skipBlanksAndComments(SourceCursor& cursor, bool (*isBlank)(char32_t), std::initializer_list<BlockComment> blocks,
                           ast::SourcePos& start);

// The rest of the line up to (not past) the '\n'.
void skipToLineFeed(SourceCursor& cursor);

// A lexer's token from the literal: Token has kind, integer, real and text; Tok names Integer,
// Real and Error.
template <typename Tok, typename TokenType>
TokenType numberToken(const NumberLiteral& literal, ast::SourcePos pos)
{
    TokenType token;
    token.pos = pos;
    fillNumberToken<Tok>(literal, token);
    return token;
}

// The punctuation every syntax has, `c` having just been taken: ( ) [ ] , and "." or "..".
template <typename Tok>
std::optional<Tok> sharedPunctuation(char32_t c, SourceCursor& cursor)
{
    switch (c) {
    case U'(': return Tok::LParen;
    case U')': return Tok::RParen;
    case U'[': return Tok::LBracket;
    case U']': return Tok::RBracket;
    case U',': return Tok::Comma;
    case U'.': return cursor.take(U'.') ? Tok::DotDot : Tok::Dot;
    default: return std::nullopt;
    }
}

// word -> name: the keyword of `keywords` it spells (compared as written when `caseSensitive`,
// else case-folded), or an Identifier. Text is the name as written (UTF-8).
template <typename Tok, typename TokenType>
TokenType wordToken(SourceCursor& cursor, const std::unordered_map<std::string, Tok>& keywords, bool caseSensitive)
{
    TokenType token;
    token.pos = cursor.pos();
    const std::u32string name = scanName(cursor);
    token.text = encodeUtf8(name);
    auto it = keywords.find(caseSensitive ? token.text : nameKey(std::u32string_view(name)));
    token.kind = it != keywords.end() ? it->second : Tok::Identifier;
    return token;
}

// string -> { quoted | code }, the parts glued with no blanks between them, the cursor on the
// first part. `quoted(value)` reads one part at its opening `quote` (false: unterminated); a code
// part starts at '#' (with `codeNeedsDigit`, only at a '#' followed by a digit or '$'). Tok names
// String and Error.
template <typename Tok, typename TokenType, typename Quoted>
TokenType scanGluedString(SourceCursor& cursor, char32_t quote, bool codeNeedsDigit, Quoted quoted)
{
    TokenType token;
    token.pos = cursor.pos();
    token.kind = Tok::String;
    std::u32string value;
    for (;;) {
        if (cursor.peek() == quote) {
            if (!quoted(value)) {
                token.kind = Tok::Error;
                token.text = kUnterminatedString;
                return token;
            }
        } else if (cursor.peek() == U'#' && (!codeNeedsDigit || isDigit(cursor.peek(1)) || cursor.peek(1) == U'$')) {
            if (!scanCharacterCode(cursor, value)) {
                token.kind = Tok::Error;
                token.text = kInvalidCharacterCode;
                return token;
            }
        } else {
            break;
        }
    }
    token.text = encodeUtf8(value);
    return token;
}

} // namespace kestrelon::engine::common
