#pragma once
// Constant folding: the value of an expression made of literals, constants and operators on
// them, computed at compile time by the VM's own operators (so a folded result is exactly what
// the run would compute). Anything else, and any fold that would fail (1 div 0, a type error the
// type rules report), is left to the code generator.

#include "engine/compiler/Scopes.h"

#include <optional>

namespace kestrelon::engine::compiler {

Value literalValue(const ast::LiteralExpr& literal);
std::optional<Value> foldConstant(const ast::Expr& e, Scopes& scopes, const GlobalScope& global);

} // namespace kestrelon::engine::compiler
