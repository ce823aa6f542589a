/*
 * Implements the variant value: a kind tag plus either a plain number or a pointer to a
 * reference-counted string, array or object. Copies share the payload, and the mutating methods
 * first make sure they hold the only reference, cloning it if not. New string and array payloads
 * are charged to the memory budget of the current run, and each payload remembers which budget
 * took the charge. The conversions either give a result or throw ScriptError, with tryTo variants
 * that give nullopt instead. The text helpers at the end convert between UTF-8 and code points and
 * fold case for name lookup.
 */
#include "engine/vm/Value.h"

#include "engine/vm/Conversions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrelon::engine {

namespace {

// Counts capacity, not length, because the buffer is what occupies memory.
std::size_t stringBytes(std::size_t capacity)
{
    return sizeof(StringData) + capacity * sizeof(char32_t);
}

std::size_t arrayBytes(std::size_t dimensions, std::size_t items)
{
    return sizeof(ArrayData) + dimensions * sizeof(ArrayBounds) + items * sizeof(Value);
}

// Charges `bytes` to the budget of the run in progress (outside a run: to none) and returns it.
// Nothing is charged when it throws.
inline MemoryBudget* chargeRun(std::size_t bytes)
{
    MemoryBudget* budget = MemoryBudget::current();
    if (budget)
        budget->charge(bytes);
    return budget;
}

// Records a new payload's charge.
template <typename Data>
inline void chargeNew(Data& data, std::size_t bytes)
{
    // The payload keeps both the budget and the amount, so the same sum can be credited to the
    // same budget later, even if another run is current by then.
    if (MemoryBudget* budget = chargeRun(bytes)) {
        data.budget = budget;
        data.chargedBytes = bytes;
    }
}

// Marked noreturn, which is why the conversion switches need no break or return after calling it.
[[noreturn]] void conversionError(ValueKind from, const char* to)
{
    throw ScriptError(std::string("Could not convert variant of type (") + kindName(from) + ") into type (" + to + ")");
}

// Only text is folded, so word must be given in lower case.
bool equalsIgnoringAsciiCase(std::u32string_view text, std::u32string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (foldCase(text[i]) != word[i])
            return false;
    }
    return true;
}

// Strips control characters such as tabs and line ends along with spaces, since the test is on
// every code up to the space.
std::u32string_view trimmed(std::u32string_view s)
{
    while (!s.empty() && s.front() <= U' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() <= U' ')
        s.remove_suffix(1);
    return s;
}

// Frees an array whose last reference has gone. Arrays freed meanwhile (its elements, theirs...)
// wait in a list instead of being freed from inside: a chain of arrays nested a million deep would
// otherwise take a stack frame per level.
void destroyArray(ArrayData* data) noexcept
{
    // Null while this thread is not freeing arrays; otherwise it points to the list of the
    // outermost call.
    static thread_local std::vector<ArrayData*>* t_pending = nullptr;
    if (t_pending) {
        t_pending->push_back(data);
        return;
    }
    std::vector<ArrayData*> pending { data };
    t_pending = &pending;
    while (!pending.empty()) {
        // Taken off the list before the delete, because deleting it can push its nested arrays
        // onto the same list. For A holding B holding C, deleting A queues B and deleting B queues
        // C, so the calls never nest deeper than one array.
        ArrayData* next = pending.back();
        pending.pop_back();
        delete next;
    }
    // pending is a local of this call, so the pointer must not outlive it.
    t_pending = nullptr;
}

} // namespace

// Object shares code 3 with Integer, so a code cannot be turned back into a kind.
int varTypeCode(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Empty: return 0;
    case ValueKind::Null: return 1;
    case ValueKind::Boolean: return 11;
    case ValueKind::ShortInt: return 16;
    case ValueKind::Byte: return 17;
    case ValueKind::Integer: return 3;
    case ValueKind::Int64: return 20;
    case ValueKind::Real: return 5;
    case ValueKind::String: return 0x102;
    case ValueKind::Array: return 0x200C;
    case ValueKind::Object: return 3;
    }
    return 0;
}

// These names appear in the conversion error messages; a Real is called Double there.
const char* kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Empty: return "Empty";
    case ValueKind::Null: return "Null";
    case ValueKind::Boolean: return "Boolean";
    case ValueKind::ShortInt: return "ShortInt";
    case ValueKind::Byte: return "Byte";
    case ValueKind::Integer: return "Integer";
    case ValueKind::Int64: return "Int64";
    case ValueKind::Real: return "Double";
    case ValueKind::String: return "String";
    case ValueKind::Array: return "Array Variant";
    case ValueKind::Object: return "Object";
    }
    return "Unknown";
}

Value::Value(std::string_view utf8) : Value(decodeUtf8(utf8)) { }

// The kind stays Empty until the payload is complete and charged. If the charge throws, the
// unique_ptr frees the payload.
Value::Value(std::u32string text) : m_kind(ValueKind::Empty)
{
    auto data = std::make_unique<StringData>();
    data->text = std::move(text);
    chargeNew(*data, stringBytes(data->text.capacity()));
    m_u.string = data.release();
    m_kind = ValueKind::String;
}

Value Value::null() noexcept
{
    Value v;
    v.m_kind = ValueKind::Null;
    return v;
}

Value Value::shortInt(std::int8_t value) noexcept
{
    // The int constructor stores the number, and only the tag changes. The four integer kinds
    // share one field, which the conversions read without regard to width.
    Value v(static_cast<int>(value));
    v.m_kind = ValueKind::ShortInt;
    return v;
}

Value Value::byte(std::uint8_t value) noexcept
{
    Value v(static_cast<int>(value));
    v.m_kind = ValueKind::Byte;
    return v;
}

// Picks the narrower kind by range: 2147483647 becomes an Integer, 2147483648 goes to the 64-bit
// constructor.
Value Value::integer(std::int64_t value) noexcept
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return Value(static_cast<int>(value));
    return Value(value);
}

Value Value::array(std::span<const ArrayBounds> dimensions)
{
    // total is checked after each dimension, so both factors of the next product are within the
    // element limit. A dimension with count 0 is allowed and makes the whole array empty.
    std::int64_t total = 1;
    for (const ArrayBounds& b : dimensions) {
        if (b.count() < 0 || b.count() > kMaxArrayElements)
            throw ScriptError("Out of memory: array too large");
        total *= b.count();
        if (total > kMaxArrayElements)
            throw ScriptError("Out of memory: array too large");
    }
    // The product over no dimensions would be 1, but an array without dimensions has no elements.
    if (dimensions.empty())
        total = 0;
    auto data = std::make_unique<ArrayData>();
    // Charged before the elements are allocated, so an array over budget fails before taking the
    // memory.
    chargeNew(*data, arrayBytes(dimensions.size(), static_cast<std::size_t>(total)));
    data->dimensions.assign(dimensions.begin(), dimensions.end());
    data->items.resize(static_cast<std::size_t>(total));
    Value v;
    v.m_kind = ValueKind::Array;
    v.m_u.array = data.release();
    return v;
}

// A null pointer gives Empty, so a value of kind Object has a payload to dereference. The value
// takes over one reference from the caller and does not add its own.
Value Value::object(ObjectData* data) noexcept
{
    Value v;
    if (data) {
        v.m_kind = ValueKind::Object;
        v.m_u.object = data;
    }
    return v;
}

Value Value::array(std::initializer_list<ArrayBounds> dimensions)
{
    return array(std::span<const ArrayBounds>(dimensions.begin(), dimensions.size()));
}

Value& Value::assignShared(const Value& other) noexcept
{
    // Needed for correctness, not just speed: release() sets the kind to Empty, which on
    // self-assignment would wipe the source as well.
    if (this == &other)
        return *this;
    if (other.isHeap())
        other.retain();
    if (isHeap())
        release();
    m_kind = other.m_kind;
    m_u = other.m_u;
    return *this;
}

// Relaxed order is enough, since a new reference is made from one that already keeps the payload
// alive.
void Value::retain() const noexcept
{
    if (m_kind == ValueKind::String)
        m_u.string->refs.fetch_add(1, std::memory_order_relaxed);
    else if (m_kind == ValueKind::Array)
        m_u.array->refs.fetch_add(1, std::memory_order_relaxed);
    else if (m_kind == ValueKind::Object)
        m_u.object->refs.fetch_add(1, std::memory_order_relaxed);
}

void Value::release() noexcept
{
    if (m_kind == ValueKind::String) {
        // fetch_sub returns the count before the decrement, so 1 means this was the last
        // reference. The acquire-release order makes other threads' earlier use of the payload
        // visible before it is deleted.
        if (m_u.string->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_u.string;
    } else if (m_kind == ValueKind::Array) {
        // Arrays go through destroyArray, which keeps deep nesting from using up the stack.
        if (m_u.array->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroyArray(m_u.array);
    } else if (m_kind == ValueKind::Object) {
        if (m_u.object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_u.object;
    }
    // Leaves a valid Empty value, so the same reference cannot be given back twice.
    m_kind = ValueKind::Empty;
}

bool Value::toBoolean() const
{
    switch (m_kind) {
    case ValueKind::Empty: return false;
    case ValueKind::Boolean: return m_u.boolean;
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return m_u.integer != 0;
    case ValueKind::Real: return m_u.real != 0.0;
    case ValueKind::String: {
        // Words are tried before numbers, ignoring case and surrounding blanks: " FALSE " is
        // False, "0.5" is True, and "yes" is an error.
        std::u32string_view s = trimmed(m_u.string->text);
        if (equalsIgnoringAsciiCase(s, U"true"))
            return true;
        if (equalsIgnoringAsciiCase(s, U"false"))
            return false;
        if (auto r = parseFloat(s))
            return *r != 0.0;
        conversionError(m_kind, "Boolean");
    }
    default: conversionError(m_kind, "Boolean");
    }
}

std::int64_t Value::toInt64() const
{
    switch (m_kind) {
    case ValueKind::Empty: return 0;
    case ValueKind::Boolean: return m_u.boolean ? -1 : 0;
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return m_u.integer;
    case ValueKind::Real: {
        // A real for which roundUpward has no whole number becomes a conversion error and not a
        // wrapped integer.
        if (auto r = roundUpward(m_u.real))
            return *r;
        conversionError(m_kind, "Int64");
    }
    case ValueKind::String: {
        // Whole text is read directly, as a detour through a double could lose digits:
        // 9007199254740993 would come out as 9007199254740992. Only other numeric text is read as
        // a real and rounded.
        if (auto w = parseWhole(m_u.string->text))
            return *w;
        if (auto r = parseFloat(m_u.string->text)) {
            if (auto w = roundUpward(*r))
                return *w;
        }
        conversionError(m_kind, "Int64");
    }
    default: conversionError(m_kind, "Int64");
    }
}

// Converts in 64 bits first, so a number that is too large is reported with its value and not cut
// off.
std::int32_t Value::toInt32() const
{
    std::int64_t v = toInt64();
    if (v < INT32_MIN || v > INT32_MAX)
        throw ScriptError("Arithmetic overflow: " + std::to_string(v) + " does not fit in Integer");
    return static_cast<std::int32_t>(v);
}

// An Int64 beyond 2^53 may lose its last digits here. True gives -1.0, matching toInt64.
double Value::toReal() const
{
    switch (m_kind) {
    case ValueKind::Empty: return 0.0;
    case ValueKind::Boolean: return m_u.boolean ? -1.0 : 0.0;
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return static_cast<double>(m_u.integer);
    case ValueKind::Real: return m_u.real;
    case ValueKind::String:
        if (auto r = parseFloat(m_u.string->text))
            return *r;
        conversionError(m_kind, "Double");
    default: conversionError(m_kind, "Double");
    }
}

// Null, arrays and objects have no text form and raise an error, while Empty gives an empty
// string. Numbers and booleans take the route through toText.
std::u32string Value::toChars() const
{
    switch (m_kind) {
    case ValueKind::Empty: return {};
    case ValueKind::String: return m_u.string->text;
    case ValueKind::Null:
    case ValueKind::Array:
    case ValueKind::Object: conversionError(m_kind, "String");
    default: return decodeUtf8(toText());
    }
}

std::string Value::toText() const
{
    switch (m_kind) {
    case ValueKind::Empty: return {};
    case ValueKind::Boolean: return m_u.boolean ? "True" : "False";
    case ValueKind::ShortInt:
    case ValueKind::Byte:
    case ValueKind::Integer:
    case ValueKind::Int64: return std::to_string(m_u.integer);
    case ValueKind::Real: return formatReal(m_u.real);
    case ValueKind::String: return encodeUtf8(m_u.string->text);
    default: conversionError(m_kind, "String");
    }
}

// Covers the kinds that toText refuses, so any kind can be shown: Null as nothing, an array as
// "(array)", an object as its class name in parentheses.
std::string Value::displayText() const
{
    if (m_kind == ValueKind::Null || m_kind == ValueKind::Empty)
        return {};
    if (m_kind == ValueKind::Array)
        return "(array)";
    if (m_kind == ValueKind::Object)
        return std::string("(") + m_u.object->className() + ")";
    return toText();
}

// Only a ScriptError becomes nullopt. The function is noexcept, so any other exception would
// terminate the program; the same holds for the next two.
std::optional<bool> Value::tryToBoolean() const noexcept
{
    try {
        return toBoolean();
    } catch (const ScriptError&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> Value::tryToInt64() const noexcept
{
    try {
        return toInt64();
    } catch (const ScriptError&) {
        return std::nullopt;
    }
}

std::optional<double> Value::tryToReal() const noexcept
{
    try {
        return toReal();
    } catch (const ScriptError&) {
        return std::nullopt;
    }
}

// The view points into the payload and is good only while that payload lives unchanged. Other
// kinds give an empty view, which lets Empty compare as '' in the operators.
std::u32string_view Value::chars() const noexcept
{
    if (m_kind != ValueKind::String)
        return {};
    return m_u.string->text;
}

// Makes this value the only owner of a string before handing it out: another kind is converted to
// text, a shared string is copied. Without the copy, a change would show in every value sharing
// the payload.
std::u32string& Value::mutableChars()
{
    if (m_kind != ValueKind::String) {
        *this = Value(toChars());
    } else if (m_u.string->refs.load(std::memory_order_acquire) != 1) {
        Value copy(std::u32string(m_u.string->text));
        *this = std::move(copy);
    }
    return m_u.string->text;
}

void Value::appendChars(std::u32string_view tail)
{
    // Must come first: the code below replaces the payload's buffer in place, which is allowed
    // only for a sole owner.
    std::u32string& text = mutableChars();
    const std::size_t length = text.size() + tail.size();
    // No charge is needed here, since the payload was charged for its full capacity and not just
    // for its length.
    if (length <= text.capacity()) {
        text.append(tail);
        return;
    }
    requireStringRoom(length);
    // Grows by doubling, as the string itself would, into a buffer of exactly that size. The new
    // buffer is charged before the old one is given back: the copy holds both for a moment.
    const std::size_t capacity = std::max(length, std::min(2 * text.capacity(), kMaxStringLength));
    // With capacity 100, length 90 and a tail of 20, the new capacity is 200; with a tail of 200
    // it is 290, the length itself. This assumes the string limit lies above both.
    const std::size_t bytes = stringBytes(capacity);
    MemoryBudget* budget = chargeRun(bytes);
    std::u32string grown;
    try {
        grown.reserve(capacity);
    } catch (...) {
        // No payload has recorded this charge yet, so it must be given back here or it would stay
        // on the budget.
        if (budget)
            budget->credit(bytes);
        throw;
    }
    // The old buffer is still intact during both appends, so tail may be a view into this same
    // string.
    grown.append(text);
    grown.append(tail);
    StringData& data = *m_u.string;
    text.swap(grown);
    // The old charge goes back to the budget that took it, which need not be the one charged
    // above.
    if (data.budget)
        data.budget->credit(data.chargedBytes);
    data.budget = budget;
    // Outside a run there is no budget, and 0 records that nothing is to be credited later.
    data.chargedBytes = budget ? bytes : 0;
}

std::size_t Value::dimensionCount() const noexcept
{
    return m_kind == ValueKind::Array ? m_u.array->dimensions.size() : 0;
}

// Dimensions count from 0 here. One that does not exist, or a value that is not an array, gives
// default bounds and no error.
ArrayBounds Value::bounds(std::size_t dimension) const noexcept
{
    if (m_kind != ValueKind::Array || dimension >= m_u.array->dimensions.size())
        return {};
    return m_u.array->dimensions[dimension];
}

std::size_t Value::elementCount() const noexcept
{
    return m_kind == ValueKind::Array ? m_u.array->items.size() : 0;
}

namespace {

// Turns one index per dimension into a position in the flat item list, with the last dimension
// varying fastest. For bounds 0..2 and 1..4 (counts 3 and 4), index [2, 3] gives 2 and then 2 * 4
// + (3 - 1) = 10.
std::size_t flatIndex(const ArrayData& data, std::span<const std::int64_t> index)
{
    if (index.size() != data.dimensions.size())
        throw ScriptError("Variant or safe array index out of bounds");
    std::size_t flat = 0;
    for (std::size_t d = 0; d < index.size(); ++d) {
        const ArrayBounds& b = data.dimensions[d];
        // Each index is checked against its own dimension. A check of the flat position alone
        // would let an index that is too large in one dimension reach into the next row.
        if (index[d] < b.low || index[d] > b.high)
            throw ScriptError("Variant or safe array index out of bounds");
        flat = flat * static_cast<std::size_t>(b.count()) + static_cast<std::size_t>(index[d] - b.low);
    }
    return flat;
}

} // namespace

const Value& Value::element(std::span<const std::int64_t> index) const
{
    if (m_kind != ValueKind::Array)
        throw ScriptError("Array type required");
    return m_u.array->items[flatIndex(*m_u.array, index)];
}

const Value& Value::element(std::initializer_list<std::int64_t> index) const
{
    return element(std::span<const std::int64_t>(index.begin(), index.size()));
}

// Clones a shared array before giving write access, so the other holders keep their elements. The
// clone is one level deep: nested arrays stay shared until they are written to themselves.
std::span<Value> Value::mutableElements()
{
    if (m_kind != ValueKind::Array)
        return {};
    if (m_u.array->refs.load(std::memory_order_acquire) != 1) {
        auto copy = std::make_unique<ArrayData>();
        // Charge and copies come before release(), so if one of them throws, this value still
        // holds its old array.
        chargeNew(*copy, arrayBytes(m_u.array->dimensions.size(), m_u.array->items.size()));
        copy->dimensions = m_u.array->dimensions;
        copy->items = m_u.array->items;
        release();
        // release() has set the kind to Empty, so the tag must be restored along with the new
        // pointer.
        m_kind = ValueKind::Array;
        m_u.array = copy.release();
    }
    return m_u.array->items;
}

Value& Value::elementRef(std::span<const std::int64_t> index)
{
    if (m_kind != ValueKind::Array)
        throw ScriptError("Array type required");
    // The index is checked before mutableElements, so a bad index raises its error without cloning
    // a shared array first.
    std::size_t flat = flatIndex(*m_u.array, index);
    return mutableElements()[flat];
}

// Works on this value's own copy when the array is shared, as elementRef does.
void Value::setElement(std::initializer_list<std::int64_t> index, Value value)
{
    elementRef(std::span<const std::int64_t>(index.begin(), index.size())) = std::move(value);
}

std::span<const Value> Value::elements() const noexcept
{
    if (m_kind != ValueKind::Array)
        return {};
    return m_u.array->items;
}

// Meant to be called before a buffer is built. It checks the fixed length limit first and then the
// room in the run's budget.
void requireStringRoom(std::size_t length)
{
    if (length > kMaxStringLength)
        throw ScriptError("Out of memory: string too long");
    MemoryBudget::requireRoomInRun(stringBytes(length));
}

// ---- text helpers

std::u32string decodeUtf8(std::string_view utf8)
{
    std::u32string out;
    // Each character takes at least one byte, so the byte count is enough room for the whole
    // result.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // The default is the replacement character for one byte. It stands unless a complete
        // sequence is read, which covers stray continuation bytes too.
        char32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            // A sequence cut off by the end of the input is replaced byte by byte.
            if (i + length > utf8.size()) {
                length = 1;
            } else {
                // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for length
                // 2, 3 or 4. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
                char32_t value = c & (0x7F >> length);
                bool good = true;
                for (std::size_t k = 1; k < length; ++k) {
                    auto cc = static_cast<unsigned char>(utf8[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    value = (value << 6) | (cc & 0x3F);
                }
                // On failure only the lead byte is consumed, so a good character behind it is not
                // lost: E2 82 41 gives two replacement characters and then "A".
                if (good && value <= 0x10FFFF)
                    cp = value;
                else
                    length = 1;
            }
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Writes one to four bytes by the size of the code point: U+20AC becomes E2 82 AC.
std::string encodeUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // These bytes are the UTF-8 form of the replacement character U+FFFD, used for values
            // beyond the Unicode range.
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

// Lowers one character to one character by code ranges, without a locale, so the text keeps its
// number of characters. A character outside the listed ranges comes back unchanged.
char32_t foldCase(char32_t c) noexcept
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Upper and lower case alternate in this block, but which one is even changes: 0x100 folds
        // to 0x101, while 0x139 folds to 0x13A.
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        // These have no neighbour as a case partner and would be changed wrongly by the parity
        // rule.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        // The lower-case partner of this letter lies outside the block, so it must be caught
        // before the parity rule.
        if (c == 0x178)
            return 0xFF;
        if (evenUpper)
            return (c % 2 == 0) ? c + 1 : c;
        return (c % 2 == 1) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 0) ? c + 1 : c;
    // In this stretch the odd codes are the capitals, the reverse of the ranges above: 0x4C1 folds
    // to 0x4C2.
    if (c >= 0x4C1 && c <= 0x4CE)
        return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x4C0)
        return 0x4CF;
    return c;
}

// Uses the same blocks as foldCase in the other direction. Keep the two in step when a range is
// added.
char32_t upperCase(char32_t c) noexcept
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        if (evenUpper)
            return (c % 2 == 1) ? c - 1 : c;
        return (c % 2 == 0) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 32;
    // The final sigma shares its capital with the ordinary sigma, and foldCase turns that capital
    // into 0x3C3. Raising and then folding therefore does not bring the final form back.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 1) ? c - 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE)
        return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x4CF)
        return 0x4C0;
    return c;
}

// Builds the key under which names match regardless of case. Both overloads must give the same key
// for the same name, or a name stored through one would not be found through the other.
std::string nameKey(std::u32string_view text)
{
    std::string key;
    key.reserve(text.size());
    bool ascii = true;
    for (char32_t c : text) {
        if (c >= 0x80) {
            // The part collected so far is dropped, and the whole text is folded again below.
            ascii = false;
            break;
        }
        key.push_back(static_cast<char>(foldCase(c)));
    }
    if (ascii)
        return key;
    std::u32string folded(text);
    for (char32_t& c : folded)
        c = foldCase(c);
    return encodeUtf8(folded);
}

std::string nameKey(std::string_view utf8)
{
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Only text with a byte of 0x80 or above takes the slower way through code points. The decoded
    // temporary lives until the call has returned its own string.
    if (!ascii)
        return nameKey(std::u32string_view(decodeUtf8(utf8)));
    std::string key(utf8);
    for (char& c : key) {
        // For ASCII this is the same mapping as foldCase, so the shortcut does not change the key.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return key;
}

// Raises character by character, so a letter without a single capital in upperCase stays as it is:
// "straße" gives "STRAßE".
std::string upperName(std::string_view utf8)
{
    std::u32string text = decodeUtf8(utf8);
    for (char32_t& c : text)
        c = upperCase(c);
    return encodeUtf8(text);
}

} // namespace kestrelon::engine
