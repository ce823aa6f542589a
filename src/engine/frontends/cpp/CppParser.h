#pragma once
// C++Script front end: text -> ast::Program.
//
// A program is an optional `#include`, then `#define` constants, global variables and functions
// in any order, then the main block: a bare `{ ... }`, which runs at each execution. Text after
// the main block is ignored, as FastScript does. Keywords are lower-case only; names are
// case-insensitive. Types are required (`int`, `long`, `void` mean Integer, `bool` Boolean,
// `float` Real; any other type name is looked up by the compiler), and the compiler checks types
// fully. Declarations inside blocks declare locals of the enclosing function (globals in the main
// block); a second declaration of a name with the same scalar type in the same function (two
// `for (int i = 0; ...)` loops) reuses the first, the initialiser becoming an assignment.
//
// On a syntax error the parser records a diagnostic and resynchronises at the next statement.

#include "engine/frontends/Frontend.h"

#include <string_view>

namespace kestrelon::engine::cpp {

ParseResult parseProgram(std::u32string_view source);
ExpressionResult parseExpression(std::u32string_view source);

} // namespace kestrelon::engine::cpp
