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

} // namespace kestrelon::engine::common
