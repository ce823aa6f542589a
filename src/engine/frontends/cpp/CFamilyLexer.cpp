#include "engine/frontends/cpp/CFamilyLexer.h"

#include "engine/frontends/NumberLiteral.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Value.h"

#include <charconv>
#include <unordered_map>

namespace kestrelon::engine::cpp {

namespace {

bool isIdentStart(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isHexDigit(char32_t c) { return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
int hexValue(char32_t c) { return isDigit(c) ? static_cast<int>(c - U'0') : static_cast<int>((c | 0x20) - U'a' + 10); }

// C++Script keywords: compared exactly, so only the lower-case spelling is a keyword.
const std::unordered_map<std::string, Tok>& cppKeywords()
{
    static const std::unordered_map<std::string, Tok> table = {
        {"break", Tok::KwBreak}, {"case", Tok::KwCase}, {"continue", Tok::KwContinue},
        {"default", Tok::KwDefault}, {"delete", Tok::KwDelete}, {"div", Tok::KwDiv}, {"do", Tok::KwDo},
        {"else", Tok::KwElse}, {"except", Tok::KwExcept}, {"exit", Tok::KwExit},
        {"finally", Tok::KwFinally}, {"for", Tok::KwFor}, {"if", Tok::KwIf}, {"in", Tok::KwIn},
        {"is", Tok::KwIs}, {"new", Tok::KwNew}, {"return", Tok::KwReturn}, {"switch", Tok::KwSwitch},
        {"try", Tok::KwTry}, {"while", Tok::KwWhile},
    };
    return table;
}

// JScript keywords: compared case-insensitively. `exit` is not one (it is an ordinary name).
const std::unordered_map<std::string, Tok>& jsKeywords()
{
    static const std::unordered_map<std::string, Tok> table = {
        {"break", Tok::KwBreak}, {"case", Tok::KwCase}, {"continue", Tok::KwContinue},
        {"default", Tok::KwDefault}, {"delete", Tok::KwDelete}, {"div", Tok::KwDiv}, {"do", Tok::KwDo},
        {"else", Tok::KwElse}, {"except", Tok::KwExcept}, {"finally", Tok::KwFinally},
        {"for", Tok::KwFor}, {"function", Tok::KwFunction}, {"if", Tok::KwIf},
        {"import", Tok::KwImport}, {"in", Tok::KwIn}, {"is", Tok::KwIs}, {"new", Tok::KwNew},
        {"return", Tok::KwReturn}, {"switch", Tok::KwSwitch}, {"try", Tok::KwTry}, {"var", Tok::KwVar},
        {"while", Tok::KwWhile}, {"with", Tok::KwWith},
    };
    return table;
}

} // namespace

const char* tokenSpelling(Tok kind)
{
    switch (kind) {
    case Tok::End: return "end of text";
    case Tok::Error: return "invalid character";
    case Tok::Identifier: return "Identifier";
    case Tok::Integer:
    case Tok::Real: return "number";
    case Tok::String: return "string";
    case Tok::Directive: return "#";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::LBrace: return "{";
    case Tok::RBrace: return "}";
    case Tok::Comma: return ",";
    case Tok::Semicolon: return ";";
    case Tok::Colon: return ":";
    case Tok::Dot: return ".";
    case Tok::DotDot: return "..";
    case Tok::Assign: return "=";
    case Tok::PlusAssign: return "+=";
    case Tok::MinusAssign: return "-=";
    case Tok::StarAssign: return "*=";
    case Tok::SlashAssign: return "/=";
    case Tok::PlusPlus: return "++";
    case Tok::MinusMinus: return "--";
    case Tok::Equal: return "==";
    case Tok::NotEqual: return "!=";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Percent: return "%";
    case Tok::AndAnd: return "&&";
    case Tok::OrOr: return "||";
    case Tok::Caret: return "^";
    case Tok::Bang: return "!";
    case Tok::Shl: return "<<";
    case Tok::Shr: return ">>";
    case Tok::Amp: return "&";
    case Tok::KwWhile: return "WHILE";
    default: break;
    }
    return "keyword";
}

void CFamilyLexer::advance()
{
    if (m_source[m_index] == U'\n') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    ++m_index;
}

bool CFamilyLexer::skipBlanksAndComments(Token& error)
{
    for (;;) {
        if (atEnd())
            return true;
        char32_t c = peek();
        if (c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xFEFF || c == U'\f' || c == U'\v') {
            advance();
        } else if (c == U'/' && peek(1) == U'/') {
            while (!atEnd() && peek() != U'\n')
                advance();
        } else if (c == U'/' && peek(1) == U'*') {
            ast::SourcePos start { m_line, m_column };
            advance();
            advance();
            while (!atEnd() && !(peek() == U'*' && peek(1) == U'/'))
                advance();
            if (atEnd()) {
                error = Token { Tok::Error, start, "Unterminated comment", 0, 0.0 };
                return false;
            }
            advance();
            advance();
        } else {
            return true;
        }
    }
}

Token CFamilyLexer::next()
{
    Token error;
    if (!skipBlanksAndComments(error))
        return error;
    Token token;
    token.pos = { m_line, m_column };
    if (atEnd()) {
        token.kind = Tok::End;
        return token;
    }
    char32_t c = peek();
    if (isDigit(c))
        return number();
    if (isIdentStart(c))
        return identifier();
    if (c == U'"' || (c == U'#' && (isDigit(peek(1)) || peek(1) == U'$')))
        return string();
    if (c == U'#')
        return directive();
    advance();
    auto oneOf = [&](char32_t second, Tok ifTwo, Tok ifOne) {
        if (peek() == second) {
            advance();
            token.kind = ifTwo;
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
    case U'{': token.kind = Tok::LBrace; return token;
    case U'}': token.kind = Tok::RBrace; return token;
    case U',': token.kind = Tok::Comma; return token;
    case U';': token.kind = Tok::Semicolon; return token;
    case U':': token.kind = Tok::Colon; return token;
    case U'.': return oneOf(U'.', Tok::DotDot, Tok::Dot);
    case U'=': return oneOf(U'=', Tok::Equal, Tok::Assign);
    case U'!': return oneOf(U'=', Tok::NotEqual, Tok::Bang);
    case U'<':
        if (peek() == U'<') {
            advance();
            token.kind = Tok::Shl;
            return token;
        }
        return oneOf(U'=', Tok::LessEqual, Tok::Less);
    case U'>':
        if (peek() == U'>') {
            advance();
            token.kind = Tok::Shr;
            return token;
        }
        return oneOf(U'=', Tok::GreaterEqual, Tok::Greater);
    case U'+':
        if (peek() == U'+') {
            advance();
            token.kind = Tok::PlusPlus;
            return token;
        }
        return oneOf(U'=', Tok::PlusAssign, Tok::Plus);
    case U'-':
        if (peek() == U'-') {
            advance();
            token.kind = Tok::MinusMinus;
            return token;
        }
        return oneOf(U'=', Tok::MinusAssign, Tok::Minus);
    case U'*': return oneOf(U'=', Tok::StarAssign, Tok::Star);
    case U'/': return oneOf(U'=', Tok::SlashAssign, Tok::Slash);
    case U'%': token.kind = Tok::Percent; return token;
    case U'^': token.kind = Tok::Caret; return token;
    case U'&': return oneOf(U'&', Tok::AndAnd, Tok::Amp);
    case U'|':
        if (peek() == U'|') {
            advance();
            token.kind = Tok::OrOr;
            return token;
        }
        break;
    default: break;
    }
    token.kind = Tok::Error;
    token.text = "Invalid character '" + encodeUtf8(std::u32string(1, c)) + "'";
    return token;
}

// number -> digits [ "." digits ] [ ("e" | "E") [ "+" | "-" ] digits ] | "0" ("x" | "X") hexdigits
Token CFamilyLexer::number()
{
    Token token;
    token.pos = { m_line, m_column };
    std::string digits;
    if (peek() == U'0' && (peek(1) == U'x' || peek(1) == U'X')) {
        advance();
        advance();
        while (isHexDigit(peek())) {
            digits.push_back(static_cast<char>(peek()));
            advance();
        }
        std::uint64_t value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
            token.kind = Tok::Error;
            token.text = digits.empty() ? "Invalid hexadecimal constant" : "Integer constant too large";
            return token;
        }
        token.kind = Tok::Integer;
        token.integer = static_cast<std::int64_t>(value);
        return token;
    }
    fillNumberToken<Tok>(scanDecimalLiteral([this](std::size_t ahead) { return peek(ahead); }, [this] { advance(); }), token);
    return token;
}

Token CFamilyLexer::identifier()
{
    Token token;
    token.pos = { m_line, m_column };
    std::u32string name;
    while (!atEnd() && (isIdentStart(peek()) || isDigit(peek()))) {
        name.push_back(peek());
        advance();
    }
    token.text = encodeUtf8(name);
    const auto& table = m_dialect == Dialect::CppScript ? cppKeywords() : jsKeywords();
    auto it = table.find(m_dialect == Dialect::CppScript ? token.text : nameKey(std::u32string_view(name)));
    token.kind = it != table.end() ? it->second : Tok::Identifier;
    return token;
}

// directive -> "#" letters   (`#define`, `#include`; the word is returned lower-cased)
Token CFamilyLexer::directive()
{
    Token token;
    token.pos = { m_line, m_column };
    advance();
    std::u32string word;
    while (!atEnd() && (isIdentStart(peek()) || isDigit(peek()))) {
        word.push_back(peek());
        advance();
    }
    if (word.empty()) {
        token.kind = Tok::Error;
        token.text = "Invalid character '#'";
        return token;
    }
    token.kind = Tok::Directive;
    token.text = nameKey(std::u32string_view(word));
    return token;
}

// quoted -> '"' { char | "\" escape } '"'
bool CFamilyLexer::quotedPart(std::u32string& value, Token& token)
{
    advance();
    for (;;) {
        if (atEnd() || peek() == U'\n' || peek() == U'\r') {
            token.kind = Tok::Error;
            token.text = "Unterminated string";
            return false;
        }
        char32_t c = peek();
        advance();
        if (c == U'"')
            return true;
        if (c != U'\\') {
            value.push_back(c);
            continue;
        }
        if (atEnd() || peek() == U'\n' || peek() == U'\r') {
            token.kind = Tok::Error;
            token.text = "Unterminated string";
            return false;
        }
        char32_t e = peek();
        advance();
        switch (e) {
        case U'n': value.push_back(U'\n'); break;
        case U'r': value.push_back(U'\r'); break;
        case U't': value.push_back(U'\t'); break;
        case U'0': value.push_back(U'\0'); break;
        case U'x':
            if (isHexDigit(peek())) {
                int code = hexValue(peek());
                advance();
                if (isHexDigit(peek())) {
                    code = code * 16 + hexValue(peek());
                    advance();
                }
                value.push_back(charFromCode(code));
            } else {
                value.push_back(U'x');
            }
            break;
        default: value.push_back(e); break;
        }
    }
}

// code -> "#" digits | "#$" hexdigits
bool CFamilyLexer::codePart(std::u32string& value, Token& token)
{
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
        return false;
    }
    value.push_back(charFromCode(code));
    return true;
}

// string -> { quoted | code }   (parts glued, no blanks between them)
Token CFamilyLexer::string()
{
    Token token;
    token.pos = { m_line, m_column };
    token.kind = Tok::String;
    std::u32string value;
    for (;;) {
        if (peek() == U'"') {
            if (!quotedPart(value, token))
                return token;
        } else if (peek() == U'#' && (isDigit(peek(1)) || peek(1) == U'$')) {
            if (!codePart(value, token))
                return token;
        } else {
            break;
        }
    }
    token.text = encodeUtf8(value);
    return token;
}

} // namespace kestrelon::engine::cpp
