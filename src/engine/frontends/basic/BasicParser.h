#pragma once
// BasicScript front end: text -> ast::Program.
//
// Lines matter: a statement ends at the line break or at ':'. Top-level statements form the main
// program; Sub and Function definitions are hoisted into the program's declarations. Unknown
// names become global Variants (Program::autoDeclare); typed names (Dim x As Integer) are checked
// like PascalScript's.
//
// Desugaring onto the shared tree:
//   Dim a, b = 1        -> main program: a script global per name in Program::main.decls (textual
//                          order, so routines defined later see it) and `b = 1` at the Dim's place;
//                          inside a routine: one DeclStmt per name (a local)
//   For ... [Step s]    -> ForStmt with a step (1 when absent), so the bounds use variant arithmetic
//   Do While c ... Loop -> WhileStmt;  Do Until c ... Loop -> While (1 = 1) { If c Then Break ... }
//   Do ... Loop While/Until c -> RepeatStmt;  Do ... Loop -> WhileStmt (1 = 1)
//   Exit Sub / Exit Function -> ExitStmt;  Exit For / Exit Do / Exit While -> BreakStmt (only in
//                          the innermost loop of that kind)
//   ElseIf              -> nested IfStmt in the else branch
//   FuncName = value    -> Result = value (inside that function, unless a local hides the name)
//   x++ / x--           -> AssignStmt{Add/Subtract, 1}
//   a(i) on a Dim'd array -> IndexExpr, as a[i] (declared earlier in the text; otherwise a call)
//   Delete(s, 1, 2)     -> a call of the library's Delete (Delete x without parentheses frees x)
//   Try ... Catch ... Finally ... End Try -> a try/finally around a try/except
//
// On a syntax error the parser records a diagnostic and resynchronises at the next line; a block
// whose header was broken still parses its body, so one compile may report several errors and the
// first is the one the host shows.

#include "engine/frontends/Frontend.h"

#include <string_view>

namespace kestrelon::engine::basic {

ParseResult parseProgram(std::u32string_view source);
ExpressionResult parseExpression(std::u32string_view source);

} // namespace kestrelon::engine::basic
