/*
 * Gives scripts a list of text lines, and registers the hidden library functions through which
 * compiled code creates objects, calls and assigns their members, and tests their class. A call
 * enters through one of those functions, which takes the object and the upper-cased member name
 * from the arguments and dispatches to the object's invoke or setMember; these pick the operation
 * by comparing strings. Lines enter the list through insertAt or an indexed assignment, and both
 * keep the memory accounting in step with the stored text. A failed operation throws ScriptError.
 */
#include "engine/stdlib/Classes.h"

#include "engine/host/GlobalScope.h"

#include <algorithm>

namespace kestrelon::engine::stdlib {

namespace {

// Maps code point by code point, so the length never changes; the case-insensitive search and
// ordering below compare these copies.
std::u32string upper(std::u32string_view s)
{
    std::u32string out(s);
    for (char32_t& c : out)
        c = upperCase(c);
    return out;
}

// TStringList: a list of text lines. Strings[i] is the default property; indices count from 0.
// The lines count against the memory budget of the run that made the list, as strings do: each
// line is charged before it is stored and given back when it goes; the list's own size stays
// charged while it lives, which keeps the budget alive for the later credits.
class StringList final : public ObjectData {
public:
    StringList() : m_budget(MemoryBudget::current()) { charge(sizeof(StringList)); }
    ~StringList() override
    {
        if (m_budget)
            m_budget->credit(m_charged);
    }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    const char* className() const override { return "TStringList"; }
    bool isA(std::string_view name) const override
    {
        return name == "TSTRINGLIST" || name == "TSTRINGS" || name == "TPERSISTENT" || name == "TOBJECT";
    }

    // Expects the member name already in upper case, as __Invoke passes it. An empty name means
    // the default property, so list[i] and list.Strings[i] take the same branch. Surplus arguments
    // are ignored, because need() checks only the minimum.
    Value invoke(std::string_view member, std::span<Value> args) override
    {
        if (member == "ADD") {
            need(member, args, 1);
            // A sorted list chooses the position itself; otherwise the line goes to the end.
            // insertAt records the place in m_lastIndex, which becomes the result of Add.
            insertAt(m_sorted ? sortedPosition(text(args[0])) : m_items.size(), text(args[0]));
            return Value(static_cast<int>(m_lastIndex));
        }
        if (member == "INSERT") {
            need(member, args, 2);
            std::int64_t i = args[0].toInt64();
            // An index equal to the count is allowed here and appends, which is why index(), with
            // its stricter upper bound, is not used.
            if (i < 0 || i > static_cast<std::int64_t>(m_items.size()))
                outOfBounds(i);
            insertAt(static_cast<std::size_t>(i), text(args[1]));
            return Value();
        }
        if (member == "DELETE") {
            need(member, args, 1);
            std::size_t i = index(args[0]);
            // The credit must come first: after the erase the line's size can no longer be read.
            credit(lineBytes(m_items[i]));
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            return Value();
        }
        if (member == "CLEAR") {
            clearItems();
            return Value();
        }
        if (member == "INDEXOF") {
            need(member, args, 1);
            // Linear search ignoring case, in sorted lists too; the first match wins, and -1 means
            // the line is absent.
            std::u32string wanted = upper(text(args[0]));
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                if (upper(m_items[i]) == wanted)
                    return Value(static_cast<int>(i));
            }
            return Value(-1);
        }
        if (member == "COUNT")
            return Value(static_cast<int>(m_items.size()));
        if (member == "STRINGS" || member == "ITEMS" || member.empty()) {
            need(member, args, 1);
            return Value(m_items[index(args[0])]);
        }
        if (member == "TEXT") {
            // Adds up the exact result length, two characters of line break per line, so the limit
            // is checked before the text is built. The last line gets a break as well.
            std::size_t length = 0;
            for (const std::u32string& line : m_items)
                length += line.size() + 2;
            requireStringRoom(length);
            std::u32string out;
            out.reserve(length);
            for (const std::u32string& line : m_items) {
                out += line;
                out += U"\r\n";
            }
            return Value(std::move(out));
        }
        if (member == "COMMATEXT") {
            // Three extra characters per line cover a comma and two quotes, so this is an upper
            // bound of the length.
            std::size_t length = 0;
            for (const std::u32string& line : m_items)
                length += line.size() + 3;
            requireStringRoom(length);
            std::u32string out;
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                if (i > 0)
                    out += U',';
                // Empty lines are quoted too, so they stay visible: the lines a, b c and an empty
                // one give a,"b c","".
                bool quote = m_items[i].find_first_of(U" ,\"") != std::u32string::npos || m_items[i].empty();
                out += quote ? U"\"" + m_items[i] + U"\"" : m_items[i];
            }
            return Value(std::move(out));
        }
        if (member == "SORT") {
            // The stable sort keeps lines that differ only in case in their earlier order. Sorting
            // once does not set m_sorted, so later additions still go to the end.
            std::stable_sort(m_items.begin(), m_items.end(),
                             [](const std::u32string& a, const std::u32string& b) { return upper(a) < upper(b); });
            return Value();
        }
        if (member == "SORTED")
            return Value(m_sorted);
        // Only the lines go; the object itself is not deleted here, so a later call through the
        // same reference finds an empty list.
        if (member == "FREE" || member == "DESTROY") {
            clearItems();
            return Value();
        }
        if (member == "CLASSNAME")
            return Value(className());
        if (member == "CREATE")
            return Value();
        throw ScriptError("Class TStringList has no member '" + std::string(member) + "'");
    }

    // The value arrives apart from the indices: an indexed assignment needs exactly one index, a
    // plain property none. Any other combination ends in the error at the bottom.
    void setMember(std::string_view member, std::span<Value> indices, const Value& value) override
    {
        if ((member == "STRINGS" || member == "ITEMS" || member.empty()) && indices.size() == 1) {
            std::u32string& line = m_items[index(indices[0])];
            std::u32string replacement = text(value);
            // The new text is charged before the old is credited, so if the charge throws, the
            // line and its accounting are unchanged. For a moment both count against the budget.
            charge(lineBytes(replacement));
            credit(lineBytes(line));
            line = std::move(replacement);
            return;
        }
        if (member == "TEXT" && indices.empty()) {
            clearItems();
            std::u32string all = text(value);
            std::size_t start = 0;
            while (start < all.size()) {
                // CR, LF and CR LF each end one line. For "a\r\n\r\nb" the loop stores "a", an
                // empty line and "b"; a break at the very end adds no further empty line.
                std::size_t end = all.find_first_of(U"\r\n", start);
                if (end == std::u32string::npos)
                    end = all.size();
                insertAt(m_items.size(), all.substr(start, end - start));
                start = end;
                if (start < all.size() && all[start] == U'\r')
                    ++start;
                if (start < all.size() && all[start] == U'\n')
                    ++start;
            }
            return;
        }
        if (member == "SORTED" && indices.empty()) {
            m_sorted = value.toBoolean();
            // Existing lines are sorted at once because sortedPosition relies on their order.
            // Switching the flag off leaves the order as it is.
            if (m_sorted)
                invoke("SORT", {});
            return;
        }
        throw ScriptError("Class TStringList has no writable member '" + std::string(member) + "'");
    }

private:
    static std::u32string text(const Value& v)
    {
        return v.isString() ? std::u32string(v.chars()) : decodeUtf8(v.displayText());
    }
    static void need(std::string_view member, std::span<Value> args, std::size_t n)
    {
        if (args.size() < n)
            throw ScriptError("TStringList." + std::string(member) + ": not enough actual parameters");
    }
    [[noreturn]] static void outOfBounds(std::int64_t i)
    {
        throw ScriptError("List index out of bounds (" + std::to_string(i) + ")");
    }
    std::size_t index(const Value& v) const
    {
        std::int64_t i = v.toInt64();
        if (i < 0 || i >= static_cast<std::int64_t>(m_items.size()))
            outOfBounds(i);
        return static_cast<std::size_t>(i);
    }
    // Walks past every line not greater than s, so a line equal except for case lands after its
    // equals: adding "B" to a, b, c gives position 2.
    std::size_t sortedPosition(const std::u32string& s) const
    {
        std::u32string key = upper(s);
        std::size_t i = 0;
        while (i < m_items.size() && upper(m_items[i]) <= key)
            ++i;
        return i;
    }
    // Callers have already checked that at is between 0 and the count. The line is charged first,
    // and if the vector cannot grow the charge is taken back, so a failure leaves the accounting
    // as before.
    void insertAt(std::size_t at, std::u32string line)
    {
        if (m_items.size() >= static_cast<std::size_t>(kMaxArrayElements))
            throw ScriptError("Out of memory: list too long");
        const std::size_t bytes = lineBytes(line);
        charge(bytes);
        try {
            m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        } catch (...) {
            credit(bytes);
            throw;
        }
        m_lastIndex = at;
    }
    void clearItems() noexcept
    {
        for (const std::u32string& line : m_items)
            credit(lineBytes(line));
        m_items.clear();
    }

    static std::size_t lineBytes(const std::u32string& line)
    {
        // Counts the string object plus its reserved room, not its length: room for 20 characters
        // adds 80 bytes with four-byte char32_t.
        return sizeof(std::u32string) + line.capacity() * sizeof(char32_t);
    }
    // Lines are charged in runs of the budget that made the list (a list reached otherwise,
    // through the host, is not charged for them).
    void charge(std::size_t bytes)
    {
        // m_charged grows only after the budget accepts the bytes, so a charge that throws leaves
        // nothing to give back.
        if (m_budget && MemoryBudget::current() == m_budget) {
            m_budget->charge(bytes);
            m_charged += bytes;
        }
    }
    // Never below the list's own size, which stays charged while the list lives.
    void credit(std::size_t bytes) noexcept
    {
        if (m_budget) {
            // The clamp is needed because lines added outside the list's own run were not charged;
            // crediting them in full would return bytes never taken.
            bytes = std::min(bytes, m_charged - sizeof(StringList));
            m_budget->credit(bytes);
            m_charged -= bytes;
        }
    }

    MemoryBudget* m_budget;
    std::size_t m_charged = 0;
    std::vector<std::u32string> m_items;
    std::size_t m_lastIndex = 0;
    bool m_sorted = false;
};

// Shared check of __Invoke and __SetMember: argument 0 must be an object, and argument 1, the
// member name, must be present.
ObjectData& objectArg(CallContext& c)
{
    if (c.argCount() < 2 || c.arg(0).kind() != ValueKind::Object)
        throw ScriptError("Object required: the value is " + (c.argCount() ? c.arg(0).displayText() : std::string()));
    return *c.arg(0).objectData();
}

void add(GlobalScope& s, const char* declaration, HostFunction f)
{
    (void)s.addFunction(declaration, "Internal", "", std::move(f));
}

} // namespace

// Spelled in upper case like the names compared in invoke and setMember. A new member that scripts
// should reach by bare name inside `with` has to be added here too.
const std::unordered_set<std::string>& classMemberNames()
{
    static const std::unordered_set<std::string> names
        = { "ADD",   "INSERT", "DELETE",    "CLEAR", "INDEXOF", "COUNT", "STRINGS",
            "ITEMS", "TEXT",   "COMMATEXT", "SORT",  "SORTED",  "FREE",  "CLASSNAME" };
    return names;
}

void addClasses(GlobalScope& s)
{
    for (const char* name : { "TStringList", "TStrings", "TPersistent" })
        s.addType(name, TypeKind::Object);
    add(s, "function __New: Variant", [](CallContext& c) {
        std::string name = upperName(c.argCount() ? c.arg(0).displayText() : std::string());
        // TStrings and TPersistent are registered as types only; asking for an instance of them
        // ends in the error below.
        if (name == "TSTRINGLIST")
            return Value::object(new StringList);
        throw ScriptError("Cannot create an object of class " + (c.argCount() ? c.arg(0).displayText() : std::string()));
    });
    add(s, "function __Invoke: Variant", [](CallContext& c) {
        ObjectData& object = objectArg(c);
        std::string member = upperName(c.arg(1).displayText());
        // Arguments 0 and 1 are the object and the member name; the rest go to the member.
        return object.invoke(member, c.args().subspan(2));
    });
    add(s, "procedure __SetMember", [](CallContext& c) {
        ObjectData& object = objectArg(c);
        if (c.argCount() < 3)
            throw ScriptError("Object member assignment without a value");
        std::string member = upperName(c.arg(1).displayText());
        // The value stands before the indices: list.Strings[2] := 'x' arrives as list, 'Strings',
        // 'x', 2, so argument 2 is the value and the indices start at 3.
        object.setMember(member, c.args().subspan(3), c.arg(2));
        return Value();
    });
    // __Is(class name, value)
    add(s, "function __Is: Boolean", [](CallContext& c) {
        // The class name comes first here, unlike in the other functions. A value that is not an
        // object gives False, not an error.
        if (c.argCount() < 2 || c.arg(1).kind() != ValueKind::Object)
            return Value(false);
        return Value(c.arg(1).objectData()->isA(upperName(c.arg(0).displayText())));
    });
}

} // namespace kestrelon::engine::stdlib
