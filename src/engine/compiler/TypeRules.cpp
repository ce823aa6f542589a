/*
 * Decides from static kinds alone which stores, operators, conditions and loop counters are
 * allowed, and maps operators to result kinds and VM opcodes. assignable is the base rule:
 * binaryAllowed first limits the operator by the left kind and then falls back on it, so swapping
 * the operands can change the answer. binaryResultType refuses nothing and names a kind for any
 * pair, so binaryAllowed has to be asked separately. The functions share no state.
 */
#include "engine/compiler/TypeRules.h"

namespace kestrelon::engine::compiler {

using ast::BinaryOp;
using ast::UnaryOp;

const char* typeKindName(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Variant: return "Variant";
    case TypeKind::Integer: return "Integer";
    case TypeKind::Real: return "Real";
    case TypeKind::Boolean: return "Boolean";
    case TypeKind::String: return "String";
    case TypeKind::Char: return "Char";
    case TypeKind::Array: return "Array";
    case TypeKind::Object: return "Object";
    case TypeKind::Enum: return "Enum";
    }
    // Reached only for a value that no case lists.
    return "Variant";
}

bool isNumericType(TypeKind kind)
{
    return kind == TypeKind::Integer || kind == TypeKind::Real || kind == TypeKind::Enum;
}

bool isTextType(TypeKind kind)
{
    return kind == TypeKind::String || kind == TypeKind::Char;
}

std::string incompatibleTypes(const std::string& target, const std::string& source)
{
    return "Incompatible types: '" + target + "' and '" + source + "'";
}

// Only kinds are compared, so any Object fits any Object and any Array any Array. Numbers widen
// one way: Real takes an Integer, but Integer refuses a Real.
bool assignable(TypeKind target, TypeKind source)
{
    // Settles Variant on either side first, so the switch below never sees it.
    if (target == TypeKind::Variant || source == TypeKind::Variant)
        return true;
    switch (target) {
    case TypeKind::Integer: return source == TypeKind::Integer || source == TypeKind::Enum;
    case TypeKind::Enum: return source == TypeKind::Integer || source == TypeKind::Enum;
    case TypeKind::Real: return source == TypeKind::Integer || source == TypeKind::Real || source == TypeKind::Enum;
    case TypeKind::Boolean: return source == TypeKind::Boolean;
    case TypeKind::String:
    case TypeKind::Char: return isTextType(source);
    case TypeKind::Array: return source == TypeKind::Array;
    case TypeKind::Object: return source == TypeKind::Object;
    default: return true;
    }
}

// Gives no verdict on whether the store is legal; assignable does that. Integer into Real
// converts, as does a Variant into Integer, while String into Char does not, because the two text
// kinds count as one here.
bool needsConversion(TypeKind target, TypeKind source)
{
    return target != TypeKind::Variant && target != TypeKind::Array && target != source
           && !(isTextType(target) && isTextType(source));
}

bool isConditionType(TypeKind kind)
{
    // Of the kinds named in typeKindName, this leaves out Array and Object.
    return kind == TypeKind::Variant || kind == TypeKind::Boolean || isNumericType(kind) || isTextType(kind);
}

bool isForVariableType(TypeKind kind)
{
    return kind == TypeKind::Integer || kind == TypeKind::Real || kind == TypeKind::Variant || kind == TypeKind::Enum;
}

bool unaryAllowed(UnaryOp op, TypeKind operand)
{
    if (op == UnaryOp::Negate)
        return isNumericType(operand) || operand == TypeKind::Variant;
    // Every operator other than Negate comes here, where Boolean is accepted and Real is not.
    return operand == TypeKind::Boolean || operand == TypeKind::Integer || operand == TypeKind::Variant
           || operand == TypeKind::Enum;
}

bool binaryAllowed(BinaryOp op, TypeKind left, TypeKind right)
{
    const bool equality = op == BinaryOp::Equal || op == BinaryOp::NotEqual;
    // Numeric and Variant left operands match none of these branches, so their operators are not
    // limited here.
    if (left == TypeKind::Boolean) {
        if (!(equality || op == BinaryOp::And || op == BinaryOp::Or || op == BinaryOp::Xor))
            return false;
    } else if (isTextType(left)) {
        if (!(isComparison(op) || op == BinaryOp::Add || op == BinaryOp::Concat))
            return false;
    } else if (left == TypeKind::Array || left == TypeKind::Object) {
        if (!equality)
            return false;
    }
    // Must stay after the limits above and before the compatibility test: String & Integer passes
    // here, although assignable(String, Integer) is false and String + Integer is therefore
    // refused.
    if (op == BinaryOp::Concat)
        return true; // Extension: & accepts any operand types
    // The numeric clause makes mixed arithmetic symmetric: Integer + Real passes through it, since
    // assignable(Integer, Real) is false.
    return assignable(left, right) || (isNumericType(left) && isNumericType(right));
}

// The tests run from the most specific operator to the general case, and their order matters.
// Integer / Integer gives Real, Enum + Real gives Real because that test precedes the Enum one,
// and Enum + Integer gives Integer. What is left keeps the left kind, so Variant + Integer stays
// Variant.
TypeKind binaryResultType(BinaryOp op, TypeKind left, TypeKind right)
{
    if (isComparison(op))
        return TypeKind::Boolean;
    if (op == BinaryOp::Concat)
        return left == TypeKind::Variant ? TypeKind::Variant : TypeKind::String;
    if (op == BinaryOp::IntDivide || op == BinaryOp::Modulo || op == BinaryOp::Shl || op == BinaryOp::Shr)
        return left == TypeKind::Variant ? TypeKind::Variant : TypeKind::Integer;
    if (op == BinaryOp::Divide)
        return left == TypeKind::Variant ? TypeKind::Variant : TypeKind::Real;
    if (isNumericType(left) && right == TypeKind::Real)
        return TypeKind::Real;
    // Char + Char can hold two characters, so the result is a String.
    if (left == TypeKind::Char)
        return TypeKind::String;
    if (left == TypeKind::Enum)
        return TypeKind::Integer;
    return left;
}

// Folds the four integer widths into Integer. Char, Enum and Object are never returned; a value
// kind without a case counts as Variant.
TypeKind kindOfValue(const Value& value)
{
    switch (value.kind()) {
    case ValueKind::Boolean: return TypeKind::Boolean;
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return TypeKind::Integer;
    case ValueKind::Real: return TypeKind::Real;
    case ValueKind::String: return TypeKind::String;
    case ValueKind::Array: return TypeKind::Array;
    default: return TypeKind::Variant;
    }
}

Value defaultValueOf(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Enum: return Value(0);
    case TypeKind::Real: return Value(0.0);
    case TypeKind::Boolean: return Value(false);
    case TypeKind::String:
    case TypeKind::Char: return Value(std::u32string());
    case TypeKind::Object: return Value(0);
    // Variant and Array start as null, unlike the scalar kinds above.
    default: return Value::null();
    }
}

Op binaryOpcode(BinaryOp op)
{
    switch (op) {
    case BinaryOp::Add: return Op::Add;
    case BinaryOp::Subtract: return Op::Sub;
    case BinaryOp::Multiply: return Op::Mul;
    case BinaryOp::Divide: return Op::Div;
    case BinaryOp::IntDivide: return Op::IntDiv;
    case BinaryOp::Modulo: return Op::Mod;
    case BinaryOp::And: return Op::And;
    case BinaryOp::Or: return Op::Or;
    case BinaryOp::Xor: return Op::Xor;
    case BinaryOp::Shl: return Op::Shl;
    case BinaryOp::Shr: return Op::Shr;
    case BinaryOp::Equal: return Op::Eq;
    case BinaryOp::NotEqual: return Op::Ne;
    case BinaryOp::Less: return Op::Lt;
    case BinaryOp::LessEqual: return Op::Le;
    case BinaryOp::Greater: return Op::Gt;
    case BinaryOp::GreaterEqual: return Op::Ge;
    case BinaryOp::Concat: return Op::Concat;
    default: return Op::Eq;
    }
}

bool isComparison(BinaryOp op)
{
    return op == BinaryOp::Equal || op == BinaryOp::NotEqual || op == BinaryOp::Less || op == BinaryOp::LessEqual
           || op == BinaryOp::Greater || op == BinaryOp::GreaterEqual || op == BinaryOp::In || op == BinaryOp::Is;
}

} // namespace kestrelon::engine::compiler
