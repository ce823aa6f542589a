#include "engine/frontends/basic/BasicLexer.h"

#include "engine/frontends/NumberLiteral.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Value.h"

#include <charconv>
#include <unordered_map>

namespace kestrelon::engine::basic {

namespace {

bool isIdentStart(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isIdentChar(char32_t c) { return isIdentStart(c) || isDigit(c); }
bool isHexDigit(char32_t c) { return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xFEFF || c == U'\f' || c == U'\v'; }
bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r'; }
int hexValue(char32_t c) { return isDigit(c) ? static_cast<int>(c - U'0') : static_cast<int>((c | 0x20) - U'a' + 10); }

const std::unordered_map<std::string, Tok>& keywords()
{
    static const std::unordered_map<std::string, Tok> table = {
        {"addressof", Tok::KwAddressOf}, {"and", Tok::KwAnd}, {"as", Tok::KwAs}, {"break", Tok::KwBreak},
        {"byref", Tok::KwByRef}, {"byval", Tok::KwByVal}, {"case", Tok::KwCase}, {"catch", Tok::KwCatch},
        {"continue", Tok::KwContinue}, {"delete", Tok::KwDelete}, {"dim", Tok::KwDim}, {"do", Tok::KwDo},
        {"else", Tok::KwElse}, {"elseif", Tok::KwElseIf}, {"end", Tok::KwEnd}, {"endif", Tok::KwEndIf},
        {"exit", Tok::KwExit}, {"finally", Tok::KwFinally}, {"for", Tok::KwFor}, {"function", Tok::KwFunction},
        {"if", Tok::KwIf}, {"imports", Tok::KwImports}, {"in", Tok::KwIn}, {"is", Tok::KwIs},
        {"loop", Tok::KwLoop}, {"mod", Tok::KwMod}, {"new", Tok::KwNew}, {"next", Tok::KwNext},
        {"not", Tok::KwNot}, {"or", Tok::KwOr}, {"return", Tok::KwReturn}, {"select", Tok::KwSelect},
        {"set", Tok::KwSet}, {"step", Tok::KwStep}, {"sub", Tok::KwSub}, {"then", Tok::KwThen},
        {"to", Tok::KwTo}, {"try", Tok::KwTry}, {"until", Tok::KwUntil}, {"wend", Tok::KwWend},
        {"while", Tok::KwWhile}, {"with", Tok::KwWith}, {"xor", Tok::KwXor},
    };
    return table;
}

} // namespace

const char* tokenSpelling(Tok kind)
{
    switch (kind) {
    case Tok::End: return "end of text";
    case Tok::Error: return "invalid character";
    case Tok::EndOfLine: return "end of line";
    case Tok::Identifier: return "Identifier";
    case Tok::Integer:
    case Tok::Real: return "number";
    case Tok::String: return "string";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::Comma: return ",";
    case Tok::Colon: return ":";
    case Tok::Dot: return ".";
    case Tok::DotDot: return "..";
    case Tok::Equal: return "=";
    case Tok::KwThen: return "THEN";
    case Tok::KwTo: return "TO";
    case Tok::KwWend: return "WEND";
    case Tok::KwNext: return "NEXT";
    case Tok::KwSelect: return "SELECT";
    case Tok::KwCase: return "CASE";
    case Tok::KwSub: return "SUB";
    case Tok::KwFunction: return "FUNCTION";
    case Tok::KwIf: return "IF";
    case Tok::KwWith: return "WITH";
    case Tok::KwTry: return "TRY";
    case Tok::KwEnd: return "END";
    case Tok::KwLoop: return "LOOP";
    default: break;
    }
    return "keyword";
}

void BasicLexer::advance()
{
    char32_t c = m_source[m_index];
    ++m_index;
    // "\r\n" is one line break; a lone '\r' is one too.
    if (c == U'\n' || (c == U'\r' && peek() != U'\n')) {
        ++m_line;
        m_column = 1;
    } else if (c != U'\r') {
        ++m_column;
    }
}

void BasicLexer::skipToLineEnd()
{
    while (!atEnd() && !isLineBreak(peek()))
        advance();
}

// A continuation is a lone '_' followed by nothing but blanks, or a comment, up to the line end.
bool BasicLexer::atContinuation() const
{
    if (peek() != U'_' || isIdentChar(peek(1)))
        return false;
    std::size_t i = m_index + 1;
    while (i < m_source.size() && isBlank(m_source[i]))
        ++i;
    return i >= m_source.size() || isLineBreak(m_source[i]) || m_source[i] == U'\'';
}

bool BasicLexer::atRemComment() const
{
    return (peek() | 0x20) == U'r' && (peek(1) | 0x20) == U'e' && (peek(2) | 0x20) == U'm' && !isIdentChar(peek(3));
}

bool BasicLexer::skipBlanksAndComments(Token& token)
{
    for (;;) {
        if (atEnd())
            return true;
        char32_t c = peek();
        if (isBlank(c)) {
            advance();
        } else if (c == U'\'' || atRemComment()) {
            skipToLineEnd();
        } else if (atContinuation()) {
            skipToLineEnd();
            if (!atEnd())
                advance(); // the line break (both characters of "\r\n")
            if (!atEnd() && peek() == U'\n' && m_index > 0 && m_source[m_index - 1] == U'\r')
                advance();
        } else if (c == U'/' && peek(1) == U'\\') {
            ast::SourcePos start { m_line, m_column };
            advance();
            advance();
            bool spansLines = false;
            while (!atEnd() && !(peek() == U'/' && peek(1) == U'\\')) {
                spansLines = spansLines || isLineBreak(peek());
                advance();
            }
            if (atEnd()) {
                token = Token { Tok::Error, start, "Unterminated comment", 0, 0.0 };
                return false;
            }
            advance();
            advance();
            if (spansLines) {
                token = Token { Tok::EndOfLine, start, {}, 0, 0.0 };
                return false;
            }
        } else {
            return true;
        }
    }
}

Token BasicLexer::next()
{
    Token token;
    if (!skipBlanksAndComments(token))
        return token;
    token.pos = { m_line, m_column };
    if (atEnd()) {
        token.kind = Tok::End;
        return token;
    }
    char32_t c = peek();
    if (isLineBreak(c)) {
        advance();
        if (c == U'\r' && peek() == U'\n')
            advance();
        token.kind = Tok::EndOfLine;
        return token;
    }
    if (isDigit(c))
        return number();
    if (isIdentStart(c))
        return identifier();
    if (c == U'"' || c == U'#')
        return string();
    advance();
    auto withAssign = [&](Tok ifAssign, Tok ifOne) {
        if (peek() == U'=') {
            advance();
            token.kind = ifAssign;
        } else {
            token.kind = ifOne;
        }
        return token;
    };
    switch (c) {
    case U'(': token.kind = Tok::LParen; return token;
    case U')': token.kind = Tok::RParen; return token;
    case U'[': token.kind = Tok::LBracket; return token;
    case U']': token.kind = Tok::RBracket; return token;
    case U',': token.kind = Tok::Comma; return token;
    case U':': token.kind = Tok::Colon; return token;
    case U'.':
        if (peek() == U'.') {
            advance();
            token.kind = Tok::DotDot;
        } else {
            token.kind = Tok::Dot;
        }
        return token;
    case U'=': token.kind = Tok::Equal; return token;
    case U'<':
        if (peek() == U'>') {
            advance();
            token.kind = Tok::NotEqual;
            return token;
        }
        return withAssign(Tok::LessEqual, Tok::Less);
    case U'>': return withAssign(Tok::GreaterEqual, Tok::Greater);
    case U'+': return withAssign(Tok::PlusAssign, Tok::Plus);
    case U'-': return withAssign(Tok::MinusAssign, Tok::Minus);
    case U'*': return withAssign(Tok::StarAssign, Tok::Star);
    case U'/': return withAssign(Tok::SlashAssign, Tok::Slash);
    case U'\\': token.kind = Tok::Backslash; return token;
    case U'&': token.kind = Tok::Ampersand; return token;
    default: break;
    }
    token.kind = Tok::Error;
    token.text = "Invalid character '" + encodeUtf8(std::u32string(1, c)) + "'";
    return token;
}

// number -> digits [ "." digits ] [ ("e" | "E") [ "+" | "-" ] digits ] | "0x" hexdigits
Token BasicLexer::number()
{
    Token token;
    token.pos = { m_line, m_column };
    std::string digits;
    if (peek() == U'0' && (peek(1) == U'x' || peek(1) == U'X') && isHexDigit(peek(2))) {
        advance();
        advance();
        while (isHexDigit(peek())) {
            digits.push_back(static_cast<char>(peek()));
            advance();
        }
        std::uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) {
            token.kind = Tok::Error;
            token.text = "Integer constant too large";
            return token;
        }
        token.kind = Tok::Integer;
        token.integer = static_cast<std::int64_t>(value);
        return token;
    }
    fillNumberToken<Tok>(scanDecimalLiteral([this](std::size_t ahead) { return peek(ahead); }, [this] { advance(); }), token);
    return token;
}

Token BasicLexer::identifier()
{
    Token token;
    token.pos = { m_line, m_column };
    std::u32string name;
    while (!atEnd() && isIdentChar(peek())) {
        name.push_back(peek());
        advance();
    }
    auto it = keywords().find(nameKey(std::u32string_view(name)));
    token.kind = it != keywords().end() ? it->second : Tok::Identifier;
    token.text = encodeUtf8(name);
    return token;
}

// string -> { '"' { char | '""' } '"' | "#" digits | "#$" hexdigits }   (parts glued, no blanks)
Token BasicLexer::string()
{
    Token token;
    token.pos = { m_line, m_column };
    token.kind = Tok::String;
    std::u32string value;
    for (;;) {
        if (peek() == U'"') {
            advance();
            for (;;) {
                if (atEnd() || isLineBreak(peek())) {
                    token.kind = Tok::Error;
                    token.text = "Unterminated string";
                    return token;
                }
                if (peek() == U'"') {
                    advance();
                    if (peek() != U'"')
                        break;
                }
                value.push_back(peek());
                advance();
            }
        } else if (peek() == U'#') {
            advance();
            std::int64_t code = 0;
            bool any = false;
            bool hex = peek() == U'$';
            if (hex)
                advance();
            while (hex ? isHexDigit(peek()) : isDigit(peek())) {
                code = code * (hex ? 16 : 10) + hexValue(peek());
                if (code > 0x10FFFF)
                    code = 0x110000;
                any = true;
                advance();
            }
            if (!any || code > 0x10FFFF) {
                token.kind = Tok::Error;
                token.text = "Invalid character code";
                return token;
            }
            value.push_back(charFromCode(code));
        } else {
            break;
        }
    }
    token.text = encodeUtf8(value);
    return token;
}

} // namespace kestrelon::engine::basic
