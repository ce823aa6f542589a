#pragma once
// JScript front end: text -> ast::Program.
//
// The whole text is the main program, a statement list run top to bottom at each execution.
// `function` definitions may stand anywhere (also inside blocks or other functions): they are
// hoisted to the script level and do not execute as statements. Keywords and names are
// case-insensitive. Nothing is typed: every variable and parameter is a Variant, names never
// declared become global Variants on first use (Program::autoDeclare), and the compiler checks
// types only on literals and typed function results.
//
// `var` declarations are hoisted the way JavaScript hoists them: a top-level `var` declares a
// script global visible to every function whatever the order of the text, a `var` inside a
// function declares a local of that function; the initialiser stays an assignment at its place
// (so it runs at each execution). Declaring a name twice in the same function (or twice at the
// top level) declares it once. There is no `exit`: `exit;` is an ordinary (auto-declared) name.
//
// A token that cannot start a statement is a "Statement expected" error (FastScript silently
// ended the program there). On a syntax error the parser records a diagnostic and
// resynchronises at the next statement.

#include "engine/frontends/Frontend.h"

#include <string_view>

namespace kestrelon::engine::js {

ParseResult parseProgram(std::u32string_view source);
ExpressionResult parseExpression(std::u32string_view source);

} // namespace kestrelon::engine::js
