#pragma once
// The contract of a front end: text of one syntax in, one ast::Program (or diagnostics) out.
//
// Adding a front end for a syntax: put its lexer and parser under frontends/<syntax>/, give it a
// namespace kestrelon::engine::<ns> with the two functions below, and add one line
//   KESTRELON_FRONTEND(<Syntax enumerator>, <ns>)
// to frontends/FrontendList.h. Until then the syntax compiles to "syntax not available".
//
// namespace kestrelon::engine::<ns> {
//   // Parses a whole script. Diagnostics collect syntax errors (stop or resynchronise as the
//   // syntax allows); the program is used only when no error was reported.
//   ParseResult parseProgram(std::u32string_view source);
//   // Parses one expression (the editor's "=" evaluation); trailing text is an error.
//   ExpressionResult parseExpression(std::u32string_view source);
// }

#include "engine/ast/Ast.h"
#include "engine/host/Diagnostic.h"
#include "engine/host/Syntax.h"

#include <memory>
#include <string_view>
#include <vector>

namespace kestrelon::engine {

struct ParseResult {
    std::unique_ptr<ast::Program> program;
    std::vector<Diagnostic> diagnostics;
};

struct ExpressionResult {
    ast::ExprPtr expression;
    std::vector<Diagnostic> diagnostics;
};

struct Frontend {
    Syntax syntax;
    ParseResult (*parseProgram)(std::u32string_view source);
    ExpressionResult (*parseExpression)(std::u32string_view source);
};

// The registered front end of a syntax, or null when that syntax is not available.
const Frontend* findFrontend(Syntax syntax);

} // namespace kestrelon::engine
