#include "engine/frontends/pascal/PascalLexer.h"

#include "engine/frontends/NumberLiteral.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Value.h"

#include <charconv>
#include <unordered_map>

namespace kestrelon::engine::pascal {

namespace {

bool isIdentStart(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c >= 0x80; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isHexDigit(char32_t c) { return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }

const std::unordered_map<std::string, Tok>& keywords()
{
    static const std::unordered_map<std::string, Tok> table = {
        {"and", Tok::KwAnd}, {"array", Tok::KwArray}, {"begin", Tok::KwBegin}, {"break", Tok::KwBreak},
        {"case", Tok::KwCase}, {"const", Tok::KwConst}, {"continue", Tok::KwContinue}, {"div", Tok::KwDiv},
        {"do", Tok::KwDo}, {"downto", Tok::KwDownto}, {"else", Tok::KwElse}, {"end", Tok::KwEnd},
        {"except", Tok::KwExcept}, {"exit", Tok::KwExit}, {"finally", Tok::KwFinally}, {"for", Tok::KwFor},
        {"function", Tok::KwFunction}, {"goto", Tok::KwGoto}, {"if", Tok::KwIf}, {"in", Tok::KwIn},
        {"is", Tok::KwIs}, {"label", Tok::KwLabel}, {"mod", Tok::KwMod}, {"not", Tok::KwNot}, {"of", Tok::KwOf},
        {"or", Tok::KwOr}, {"procedure", Tok::KwProcedure}, {"program", Tok::KwProgram},
        {"repeat", Tok::KwRepeat}, {"shl", Tok::KwShl}, {"shr", Tok::KwShr}, {"then", Tok::KwThen},
        {"to", Tok::KwTo}, {"try", Tok::KwTry}, {"until", Tok::KwUntil}, {"uses", Tok::KwUses},
        {"var", Tok::KwVar}, {"while", Tok::KwWhile}, {"with", Tok::KwWith}, {"xor", Tok::KwXor},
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
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::Comma: return ",";
    case Tok::Semicolon: return ";";
    case Tok::Colon: return ":";
    case Tok::Dot: return ".";
    case Tok::DotDot: return "..";
    case Tok::Assign: return ":=";
    case Tok::Equal: return "=";
    case Tok::NotEqual: return "<>";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::At: return "@";
    case Tok::KwBegin: return "BEGIN";
    case Tok::KwEnd: return "END";
    case Tok::KwOf: return "OF";
    case Tok::KwThen: return "THEN";
    case Tok::KwUntil: return "UNTIL";
    case Tok::KwDo: return "DO";
    default: break;
    }
    return "keyword";
}

void PascalLexer::advance()
{
    if (m_source[m_index] == U'\n') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    ++m_index;
}

bool PascalLexer::skipBlanksAndComments(Token& error)
{
    for (;;) {
        if (atEnd())
            return true;
        char32_t c = peek();
        if (c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xFEFF || c == U'\f') {
            advance();
        } else if (c == U'/' && peek(1) == U'/') {
            while (!atEnd() && peek() != U'\n')
                advance();
        } else if (c == U'{') {
            ast::SourcePos start { m_line, m_column };
            while (!atEnd() && peek() != U'}')
                advance();
            if (atEnd()) {
                error = Token { Tok::Error, start, "Unterminated comment", 0, 0.0 };
                return false;
            }
            advance();
        } else if (c == U'(' && peek(1) == U'*') {
            ast::SourcePos start { m_line, m_column };
            advance();
            advance();
            while (!atEnd() && !(peek() == U'*' && peek(1) == U')'))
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

Token PascalLexer::next()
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
    if (isDigit(c) || (c == U'$' && isHexDigit(peek(1))))
        return number();
    if (isIdentStart(c))
        return identifier();
    if (c == U'\'' || c == U'#')
        return string();
    advance();
    auto two = [&](char32_t second, Tok ifTwo, Tok ifOne) {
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
    case U',': token.kind = Tok::Comma; return token;
    case U';': token.kind = Tok::Semicolon; return token;
    case U':': return two(U'=', Tok::Assign, Tok::Colon);
    case U'.': return two(U'.', Tok::DotDot, Tok::Dot);
    case U'=': token.kind = Tok::Equal; return token;
    case U'<':
        if (peek() == U'>') {
            advance();
            token.kind = Tok::NotEqual;
            return token;
        }
        return two(U'=', Tok::LessEqual, Tok::Less);
    case U'>': return two(U'=', Tok::GreaterEqual, Tok::Greater);
    case U'+': token.kind = Tok::Plus; return token;
    case U'-': token.kind = Tok::Minus; return token;
    case U'*': token.kind = Tok::Star; return token;
    case U'/': token.kind = Tok::Slash; return token;
    case U'@': token.kind = Tok::At; return token;
    default: break;
    }
    token.kind = Tok::Error;
    token.text = "Invalid character '" + encodeUtf8(std::u32string(1, c)) + "'";
    return token;
}

Token PascalLexer::number()
{
    Token token;
    token.pos = { m_line, m_column };
    std::string digits;
    if (peek() == U'$') {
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

Token PascalLexer::identifier()
{
    Token token;
    token.pos = { m_line, m_column };
    std::u32string name;
    while (!atEnd() && (isIdentStart(peek()) || isDigit(peek()))) {
        name.push_back(peek());
        advance();
    }
    std::string key = nameKey(std::u32string_view(name));
    auto it = keywords().find(key);
    token.kind = it != keywords().end() ? it->second : Tok::Identifier;
    token.text = encodeUtf8(name);
    return token;
}

// string -> { "'" chars "'" | "#" number | "#$" hex } (glued, no blanks between parts)
Token PascalLexer::string()
{
    Token token;
    token.pos = { m_line, m_column };
    token.kind = Tok::String;
    std::u32string value;
    for (;;) {
        if (peek() == U'\'') {
            advance();
            for (;;) {
                if (atEnd() || peek() == U'\n' || peek() == U'\r') {
                    token.kind = Tok::Error;
                    token.text = "Unterminated string";
                    return token;
                }
                if (peek() == U'\'') {
                    if (peek(1) == U'\'') {
                        value.push_back(U'\'');
                        advance();
                        advance();
                        continue;
                    }
                    advance();
                    break;
                }
                value.push_back(peek());
                advance();
            }
        } else if (peek() == U'#') {
            advance();
            std::int64_t code = 0;
            bool any = false;
            if (peek() == U'$') {
                advance();
                while (isHexDigit(peek())) {
                    char32_t h = peek();
                    int digit = isDigit(h) ? static_cast<int>(h - U'0') : static_cast<int>((h | 0x20) - U'a' + 10);
                    code = code * 16 + digit;
                    if (code > 0x10FFFF)
                        code = 0x110000;
                    any = true;
                    advance();
                }
            } else {
                while (isDigit(peek())) {
                    code = code * 10 + static_cast<int>(peek() - U'0');
                    if (code > 0x10FFFF)
                        code = 0x110000;
                    any = true;
                    advance();
                }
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

} // namespace kestrelon::engine::pascal
