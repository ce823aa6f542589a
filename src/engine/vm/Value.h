#pragma once
// Value: the one variant type of the script runtime, shared by the VM, the standard library and
// the host. 16 bytes: a kind tag and a payload (boolean, integer, real, or a reference-counted
// string/array). Copies share string and array storage; a write to a shared array or string first
// makes a private copy, so arrays and strings behave as values (assignment copies) at the cost of
// one reference count.
//
// Strings hold characters (Unicode code points), not bytes: Copy, Pos and s[i] count characters.
// The host side speaks UTF-8 (`Value("Дх2")`, `toText()`).
//
// Conversions follow the script rules (Delphi variant conversions, '.' as decimal separator,
// real-to-whole conversions round upward). The to...() conversions throw ScriptError when a value
// cannot be converted; inside a host call handler that error becomes the script's run-time error.
// The tryTo...() forms never throw.
//
// Memory: every string and array payload made during a run is charged to the script instance's
// budget (MemoryBudget.h) and gives its bytes back when freed; past the budget, making or growing
// one throws ScriptError ("Out of memory: ...").

#include "engine/vm/MemoryBudget.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::engine {

// A run-time error of a script: a message for the user, no position (the VM adds the position).
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) { }
};

enum class ValueKind : std::uint8_t {
    Empty, // unassigned: fresh Result, fresh array elements; 0 / '' / False
    Null,  // fresh Variant variables, the constant Null; propagates through arithmetic
    Boolean,
    ShortInt, // signed 8-bit integer written by the host (CandleColor)
    Byte,     // unsigned 8-bit integer written by the host
    Integer,  // signed 32-bit
    Int64,
    Real, // IEEE double
    String,
    Array,
    Object, // reference to a library object (reserved for class modules)
};

// Delphi VarType code of a kind (varEmpty 0, varNull 1, varInteger 3, varDouble 5, ...).
int varTypeCode(ValueKind kind);
// Name of a kind as conversion messages show it ("Double", "String", "Null"...).
const char* kindName(ValueKind kind);

struct ArrayBounds {
    std::int64_t low = 0;
    std::int64_t high = -1;
    std::int64_t count() const { return high - low + 1; }
};

struct StringData;
struct ArrayData;
struct ObjectData;

class Value {
public:
    Value() noexcept : m_kind(ValueKind::Empty) { m_u.integer = 0; }
    Value(bool value) noexcept : m_kind(ValueKind::Boolean)
    {
        m_u.integer = 0;
        m_u.boolean = value;
    }
    Value(int value) noexcept : m_kind(ValueKind::Integer) { m_u.integer = value; }
    Value(std::int64_t value) noexcept : m_kind(ValueKind::Int64) { m_u.integer = value; }
    Value(double value) noexcept : m_kind(ValueKind::Real) { m_u.real = value; }
    Value(std::string_view utf8);
    Value(const char* utf8) : Value(std::string_view(utf8)) { }
    Value(const std::string& utf8) : Value(std::string_view(utf8)) { }
    explicit Value(std::u32string text);

    static Value null() noexcept;
    static Value shortInt(std::int8_t value) noexcept;
    static Value byte(std::uint8_t value) noexcept;
    // An integer: Integer when it fits in 32 bits, else Int64.
    static Value integer(std::int64_t value) noexcept;
    // A new array with every element Empty. Throws ScriptError when the element count is
    // negative-sized or above the array size limit.
    static Value array(std::span<const ArrayBounds> dimensions);
    static Value array(std::initializer_list<ArrayBounds> dimensions);
    // Takes over one reference of a library object (created with refs = 1).
    static Value object(ObjectData* data) noexcept;

    Value(const Value& other) noexcept : m_kind(other.m_kind), m_u(other.m_u)
    {
        if (isHeap())
            retain();
    }
    Value(Value&& other) noexcept : m_kind(other.m_kind), m_u(other.m_u) { other.m_kind = ValueKind::Empty; }
    Value& operator=(const Value& other) noexcept
    {
        if (!isHeap() && !other.isHeap()) { // scalars: a plain copy
            m_kind = other.m_kind;
            m_u = other.m_u;
            return *this;
        }
        return assignShared(other);
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            if (isHeap())
                release();
            m_kind = other.m_kind;
            m_u = other.m_u;
            other.m_kind = ValueKind::Empty;
        }
        return *this;
    }
    ~Value()
    {
        if (isHeap())
            release();
    }

    ValueKind kind() const noexcept { return m_kind; }
    bool isEmpty() const noexcept { return m_kind == ValueKind::Empty; }
    bool isNull() const noexcept { return m_kind == ValueKind::Null; }
    bool isBoolean() const noexcept { return m_kind == ValueKind::Boolean; }
    bool isInteger() const noexcept { return m_kind >= ValueKind::ShortInt && m_kind <= ValueKind::Int64; }
    bool isReal() const noexcept { return m_kind == ValueKind::Real; }
    bool isNumber() const noexcept { return isInteger() || isReal(); }
    bool isString() const noexcept { return m_kind == ValueKind::String; }
    bool isArray() const noexcept { return m_kind == ValueKind::Array; }
    bool isHeap() const noexcept { return m_kind >= ValueKind::String; }

    // Raw payloads: valid only for the matching kind.
    bool rawBoolean() const noexcept { return m_u.boolean; }
    std::int64_t rawInteger() const noexcept { return m_u.integer; }
    double rawReal() const noexcept { return m_u.real; }

    // Conversions by the script rules; throw ScriptError on failure.
    bool toBoolean() const;
    std::int32_t toInt32() const; // whole numbers outside 32 bits: overflow error
    std::int64_t toInt64() const;
    double toReal() const;
    std::string toText() const;     // UTF-8; Null is an error (use VarToStr semantics: displayText)
    std::u32string toChars() const; // as toText, in characters
    // VarToStr: like toText, but Null and Empty give "".
    std::string displayText() const;

    std::optional<bool> tryToBoolean() const noexcept;
    std::optional<std::int64_t> tryToInt64() const noexcept;
    std::optional<double> tryToReal() const noexcept;

    // Strings: characters of a String value (empty view for other kinds).
    std::u32string_view chars() const noexcept;

    // Arrays. Indices are given per dimension, within the bounds; out of range throws ScriptError.
    std::size_t dimensionCount() const noexcept;
    ArrayBounds bounds(std::size_t dimension) const noexcept;
    const Value& element(std::span<const std::int64_t> index) const;
    const Value& element(std::initializer_list<std::int64_t> index) const;
    // Makes the array storage private to this value first (copy on write).
    Value& elementRef(std::span<const std::int64_t> index);
    void setElement(std::initializer_list<std::int64_t> index, Value value);
    std::size_t elementCount() const noexcept;
    // All elements in storage order (the last index varies fastest).
    std::span<const Value> elements() const noexcept;
    std::span<Value> mutableElements();

    // Identity of the heap payload (for the VM's copy-on-write decisions).
    StringData* stringData() const noexcept { return m_kind == ValueKind::String ? m_u.string : nullptr; }
    ArrayData* arrayData() const noexcept { return m_kind == ValueKind::Array ? m_u.array : nullptr; }
    ObjectData* objectData() const noexcept { return m_kind == ValueKind::Object ? m_u.object : nullptr; }
    // For the VM: a private, writable string buffer (copy on write). Writes must not grow it
    // (appendChars grows a string within the memory budget).
    std::u32string& mutableChars();
    // Appends to the string's own (private) text; throws ScriptError past the string length limit
    // or the memory budget.
    void appendChars(std::u32string_view tail);

private:
    Value& assignShared(const Value& other) noexcept;
    void release() noexcept;
    void retain() const noexcept;

    ValueKind m_kind;
    union Payload {
        bool boolean;
        std::int64_t integer;
        double real;
        StringData* string;
        ArrayData* array;
        ObjectData* object;
    } m_u;

    friend struct ValueAccess;
};

// A payload's charge: the budget it is charged to (null: none) and how many bytes; freeing the
// payload gives them back.
struct StringData {
    std::atomic<std::int32_t> refs { 1 };
    std::size_t chargedBytes = 0;
    MemoryBudget* budget = nullptr;
    std::u32string text;

    StringData() = default;
    StringData(const StringData&) = delete;
    StringData& operator=(const StringData&) = delete;
    ~StringData()
    {
        if (budget)
            budget->credit(chargedBytes);
    }
};

struct ArrayData {
    std::atomic<std::int32_t> refs { 1 };
    std::size_t chargedBytes = 0;
    MemoryBudget* budget = nullptr;
    std::vector<ArrayBounds> dimensions;
    std::vector<Value> items;

    ArrayData() = default;
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    ~ArrayData()
    {
        if (budget)
            budget->credit(chargedBytes);
    }
};

// A library object (TStringList...): reference counted, members reached by name. Failures throw
// ScriptError. Objects compare by identity.
struct ObjectData {
    std::atomic<std::int32_t> refs { 1 };
    virtual ~ObjectData() = default;
    virtual const char* className() const = 0;
    virtual bool isA(std::string_view upperClassName) const = 0;
    // A method call or property read (upper-case member name); args are the call's arguments.
    virtual Value invoke(std::string_view member, std::span<Value> args) = 0;
    // A property write: member[indices] := value.
    virtual void setMember(std::string_view member, std::span<Value> indices, const Value& value) = 0;
};

// Largest number of elements one array may hold (run-time error "Out of memory" beyond).
inline constexpr std::int64_t kMaxArrayElements = 4 * 1024 * 1024;
// Longest string a script may build (characters).
inline constexpr std::size_t kMaxStringLength = 16 * 1024 * 1024;
// Before building a text of `length` characters that is to become a string value: throws
// ScriptError when it would pass the string length limit or the room left in the memory budget
// of the run in progress, so that the text is refused before it is allocated.
void requireStringRoom(std::size_t length);

// Text helpers shared by the runtime and the front ends.
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(std::u32string_view text);
// Unicode simple case mapping for the scripts' case-insensitive names and UpperCase/LowerCase:
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
char32_t foldCase(char32_t c) noexcept; // to lower case
char32_t upperCase(char32_t c) noexcept;
// Case-folded UTF-8 key of a name, used for every name lookup.
std::string nameKey(std::string_view utf8);
std::string nameKey(std::u32string_view text);
std::string upperName(std::string_view utf8);

} // namespace kestrelon::engine
