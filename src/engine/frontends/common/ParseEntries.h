#pragma once
// The two entries of a front end (Frontend.h) around its parser class.

#include "engine/frontends/Frontend.h"
#include "engine/frontends/common/TokenStream.h"

#include <string_view>
#include <utility>

namespace kestrelon::engine::common {

// parseProgram through `Parser(source).program()`: the program only when no error was reported.
template <typename Parser>
ParseResult parseProgramWith(std::u32string_view source)
{
    Parser parser(source);
    ParseResult result;
    try {
        result.program = parser.program();
    } catch (const SyntaxError&) {
    }
    result.diagnostics = std::move(parser.diagnostics);
    if (!result.diagnostics.empty())
        result.program.reset();
    return result;
}

// parseExpression through `Parser(source).standaloneExpression()` (which catches its own errors).
template <typename Parser>
ExpressionResult parseExpressionWith(std::u32string_view source)
{
    Parser parser(source);
    ExpressionResult result;
    result.expression = parser.standaloneExpression();
    result.diagnostics = std::move(parser.diagnostics);
    if (!result.diagnostics.empty())
        result.expression.reset();
    return result;
}

} // namespace kestrelon::engine::common
