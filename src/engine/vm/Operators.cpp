/*
 * Works out the script language's operators on variant values and converts values to the declared
 * types of variables and host parameters. binaryOperation is the entry for two operands: it
 * settles comparisons first, answers Null for a Null operand of the remaining operators, then
 * hands over to a helper picked by opcode. Those helpers share numericOperand and wholeOperand, so
 * text, booleans and Empty turn into numbers by the same rules everywhere. Nothing is kept between
 * calls, and a script fault leaves as a ScriptError.
 */
#include "engine/vm/Operators.h"

#include "engine/vm/Conversions.h"

#include <cmath>

namespace kestrelon::engine {

namespace {

// Marked noreturn, so a switch or a function can end in this call without a value to return.
[[noreturn]] void invalidOperation()
{
    throw ScriptError("Invalid variant operation");
}

// Boolean and Empty count because numericOperand gives both a number.
bool isNumeric(const Value& v)
{
    return v.isNumber() || v.isBoolean() || v.isEmpty();
}

Value integerResult(std::int64_t value)
{
    return Value::integer(value);
}

// A string operand of an arithmetic operator becomes a number (integer when it reads as one).
Value numericOperand(const Value& v)
{
    // Whole numbers are tried first, so "2" + 3 stays in integer arithmetic and gives the Integer
    // 5, not a real.
    if (v.isString()) {
        if (auto w = parseWhole(v.chars()))
            return Value::integer(*w);
        if (auto r = parseFloat(v.chars()))
            return Value(*r);
        throw ScriptError("Could not convert variant of type (String) into type (Double)");
    }
    // True is -1 as a number, so True + 1 gives 0.
    if (v.isBoolean())
        return Value(v.rawBoolean() ? -1 : 0);
    if (v.isEmpty())
        return Value(0);
    if (!v.isNumber())
        invalidOperation();
    return v;
}

// Final length check for a joined string. The callers have already asked requireStringRoom before
// building it.
Value checkedLength(std::u32string text)
{
    if (text.size() > kMaxStringLength)
        throw ScriptError("Out of memory: string too long");
    return Value(std::move(text));
}

// Two integers are computed exactly in 64 bits, any other pair and every Div in doubles. op must
// be Add, Sub, Mul or Div: the integer switch would leave r at 0 for another opcode.
Value arithmetic(Op op, const Value& left, const Value& right)
{
    Value a = numericOperand(left);
    Value b = numericOperand(right);
    if (a.isInteger() && b.isInteger() && op != Op::Div) {
        std::int64_t x = a.rawInteger();
        std::int64_t y = b.rawInteger();
        std::int64_t r = 0;
        bool overflow = false;
        switch (op) {
        // The builtins return true on overflow instead of running into undefined signed
        // arithmetic.
        case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
        case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
        case Op::Mul: overflow = __builtin_mul_overflow(x, y, &r); break;
        default: break;
        }
        if (!overflow)
            return integerResult(r);
        // An overflowed result is computed again from the operands as a real: 9223372036854775807
        // + 1 gives about 9.223372036854775808E18.
        double dx = static_cast<double>(x);
        double dy = static_cast<double>(y);
        return Value(op == Op::Add ? dx + dy : op == Op::Sub ? dx - dy : dx * dy);
    }
    double x = a.toReal();
    double y = b.toReal();
    switch (op) {
    case Op::Add: return Value(x + y);
    case Op::Sub: return Value(x - y);
    case Op::Mul: return Value(x * y);
    case Op::Div:
        // Negative zero also compares equal to 0.0 and lands here. NaN / 0 is reported like 0 / 0.
        if (y == 0.0) {
            if (x == 0.0 || std::isnan(x))
                throw ScriptError("Invalid floating point operation");
            throw ScriptError("Floating point division by zero");
        }
        return Value(x / y);
    default: invalidOperation();
    }
}

// Goes through numericOperand first, so text that is not a number fails with the same message as
// in arithmetic.
std::int64_t wholeOperand(const Value& v)
{
    Value n = numericOperand(v);
    return n.toInt64();
}

// C++ division truncates toward zero and the remainder takes the sign of x: -7 div 2 is -3, -7 mod
// 2 is -1.
Value integerDivision(Op op, const Value& left, const Value& right)
{
    std::int64_t x = wholeOperand(left);
    std::int64_t y = wholeOperand(right);
    if (y == 0)
        throw ScriptError("Division by zero");
    // Handled apart because INT64_MIN / -1 does not fit in 64 bits and is undefined in C++, for %
    // as well. The unsigned subtraction wraps instead.
    if (y == -1) // x div -1 = -x (wrapping at the 64-bit minimum), x mod -1 = 0
        return op == Op::IntDiv ? integerResult(static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(x)))
                                : Value(0);
    return integerResult(op == Op::IntDiv ? x / y : x % y);
}

// Logical only when both sides are Boolean. A mixed pair is bitwise with True as -1, so True and 6
// gives the Integer 6.
Value logical(Op op, const Value& left, const Value& right)
{
    if (left.isBoolean() && right.isBoolean()) {
        bool x = left.rawBoolean();
        bool y = right.rawBoolean();
        return Value(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
    }
    std::int64_t x = wholeOperand(left);
    std::int64_t y = wholeOperand(right);
    std::int64_t r = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
    return integerResult(r);
}

Value shift(Op op, const Value& left, const Value& right)
{
    // Only the low 32 bits of the left operand take part. The unsigned type makes shr fill with
    // zeros: -1 shr 28 is 15.
    auto x = static_cast<std::uint32_t>(wholeOperand(left));
    // The count is taken modulo 32, as a C++ shift of a 32-bit value by 32 or more is undefined. 1
    // shl 33 is therefore 2.
    auto n = static_cast<std::uint32_t>(wholeOperand(right)) & 31U;
    std::uint32_t r = op == Op::Shl ? (x << n) : (x >> n);
    // The result is read back as signed: 1 shl 31 gives -2147483648.
    return Value(static_cast<int>(static_cast<std::int32_t>(r)));
}

// Three-way comparison of two non-Null values: <0, 0, >0.
int compareValues(const Value& a, const Value& b)
{
    // Empty counts as '' only opposite a string; two Empty values are compared as the number 0
    // further down.
    bool aText = a.isString() || (a.isEmpty() && b.isString());
    bool bText = b.isString() || (b.isEmpty() && a.isString());
    if (aText && bText) {
        std::u32string_view x = a.chars();
        std::u32string_view y = b.chars();
        // Text is ordered by code point and case matters. "10" is below "9" as text, while "10"
        // against the number 9 is compared numerically and is above it.
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    if (a.isArray() || b.isArray())
        invalidOperation();
    Value x = numericOperand(a);
    Value y = numericOperand(b);
    // Integers are compared as integers because a double cannot tell neighbours beyond 2^53 apart.
    if (x.isInteger() && y.isInteger()) {
        std::int64_t p = x.rawInteger();
        std::int64_t q = y.rawInteger();
        return p < q ? -1 : (p == q ? 0 : 1);
    }
    double p = x.toReal();
    double q = y.toReal();
    // Ordinary three-way logic has no place for NaN. The result here is not 0, so a NaN equals
    // nothing, itself included.
    if (std::isnan(p) || std::isnan(q))
        return p == q ? 0 : 1;
    return p < q ? -1 : (p == q ? 0 : 1);
}

Value comparison(Op op, const Value& left, const Value& right)
{
    // Null gets a place in the order, below everything else, so comparing with it gives a Boolean
    // and not Null.
    if (left.isNull() || right.isNull()) {
        int c = left.isNull() && right.isNull() ? 0 : (left.isNull() ? -1 : 1);
        switch (op) {
        case Op::Eq: return Value(c == 0);
        case Op::Ne: return Value(c != 0);
        case Op::Lt: return Value(c < 0);
        case Op::Le: return Value(c <= 0);
        case Op::Gt: return Value(c > 0);
        default: return Value(c >= 0);
        }
    }
    // Booleans need their own branch: as numbers True is -1 and would sort below False. Against a
    // number that value does apply, so True = -1 holds and True = 1 does not.
    if (left.isBoolean() && right.isBoolean()) {
        int x = left.rawBoolean() ? 1 : 0;
        int y = right.rawBoolean() ? 1 : 0;
        int c = x - y;
        switch (op) {
        case Op::Eq: return Value(c == 0);
        case Op::Ne: return Value(c != 0);
        // Delphi orders False < True
        case Op::Lt: return Value(c < 0);
        case Op::Le: return Value(c <= 0);
        case Op::Gt: return Value(c > 0);
        default: return Value(c >= 0);
        }
    }
    if (left.kind() == ValueKind::Object || right.kind() == ValueKind::Object) {
        // Objects compare by identity, and only with = and <> (nil is the number 0).
        if (op != Op::Eq && op != Op::Ne)
            invalidOperation();
        // The null check keeps two values without object data from counting as the same object.
        bool same = left.objectData() != nullptr && left.objectData() == right.objectData();
        return Value(op == Op::Eq ? same : !same);
    }
    int c = compareValues(left, right);
    switch (op) {
    case Op::Eq: return Value(c == 0);
    case Op::Ne: return Value(c != 0);
    case Op::Lt: return Value(c < 0);
    case Op::Le: return Value(c <= 0);
    case Op::Gt: return Value(c > 0);
    default: return Value(c >= 0);
    }
}

} // namespace

// The order of the steps matters: comparisons must come before the Null test, since they have an
// answer for Null, and the helpers after it rely on neither operand being Null.
Value binaryOperation(Op op, const Value& left, const Value& right)
{
    switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: return comparison(op, left, right);
    default: break;
    }
    if (left.isNull() || right.isNull())
        return Value::null();
    switch (op) {
    case Op::Add:
        // Joins only when both sides are text or Empty. "12" + 3 goes on to arithmetic and gives
        // 15, while Empty + Empty gives an empty string.
        if ((left.isString() || left.isEmpty()) && (right.isString() || right.isEmpty())) {
            if (left.isEmpty())
                return right.isEmpty() ? Value(std::u32string()) : right;
            if (right.isEmpty())
                return left;
            // Asked before the reserve, so a result that is too long fails before its buffer is
            // allocated.
            requireStringRoom(left.chars().size() + right.chars().size());
            std::u32string text;
            text.reserve(left.chars().size() + right.chars().size());
            text.append(left.chars());
            text.append(right.chars());
            return checkedLength(std::move(text));
        }
        return arithmetic(op, left, right);
    case Op::Sub:
    case Op::Mul:
    case Op::Div: return arithmetic(op, left, right);
    case Op::IntDiv:
    case Op::Mod: return integerDivision(op, left, right);
    case Op::And:
    case Op::Or:
    case Op::Xor: return logical(op, left, right);
    case Op::Shl:
    case Op::Shr: return shift(op, left, right);
    case Op::Concat:
        // Text on the left makes the right side text in its display form, so "n" & 5 is "n5" and
        // an array joins as "(array)". Otherwise this is Add: 1 & "2" gives 3.
        if (left.isString()) {
            std::u32string tail = decodeUtf8(right.displayText());
            requireStringRoom(left.chars().size() + tail.size());
            std::u32string text;
            text.reserve(left.chars().size() + tail.size());
            text.append(left.chars());
            text.append(tail);
            return checkedLength(std::move(text));
        }
        return binaryOperation(Op::Add, left, right);
    default: invalidOperation();
    }
}

// Unlike binary arithmetic, negation refuses text, even text that reads as a number. A Boolean
// goes by its number, so -True is 1.
Value negateValue(const Value& value)
{
    if (value.isNull())
        return Value::null();
    if (value.isString() || value.isArray())
        invalidOperation();
    Value n = numericOperand(value);
    if (n.isInteger()) {
        std::int64_t x = n.rawInteger();
        // The 64-bit minimum has no positive counterpart in 64 bits, so its negation becomes a
        // real.
        if (x == INT64_MIN)
            return Value(-static_cast<double>(x));
        return Value::integer(-x);
    }
    return Value(-n.toReal());
}

// Logical for a Boolean, otherwise the bitwise complement of the whole number: not 5 is -6, and so
// is not "5".
Value notValue(const Value& value)
{
    if (value.isNull())
        return Value::null();
    if (value.isBoolean())
        return Value(!value.rawBoolean());
    if (!isNumeric(value) && !value.isString())
        invalidOperation();
    return Value::integer(~wholeOperand(value));
}

bool conditionValue(const Value& value)
{
    if (value.isBoolean())
        return value.rawBoolean();
    if (value.isNull())
        throw ScriptError("Could not convert variant of type (Null) into type (Boolean)");
    return value.toBoolean();
}

Value convertToType(const Value& value, TypeKind type)
{
    switch (type) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        // Tests the exact kind, so ShortInt and Byte values are turned into Integer. An Int64
        // passes the range check of toInt32: 3000000000 raises an overflow error.
        if (value.kind() == ValueKind::Integer)
            return value;
        return Value(static_cast<int>(value.toInt32()));
    case TypeKind::Real:
        if (value.isReal())
            return value;
        return Value(value.toReal());
    case TypeKind::Boolean:
        if (value.isBoolean())
            return value;
        if (value.isNull())
            throw ScriptError("Could not convert variant of type (Null) into type (Boolean)");
        return Value(value.toBoolean());
    case TypeKind::String:
    case TypeKind::Char:
        if (value.isString())
            return value;
        return Value(value.toChars());
    default: return value;
    }
}

bool valuesEqual(const Value& left, const Value& right)
{
    if (left.isNull() || right.isNull())
        return left.isNull() && right.isNull();
    // A pair that cannot be compared, such as "abc" and 5, counts as unequal here, while the =
    // operator would raise the error.
    try {
        return comparison(Op::Eq, left, right).rawBoolean();
    } catch (const ScriptError&) {
        return false;
    }
}

// One element of an unrelated type does not stop the search, as valuesEqual answers False for it.
// A value that is not an array is treated as a single element.
bool inArray(const Value& value, const Value& array)
{
    if (!array.isArray())
        return valuesEqual(value, array);
    for (const Value& element : array.elements()) {
        if (valuesEqual(value, element))
            return true;
    }
    return false;
}

// Keep these cases in step with convertHostArgument, which returns early on the answer given here.
bool hostArgumentSettled(TypeKind type, const Value& value)
{
    switch (type) {
    case TypeKind::Integer:
    case TypeKind::Enum: return value.isInteger();
    case TypeKind::Real: return value.isReal();
    case TypeKind::Boolean: return value.isBoolean();
    case TypeKind::String:
    case TypeKind::Char: return value.isString();
    default: return true;
    }
}

void convertHostArgument(TypeKind type, Value& value)
{
    if (hostArgumentSettled(type, value))
        return;
    switch (type) {
    case TypeKind::Integer:
    // No 32-bit limit applies here, unlike in convertToType: the real 3000000000 becomes an Int64.
    case TypeKind::Enum: value = Value::integer(value.toInt64()); break;
    case TypeKind::Real: value = Value(value.toReal()); break;
    case TypeKind::Boolean:
        if (value.isNull())
            throw ScriptError("Could not convert variant of type (Null) into type (Boolean)");
        value = Value(value.toBoolean());
        break;
    case TypeKind::String:
    case TypeKind::Char: value = Value(value.toChars()); break;
    default: break;
    }
}

} // namespace kestrelon::engine
