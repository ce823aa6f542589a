#pragma once
// The compile-time type rules: which static types may be assigned, combined by an operator,
// tested as a condition or counted by a for loop, and what an operator's result type is. Only
// the types known at compile time are checked; a Variant operand passes every rule and is
// checked by the VM when the values are known.

#include "engine/ast/Ast.h"
#include "engine/host/GlobalScope.h"
#include "engine/vm/Opcodes.h"
#include "engine/vm/Value.h"

#include <string>

namespace kestrelon::engine::compiler {

const char* typeKindName(TypeKind kind);
bool isNumericType(TypeKind kind);
bool isTextType(TypeKind kind);
// "Incompatible types: 'target' and 'source'"
std::string incompatibleTypes(const std::string& target, const std::string& source);

// May a value of static type `source` be stored into a target of type `target`?
bool assignable(TypeKind target, TypeKind source);
// Whether storing `source` into a typed target converts the value (Convert instead of Move).
bool needsConversion(TypeKind target, TypeKind source);
// A condition must be a Boolean, a number or a text (or unknown).
bool isConditionType(TypeKind kind);
bool isForVariableType(TypeKind kind);
bool unaryAllowed(ast::UnaryOp op, TypeKind operand);
// The left operand's type limits the operators; both sides must then be compatible.
bool binaryAllowed(ast::BinaryOp op, TypeKind left, TypeKind right);
TypeKind binaryResultType(ast::BinaryOp op, TypeKind left, TypeKind right);

TypeKind kindOfValue(const Value& value);
Value defaultValueOf(TypeKind kind);

Op binaryOpcode(ast::BinaryOp op);
bool isComparison(ast::BinaryOp op);

} // namespace kestrelon::engine::compiler
