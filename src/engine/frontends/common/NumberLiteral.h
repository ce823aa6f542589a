#pragma once
// The decimal number literal, read alike by every front end: digits, an optional fraction ("."
// followed by a digit, so "1..5" stays a range), an optional exponent ("e" or "E", a sign, digits).
// A whole number too large for 64 bits becomes a real, as in Delphi. The syntaxes differ only in
// their hexadecimal prefixes (LiteralScanners.h reads the digits after them).

#include "engine/vm/Conversions.h"
#include "engine/vm/Value.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace kestrelon::engine::common {

struct NumberLiteral {
    enum class Kind { Integer, Real, Error } kind = Kind::Integer;
    std::int64_t integer = 0;
    double real = 0.0;
    const char* error = nullptr; // the message when kind is Error
};

// Reads the literal whose first digit is at peek(0); peek(k) looks k characters ahead and
// advance() consumes one character.
template <typename Peek, typename Advance>
NumberLiteral scanDecimalLiteral(Peek peek, Advance advance)
{
    const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    std::string digits;
    const auto takeDigits = [&] {
        while (isDigit(peek(0))) {
            digits.push_back(static_cast<char>(peek(0)));
            advance();
        }
    };
    bool isReal = false;
    takeDigits();
    if (peek(0) == U'.' && isDigit(peek(1))) {
        isReal = true;
        digits.push_back('.');
        advance();
        takeDigits();
    }
    if ((peek(0) == U'e' || peek(0) == U'E')
        && (isDigit(peek(1)) || ((peek(1) == U'+' || peek(1) == U'-') && isDigit(peek(2))))) {
        isReal = true;
        digits.push_back('e');
        advance();
        if (peek(0) == U'+' || peek(0) == U'-') {
            digits.push_back(static_cast<char>(peek(0)));
            advance();
        }
        takeDigits();
    }
    NumberLiteral literal;
    if (!isReal) {
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), literal.integer);
        if (ec == std::errc())
            return literal;
    }
    const auto value = parseFloat(decodeUtf8(digits));
    if (!value) {
        literal.kind = NumberLiteral::Kind::Error;
        literal.error = "Invalid floating point constant";
        return literal;
    }
    literal.kind = NumberLiteral::Kind::Real;
    literal.real = *value;
    return literal;
}

// A lexer's token from the literal: Token has kind, integer, real and text; Tok names Integer,
// Real and Error.
template <typename Tok, typename Token>
void fillNumberToken(const NumberLiteral& literal, Token& token)
{
    switch (literal.kind) {
    case NumberLiteral::Kind::Integer:
        token.kind = Tok::Integer;
        token.integer = literal.integer;
        break;
    case NumberLiteral::Kind::Real:
        token.kind = Tok::Real;
        token.real = literal.real;
        break;
    case NumberLiteral::Kind::Error:
        token.kind = Tok::Error;
        token.text = literal.error;
        break;
    }
}

} // namespace kestrelon::engine::common
