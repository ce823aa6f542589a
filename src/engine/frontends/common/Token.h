#pragma once
// The token every lexer hands its parser; `Kind` is the syntax's own token enumeration, whose
// first enumerator is the end of the text.

#include "engine/ast/Ast.h"

#include <cstdint>
#include <string>

namespace kestrelon::engine::common {

template <typename Kind>
struct Token {
    Kind kind {};
    ast::SourcePos pos;
    std::string text; // identifier as written, string literal value (UTF-8), or error message
    std::int64_t integer = 0;
    double real = 0.0;
};

// The spelling, for "X expected", of the token kinds every syntax has and spells alike; null for
// the others, which each syntax spells itself.
template <typename Kind>
const char* sharedSpelling(Kind kind)
{
    switch (kind) {
    case Kind::End: return "end of text";
    case Kind::Error: return "invalid character";
    case Kind::Identifier: return "Identifier";
    case Kind::Integer:
    case Kind::Real: return "number";
    case Kind::String: return "string";
    case Kind::LParen: return "(";
    case Kind::RParen: return ")";
    case Kind::LBracket: return "[";
    case Kind::RBracket: return "]";
    case Kind::Comma: return ",";
    case Kind::Colon: return ":";
    case Kind::Dot: return ".";
    case Kind::DotDot: return "..";
    default: return nullptr;
    }
}

} // namespace kestrelon::engine::common
