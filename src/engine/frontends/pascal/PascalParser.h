#pragma once
// PascalScript front end: text -> ast::Program. Also parses the PascalScript declaration texts
// with which the host adds functions, whatever syntax the scripts use.
//
// On a syntax error the parser records a diagnostic and resynchronises at the next statement
// (after ';' or before 'end'), so one compile may report several errors; the first is the one
// the host shows.

#include "engine/frontends/Frontend.h"

#include <memory>
#include <string_view>

namespace kestrelon::engine::pascal {

ParseResult parseProgram(std::u32string_view source);
ExpressionResult parseExpression(std::u32string_view source);

struct DeclarationResult {
    std::unique_ptr<ast::Routine> routine; // header only: name, params, result type
    std::vector<Diagnostic> diagnostics;
};
// declaration -> ("procedure" ident [params] | "function" ident [params] ":" ident) [";"]
DeclarationResult parseDeclaration(std::u32string_view text);

} // namespace kestrelon::engine::pascal
