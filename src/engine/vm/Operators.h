#pragma once
// Variant operator semantics, shared by the VM (slow paths), constant folding and the standard
// library. All functions throw ScriptError on a script fault.
//
//   + - *      integers in 64 bits (Integer when the result fits, else Int64; a 64-bit overflow
//              gives a real); any real operand gives a real; string + string concatenates;
//              string + number converts the string to a number.
//   /          always real; x/0 "Floating point division by zero", 0/0 "Invalid floating point
//              operation".
//   div mod    whole numbers (reals rounded upward first), truncation toward zero, "Division by zero".
//   and or xor booleans -> logical, otherwise bitwise on integers.
//   Null       propagates through arithmetic; equals only Null; is less than everything else.
//   Empty      behaves as 0 or ''.

#include "engine/host/GlobalScope.h"
#include "engine/vm/Opcodes.h"
#include "engine/vm/Value.h"

namespace kestrelon::engine {

// op is one of Add..Ge of the opcode list.
Value binaryOperation(Op op, const Value& left, const Value& right);
Value negateValue(const Value& value);
Value notValue(const Value& value);
// The condition rules of if/while/until: booleans as is, numbers <> 0, 'True'/'False' or
// numeric strings, Empty False, Null an error.
bool conditionValue(const Value& value);
// Typed assignment: the conversion to the declared type of a variable (Variant: unchanged).
Value convertToType(const Value& value, TypeKind type);
// x in array
bool inArray(const Value& value, const Value& array);
// = on two values (without the Null error rules).
bool valuesEqual(const Value& left, const Value& right);
// A host function's value argument converted to its declared parameter type (Integer, Real,
// Boolean, String; other types unchanged); a failure is the conversion's own error.
void convertHostArgument(TypeKind type, Value& value);
// Whether convertHostArgument would leave the value as it is.
bool hostArgumentSettled(TypeKind type, const Value& value);

} // namespace kestrelon::engine
