// The standard library of the global unit: types, constants (True, Null, varXXX codes, colours,
// pen styles and the other graphic enumerations) and routines (conversion, formatting, dates,
// strings, math, Inc/Dec, ...), each registered from its PascalScript declaration like a host
// function. Scripts get no file, process or network access from here.

#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/stdlib/Classes.h"
#include "engine/stdlib/DateTime.h"
#include "engine/stdlib/Formatting.h"
#include "engine/vm/Conversions.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Operators.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace kestrelon::engine {

namespace {

using stdlib::CivilDate;

// Several names share one kind, so Byte and Int64 are registered alike and nothing given here
// tells their ranges apart. The constants and routine declarations below use these names, for
// example TColor, TDateTime and TPenStyle, and addStandardLibrary runs this step first.
void addTypes(GlobalScope& s)
{
    for (const char* n : { "Byte", "Word", "Integer", "Longint", "Cardinal", "TColor", "SmallInt", "ShortInt", "Int64",
                           "LongWord", "int", "long", "void" })
        s.addType(n, TypeKind::Integer);
    for (const char* n : { "Boolean", "bool" })
        s.addType(n, TypeKind::Boolean);
    for (const char* n :
         { "Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime", "float", "Decimal" })
        s.addType(n, TypeKind::Real);
    s.addType("Char", TypeKind::Char);
    s.addType("String", TypeKind::String);
    for (const char* n : { "Variant", "Pointer" })
        s.addType(n, TypeKind::Variant);
    s.addType("TObject", TypeKind::Object);
    s.addType("Array", TypeKind::Array);
    for (const char* n : { "TPenStyle", "TBrushStyle", "TPenMode", "TFontPitch", "TDuplicates" })
        s.addType(n, TypeKind::Enum);
}

// Each constant is given with the name of its type, so a new group needs a type name that addTypes
// registers.
void addConstants(GlobalScope& s)
{
    s.addConstant("True", "Boolean", Value(true));
    s.addConstant("False", "Boolean", Value(false));
    s.addConstant("Null", "Variant", Value::null());
    // nil is the integer 0, while Null above is the distinct null value; the two are not the same
    // constant under different names.
    s.addConstant("nil", "Variant", Value(0));
    // varTypeMask covers the low twelve bits, below varArray and varByRef. An array of integers,
    // 0x2000 + 3 = 0x2003, therefore masks back to 3, which is varInteger.
    const std::pair<const char*, int> varCodes[] = {
        { "varEmpty", 0 },      { "varNull", 1 },      { "varSmallint", 2 },     { "varInteger", 3 },
        { "varSingle", 4 },     { "varDouble", 5 },    { "varCurrency", 6 },     { "varDate", 7 },
        { "varOleStr", 8 },     { "varDispatch", 9 },  { "varError", 10 },       { "varBoolean", 11 },
        { "varVariant", 12 },   { "varUnknown", 13 },  { "varShortInt", 16 },    { "varByte", 17 },
        { "varWord", 18 },      { "varLongWord", 19 }, { "varInt64", 20 },       { "varStrArg", 0x48 },
        { "varString", 0x100 }, { "varAny", 0x101 },   { "varTypeMask", 0xFFF }, { "varArray", 0x2000 },
        { "varByRef", 0x4000 },
    };
    for (auto [name, value] : varCodes)
        s.addConstant(name, "Integer", Value(value));
    // Colours, 0x00BBGGRR.
    const std::pair<const char*, int> colours[] = {
        { "clBlack", 0x000000 },      { "clMaroon", 0x000080 },    { "clGreen", 0x008000 },  { "clOlive", 0x008080 },
        { "clNavy", 0x800000 },       { "clPurple", 0x800080 },    { "clTeal", 0x808000 },   { "clGray", 0x808080 },
        { "clSilver", 0xC0C0C0 },     { "clRed", 0x0000FF },       { "clLime", 0x00FF00 },   { "clYellow", 0x00FFFF },
        { "clBlue", 0xFF0000 },       { "clFuchsia", 0xFF00FF },   { "clAqua", 0xFFFF00 },   { "clWhite", 0xFFFFFF },
        { "clMoneyGreen", 0xC0DCC0 }, { "clSkyBlue", 0xF0CAA6 },   { "clCream", 0xF0FBFF },  { "clMedGray", 0xA4A0A0 },
        { "clNone", 0x1FFFFFFF },     { "clDefault", 0x20000000 }, { "clLtGray", 0xC0C0C0 }, { "clDkGray", 0x808080 },
    };
    for (auto [name, value] : colours)
        s.addConstant(name, "TColor", Value(value));
    // The position in this list is the system colour's number, so entries must not be sorted,
    // dropped or inserted. The nullptr keeps place 25 free so that clHotLight stays at 26.
    const char* const systemColours[] = {
        "clScrollBar",
        "clBackground",
        "clActiveCaption",
        "clInactiveCaption",
        "clMenu",
        "clWindow",
        "clWindowFrame",
        "clMenuText",
        "clWindowText",
        "clCaptionText",
        "clActiveBorder",
        "clInactiveBorder",
        "clAppWorkSpace",
        "clHighlight",
        "clHighlightText",
        "clBtnFace",
        "clBtnShadow",
        "clGrayText",
        "clBtnText",
        "clInactiveCaptionText",
        "clBtnHighlight",
        "cl3DDkShadow",
        "cl3DLight",
        "clInfoText",
        "clInfoBk",
        nullptr,
        "clHotLight",
        "clGradientActiveCaption",
        "clGradientInactiveCaption",
        "clMenuHighlight",
        "clMenuBar",
    };
    for (int i = 0; i < static_cast<int>(sizeof systemColours / sizeof systemColours[0]); ++i) {
        // The top byte 0xFF marks a system colour and the low bits hold its index: clBtnFace at
        // place 15 becomes 0xFF00000F, which is -16777201 as a signed integer.
        if (systemColours[i])
            s.addConstant(systemColours[i], "TColor", Value(static_cast<int>(0xFF000000U | static_cast<unsigned>(i))));
    }
    // Values count up from 0 in list order, so psClear is 5 and pmCopy is 4. Moving a name changes
    // its value and those of its neighbours.
    auto enumeration = [&](const char* type, std::initializer_list<const char*> names) {
        int v = 0;
        for (const char* n : names)
            s.addConstant(n, type, Value(v++));
    };
    enumeration("TPenStyle", { "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame" });
    enumeration("TBrushStyle", { "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                 "bsCross", "bsDiagCross" });
    enumeration("TPenMode", { "pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
                              "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
                              "pmNotMask", "pmXor", "pmNotXor" });
    enumeration("TFontPitch", { "fpDefault", "fpVariable", "fpFixed" });
    enumeration("TDuplicates", { "dupIgnore", "dupAccept", "dupError" });
    // The font styles are separate bits held as integers, not an enumeration, so they can be
    // combined: bold with underline is 1 + 4 = 5.
    s.addConstant("fsBold", "Integer", Value(1));
    s.addConstant("fsItalic", "Integer", Value(2));
    s.addConstant("fsUnderline", "Integer", Value(4));
    s.addConstant("fsStrikeout", "Integer", Value(8));
    // Open modes use the low bits and share modes the next four, so one of each can be added:
    // fmOpenReadWrite with fmShareDenyNone is 0x42.
    const std::pair<const char*, int> fileModes[] = {
        { "fmCreate", 0xFF00 },      { "fmOpenRead", 0 },          { "fmOpenWrite", 1 },
        { "fmOpenReadWrite", 2 },    { "fmShareExclusive", 0x10 }, { "fmShareDenyWrite", 0x20 },
        { "fmShareDenyNone", 0x40 }, { "soFromBeginning", 0 },     { "soFromCurrent", 1 },
        { "soFromEnd", 2 },
    };
    for (auto [name, value] : fileModes)
        s.addConstant(name, "Integer", Value(value));
}

// A declaration that is refused raises logic_error instead of ScriptError: it is a programming
// mistake, found while the scope is being filled and not when a script calls the routine.
void add(GlobalScope& s, const char* declaration, const char* category, HostFunction handler)
{
    std::optional<Diagnostic> error = s.addFunction(declaration, category, "", std::move(handler));
    if (error) // a fault in the library's own table
        throw std::logic_error(std::string("standard library declaration: ") + declaration + ": " + error->message);
}

// Gives an owned copy of the text, using the display text when the value is not a string. Routines
// that rewrite a var argument need the copy, since they edit it and then assign over the value it
// came from.
std::u32string chars(const Value& v)
{
    return v.isString() ? std::u32string(v.chars()) : decodeUtf8(v.displayText());
}

[[noreturn]] void invalidFloat()
{
    throw ScriptError("Invalid floating point operation");
}

// Turns the quiet NaN and infinity of C++ arithmetic into script errors, so Exp(1000) stops the
// script with an overflow instead of passing infinity on.
double checkedResult(double v)
{
    if (std::isnan(v))
        invalidFloat();
    if (std::isinf(v))
        throw ScriptError("Floating point overflow");
    return v;
}

// Date, time and milliseconds all derive from one clock reading, so they cannot fall on different
// sides of midnight. The result is the OLE day number plus the fraction of the day, in local time.
double localNow()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&t, &local);
    // Milliseconds are taken from the time since the epoch; time zone offsets are whole seconds,
    // so the remainder is the same in local time.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The tm fields count years from 1900 and months from 0, hence the two additions.
    double date = stdlib::encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(0.0);
    // tm_sec may be 60 during a leap second; it is held at 59 so that encodeTime gets an ordinary
    // second.
    double time
        = stdlib::encodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms)).value_or(0.0);
    return date + time;
}

// The parsers report failure with an empty optional, and the handlers turn that into a ScriptError
// quoting the text. Zero could not serve as the failure mark, since it is a valid number and also
// the date 30.12.1899.
void addConversions(GlobalScope& s)
{
    add(s, "function IntToStr(i: Integer): String", "Conversion",
        [](CallContext& c) { return Value(std::to_string(c.arg(0).rawInteger())); });
    add(s, "function FloatToStr(e: Extended): String", "Conversion",
        [](CallContext& c) { return Value(formatReal(c.arg(0).rawReal())); });
    // One handler serves both names, so StrToInt accepts the same texts and yields the same
    // results as StrToInt64.
    auto strToInt = [](CallContext& c) {
        auto v = parseWhole(c.arg(0).chars());
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid integer value");
        return Value::integer(*v);
    };
    add(s, "function StrToInt(s: String): Integer", "Conversion", strToInt);
    add(s, "function StrToInt64(s: String): Integer", "Conversion", strToInt);
    add(s, "function StrToFloat(s: String): Extended", "Conversion", [](CallContext& c) {
        auto v = parseFloat(c.arg(0).chars());
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid floating point value");
        return Value(*v);
    });
    add(s, "function VarToStr(v: Variant): String", "Conversion",
        [](CallContext& c) { return Value(c.arg(0).displayText()); });
    add(s, "function DateToStr(e: Extended): String", "Conversion",
        [](CallContext& c) { return Value(stdlib::dateToText(c.arg(0).rawReal())); });
    add(s, "function TimeToStr(e: Extended): String", "Conversion",
        [](CallContext& c) { return Value(stdlib::timeToText(c.arg(0).rawReal())); });
    add(s, "function DateTimeToStr(e: Extended): String", "Conversion",
        [](CallContext& c) { return Value(stdlib::dateTimeToText(c.arg(0).rawReal())); });
    add(s, "function StrToDate(s: String): Extended", "Conversion", [](CallContext& c) {
        auto v = stdlib::parseDate(c.arg(0).chars());
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid date");
        return Value(*v);
    });
    add(s, "function StrToTime(s: String): Extended", "Conversion", [](CallContext& c) {
        auto v = stdlib::parseTime(c.arg(0).chars());
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid time");
        return Value(*v);
    });
    add(s, "function StrToDateTime(s: String): Extended", "Conversion", [](CallContext& c) {
        auto v = stdlib::parseDateTime(c.arg(0).chars());
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid date and time");
        return Value(*v);
    });
    // True is written as "-1", as Delphi does by default, not as a word or as 1.
    add(s, "function BoolToStr(B: Boolean): string", "Conversion",
        [](CallContext& c) { return Value(c.arg(0).rawBoolean() ? "-1" : "0"); });
    add(s, "function StrToBool(const S: string): Boolean", "Conversion", [](CallContext& c) {
        auto v = Value(c.arg(0)).tryToBoolean();
        if (!v)
            throw ScriptError("'" + c.arg(0).toText() + "' is not a valid boolean value");
        return Value(*v);
    });
}

void addFormatting(GlobalScope& s)
{
    add(s, "function Format(Fmt: String; Args: array): String", "Formatting", [](CallContext& c) {
        // A single value that is not an array is treated as a list of one, so Format('%d', 5)
        // works without brackets. The span points straight at the argument and is used only during
        // this call.
        const Value& args = c.arg(1);
        if (args.isArray())
            return Value(stdlib::formatText(c.arg(0).chars(), args.elements()));
        return Value(stdlib::formatText(c.arg(0).chars(), std::span<const Value>(&args, 1)));
    });
    add(s, "function FormatFloat(Fmt: String; Value: Extended): String", "Formatting",
        [](CallContext& c) { return Value(stdlib::formatFloat(c.arg(0).chars(), c.arg(1).rawReal())); });
    add(s, "function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "Formatting",
        [](CallContext& c) { return Value(stdlib::formatDateTime(c.arg(0).chars(), c.arg(1).rawReal())); });
}

// Narrows a script integer for the calendar routines. Without the limit, 4294967301 would be cut
// to 5 and pass for a real day or month; here it becomes -1. Numbers inside the limit go on
// unchanged and are judged by the routine that receives them.
int wordArg(CallContext& c, std::size_t i)
{
    std::int64_t v = c.arg(i).rawInteger();
    return v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v);
}

void addDates(GlobalScope& s)
{
    add(s, "function EncodeDate(Year, Month, Day: Word): TDateTime", "Date and time", [](CallContext& c) {
        auto v = stdlib::encodeDate(wordArg(c, 0), wordArg(c, 1), wordArg(c, 2));
        if (!v)
            throw ScriptError("invalid argument to date encode");
        return Value(*v);
    });
    add(s, "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "Date and time", [](CallContext& c) {
        CivilDate d = stdlib::decodeDate(c.arg(0).rawReal());
        // Assigning to an argument is how a var parameter gets its result. The indexes follow the
        // declaration: 0 is the date read, 1 to 3 are the variables written.
        c.arg(1) = Value(d.year);
        c.arg(2) = Value(d.month);
        c.arg(3) = Value(d.day);
        return Value();
    });
    add(s, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "Date and time", [](CallContext& c) {
        auto v = stdlib::encodeTime(wordArg(c, 0), wordArg(c, 1), wordArg(c, 2), wordArg(c, 3));
        if (!v)
            throw ScriptError("invalid argument to time encode");
        return Value(*v);
    });
    add(s, "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "Date and time", [](CallContext& c) {
        stdlib::ClockTime t = stdlib::decodeTime(c.arg(0).rawReal());
        c.arg(1) = Value(t.hour);
        c.arg(2) = Value(t.minute);
        c.arg(3) = Value(t.second);
        c.arg(4) = Value(t.millisecond);
        return Value();
    });
    // The whole part of the current moment is the date: 45000.75 gives day 45000, while Time below
    // gives 0.75, or 18:00.
    add(s, "function Date: TDateTime", "Date and time", [](CallContext&) { return Value(std::floor(localNow())); });
    add(s, "function Time: TDateTime", "Date and time", [](CallContext&) {
        // The clock is read once. Reading it again for the subtraction could cross midnight and
        // leave a result outside 0 to 1.
        double now = localNow();
        return Value(now - std::floor(now));
    });
    add(s, "function Now: TDateTime", "Date and time", [](CallContext&) { return Value(localNow()); });
    add(s, "function DayOfWeek(aDate: TDateTime): Integer", "Date and time",
        [](CallContext& c) { return Value(stdlib::dayOfWeek(c.arg(0).rawReal())); });
    add(s, "function IsLeapYear(Year: Word): Boolean", "Date and time",
        [](CallContext& c) { return Value(stdlib::isLeapYear(wordArg(c, 0))); });
    add(s, "function DaysInMonth(nYear, nMonth: Integer): Integer", "Date and time",
        [](CallContext& c) { return Value(stdlib::daysInMonth(wordArg(c, 0), wordArg(c, 1))); });
}

void addStrings(GlobalScope& s)
{
    // For an array this is the element count of the first dimension only, and 0 if it has no
    // dimensions. Strings are counted in characters, and other values by the length of their
    // display text.
    add(s, "function Length(s: Variant): Integer", "Strings", [](CallContext& c) {
        const Value& v = c.arg(0);
        if (v.isArray())
            return Value(static_cast<int>(v.dimensionCount() ? v.bounds(0).count() : 0));
        if (v.isString())
            return Value(static_cast<int>(v.chars().size()));
        return Value(static_cast<int>(decodeUtf8(v.displayText()).size()));
    });
    // Positions start at 1. A start below 1 is moved to 1 without shortening the count, so
    // Copy('abc', -5, 2) gives 'ab'. A start past the end, or a count of zero or less, gives an
    // empty string.
    add(s, "function Copy(s: String; from, count: Integer): String", "Strings", [](CallContext& c) {
        std::u32string_view text = c.arg(0).chars();
        std::int64_t from = c.arg(1).rawInteger();
        std::int64_t count = c.arg(2).rawInteger();
        if (from < 1)
            from = 1;
        auto size = static_cast<std::int64_t>(text.size());
        if (from > size || count <= 0)
            return Value(std::u32string());
        // The count is limited to what is left, so Copy('abcdef', 5, 10) takes min(10, 6 - 5 + 1)
        // = 2 characters. Comparing this way avoids from + count, which could overflow when a
        // script passes a huge count to mean the rest.
        std::int64_t n = std::min(count, size - from + 1);
        return Value(std::u32string(text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n))));
    });
    add(s, "function Pos(substr, s: String): Integer", "Strings", [](CallContext& c) {
        std::u32string_view sub = c.arg(0).chars();
        std::u32string_view text = c.arg(1).chars();
        // find would report an empty substring at the very start, which would come out as position
        // 1; it counts as not found instead.
        if (sub.empty())
            return Value(0);
        std::size_t at = text.find(sub);
        return Value(at == std::u32string_view::npos ? 0 : static_cast<int>(at) + 1);
    });
    auto deleteChars = [](CallContext& c) {
        std::u32string text = chars(c.arg(0));
        std::int64_t from = c.arg(1).rawInteger();
        std::int64_t count = c.arg(2).rawInteger();
        auto size = static_cast<std::int64_t>(text.size());
        // Unlike Copy, a start below 1 is not moved: the text then stays as it is. The argument is
        // still written back, so a variable that held another kind of value holds its text
        // afterwards.
        if (from >= 1 && from <= size && count > 0)
            text.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(std::min(count, size - from + 1)));
        c.arg(0) = Value(std::move(text));
        return Value();
    };
    add(s, "procedure Delete(var s: String; from, count: Integer)", "Strings", deleteChars);
    add(s, "procedure DeleteStr(var s: String; from, count: Integer)", "Strings", deleteChars);
    add(s, "procedure Insert(s: String; var s2: String; pos: Integer)", "Strings", [](CallContext& c) {
        std::u32string target = chars(c.arg(1));
        std::int64_t pos = c.arg(2).rawInteger();
        auto size = static_cast<std::int64_t>(target.size());
        // The position is held between 1 and one past the end, so inserting 'x' into 'abc' at 10
        // appends it and gives 'abcx'.
        pos = pos < 1 ? 1 : (pos > size ? size + 1 : pos);
        // The room for the joined string is asked for before insert can allocate it.
        requireStringRoom(target.size() + c.arg(0).chars().size());
        target.insert(static_cast<std::size_t>(pos - 1), c.arg(0).chars());
        c.arg(1) = Value(std::move(target));
        return Value();
    });
    add(s, "function Uppercase(s: String): String", "Strings", [](CallContext& c) {
        std::u32string text(c.arg(0).chars());
        for (char32_t& ch : text)
            ch = upperCase(ch);
        return Value(std::move(text));
    });
    add(s, "function Lowercase(s: String): String", "Strings", [](CallContext& c) {
        std::u32string text(c.arg(0).chars());
        for (char32_t& ch : text)
            ch = foldCase(ch);
        return Value(std::move(text));
    });
    // Strips everything up to and including the space character at both ends, so tabs and line
    // breaks go too. A no-break space has a higher code and stays.
    add(s, "function Trim(s: String): String", "Strings", [](CallContext& c) {
        std::u32string_view text = c.arg(0).chars();
        while (!text.empty() && text.front() <= U' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() <= U' ')
            text.remove_suffix(1);
        return Value(std::u32string(text));
    });
    // Only a space starts a new word, and the remaining letters are made small: 'red-HOT iron'
    // becomes 'Red-hot Iron'.
    add(s, "function NameCase(s: String): String", "Strings", [](CallContext& c) {
        std::u32string text(c.arg(0).chars());
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = (i == 0 || text[i - 1] == U' ') ? upperCase(text[i]) : foldCase(text[i]);
        return Value(std::move(text));
    });
    // Compares by character code after case folding, not by the rules of a language. If one text
    // is the beginning of the other, the shorter comes first: 'ab' against 'ABC' gives -1.
    add(s, "function CompareText(s, s1: String): Integer", "Strings", [](CallContext& c) {
        std::u32string_view a = c.arg(0).chars();
        std::u32string_view b = c.arg(1).chars();
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            char32_t x = foldCase(a[i]);
            char32_t y = foldCase(b[i]);
            if (x != y)
                return Value(x < y ? -1 : 1);
        }
        return Value(a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1));
    });
    add(s, "function Chr(i: Integer): Char", "Strings",
        [](CallContext& c) { return Value(std::u32string(1, charFromCode(c.arg(0).rawInteger()))); });
    add(s, "function Ord(ch: Char): Integer", "Strings", [](CallContext& c) {
        std::u32string_view text = c.arg(0).chars();
        // An empty string has no first character to read. A longer string is accepted, and only
        // its first character counts.
        if (text.empty())
            throw ScriptError("Ord: argument 1 must be a character, was \"\"");
        return Value::integer(codeFromChar(text[0]));
    });
    // Resizes an array or, for any other value, its text. A negative length is treated as 0.
    add(s, "procedure SetLength(var S: Variant; L: Integer)", "Strings", [](CallContext& c) {
        std::int64_t length = c.int64Arg(1);
        if (length < 0)
            length = 0;
        Value& target = c.arg(0);
        if (target.isArray()) {
            if (length > kMaxArrayElements)
                throw ScriptError("Out of memory: array too large");
            // The new array always starts at index 0, whatever the old lower bound was: items 1 to
            // 3 of an old array land at 0 to 2. Length 0 gives the bounds 0 to -1, which is an
            // empty array.
            Value resized = Value::array({ ArrayBounds { 0, length - 1 } });
            std::span<Value> items = resized.mutableElements();
            std::span<const Value> old = target.elements();
            ArrayBounds b = target.bounds(0);
            // Items are carried over only from an array with one dimension; with more, the resized
            // array keeps just its fresh elements. `old` looks into the target, so the target may
            // be replaced only after this loop.
            for (std::int64_t i = 0; i < length && i < b.count() && target.dimensionCount() == 1; ++i)
                items[static_cast<std::size_t>(i)] = old[static_cast<std::size_t>(i)];
            target = std::move(resized);
            return Value();
        }
        // The cast is sound because negative lengths were raised to 0 above. This fixed limit is
        // tested before the memory request and before the length is narrowed to size_t.
        if (static_cast<std::uint64_t>(length) > kMaxStringLength)
            throw ScriptError("Out of memory: string too long");
        requireStringRoom(static_cast<std::size_t>(length));
        std::u32string text = chars(target);
        // Growing fills with spaces, shrinking cuts the end.
        text.resize(static_cast<std::size_t>(length), U' ');
        target = Value(std::move(text));
        return Value();
    });
}

void addMath(GlobalScope& s)
{
    // Round and Trunc get an empty optional when the value has no integer result, and raise the
    // error for that instead of returning some number.
    add(s, "function Round(e: Extended): Integer", "Math", [](CallContext& c) {
        auto v = roundUpward(c.arg(0).rawReal());
        if (!v)
            invalidFloat();
        return Value::integer(*v);
    });
    add(s, "function Trunc(e: Extended): Integer", "Math", [](CallContext& c) {
        auto v = truncateToward0(c.arg(0).rawReal());
        if (!v)
            invalidFloat();
        return Value::integer(*v);
    });
    // Int is declared Integer but returns a real (as FastScript does).
    add(s, "function Int(e: Extended): Integer", "Math",
        [](CallContext& c) { return Value(checkedResult(std::trunc(c.arg(0).rawReal()))); });
    // Truncation goes toward zero, so the fraction keeps the sign of X: -2.75 gives -0.75. For an
    // infinite X the subtraction yields NaN, which checkedResult turns into an error.
    add(s, "function Frac(X: Extended): Extended", "Math", [](CallContext& c) {
        double x = c.arg(0).rawReal();
        return Value(checkedResult(x - std::trunc(x)));
    });
    add(s, "function Abs(e: Extended): Extended", "Math",
        [](CallContext& c) { return Value(std::fabs(c.arg(0).rawReal())); });
    add(s, "function Sqrt(e: Extended): Extended", "Math", [](CallContext& c) {
        double x = c.arg(0).rawReal();
        if (x < 0)
            invalidFloat();
        return Value(std::sqrt(x));
    });
    add(s, "function Sin(e: Extended): Extended", "Math",
        [](CallContext& c) { return Value(checkedResult(std::sin(c.arg(0).rawReal()))); });
    add(s, "function Cos(e: Extended): Extended", "Math",
        [](CallContext& c) { return Value(checkedResult(std::cos(c.arg(0).rawReal()))); });
    add(s, "function Tan(X: Extended): Extended", "Math", [](CallContext& c) {
        double x = c.arg(0).rawReal();
        double cosine = std::cos(x);
        // Only a cosine of exactly zero is refused. Pi / 2 is not exact in binary, so its cosine
        // is tiny but not zero and Tan returns a very large number there.
        if (cosine == 0.0)
            throw ScriptError("Floating point division by zero");
        return Value(checkedResult(std::sin(x) / cosine));
    });
    add(s, "function ArcTan(X: Extended): Extended", "Math",
        [](CallContext& c) { return Value(checkedResult(std::atan(c.arg(0).rawReal()))); });
    add(s, "function Exp(X: Extended): Extended", "Math",
        [](CallContext& c) { return Value(checkedResult(std::exp(c.arg(0).rawReal()))); });
    add(s, "function Ln(X: Extended): Extended", "Math", [](CallContext& c) {
        double x = c.arg(0).rawReal();
        // Zero is refused along with negative numbers, because its logarithm would be minus
        // infinity.
        if (x <= 0)
            invalidFloat();
        return Value(std::log(x));
    });
    add(s, "function Pi: Extended", "Math", [](CallContext&) { return Value(3.14159265358979323846); });
}

void addOther(GlobalScope& s)
{
    // Inc and Dec use the operator code of the scripts, so they follow its rules for mixed kinds
    // of operands, and the result is written back to the variable. The second argument is 1 when
    // the script leaves it out, as the declaration says.
    add(s, "procedure Inc(var i: Integer; incr: Integer = 1)", "Other", [](CallContext& c) {
        c.arg(0) = binaryOperation(Op::Add, c.arg(0), c.arg(1));
        return Value();
    });
    add(s, "procedure Dec(var i: Integer; decr: Integer = 1)", "Other", [](CallContext& c) {
        c.arg(0) = binaryOperation(Op::Sub, c.arg(0), c.arg(1));
        return Value();
    });
    add(s, "procedure RaiseException(Param: String)", "Other",
        [](CallContext& c) -> Value { throw ScriptError(c.arg(0).toText()); });
    // The scope is captured by reference, so it must outlive this handler. The sink is looked up
    // at each call and can be set after the library is registered; while there is none, messages
    // are dropped.
    add(s, "procedure ShowMessage(Msg: Variant)", "Other", [&s](CallContext& c) {
        if (s.messageSink())
            s.messageSink()(c.arg(0).displayText());
        return Value();
    });
    // ValidInt, ValidFloat and ValidDate use the same parsers as StrToInt, StrToFloat and
    // StrToDate, so a text that passes here converts there without an error. Keep each pair on one
    // parser.
    add(s, "function ValidInt(cInt: String): Boolean", "Other",
        [](CallContext& c) { return Value(parseWhole(c.arg(0).chars()).has_value()); });
    add(s, "function ValidFloat(cFlt: String): Boolean", "Other",
        [](CallContext& c) { return Value(parseFloat(c.arg(0).chars()).has_value()); });
    add(s, "function ValidDate(cDate: String): Boolean", "Other",
        [](CallContext& c) { return Value(stdlib::parseDate(c.arg(0).chars()).has_value()); });
    add(s, "function ExtractFilePath(const FileName: string): string", "Other", [](CallContext& c) {
        std::u32string_view text = c.arg(0).chars();
        // The last separator is kept, and a drive colon counts as one: 'C:\dir\a.txt' gives
        // 'C:\dir\' and 'C:a.txt' gives 'C:'. A bare file name gives an empty string.
        std::size_t at = text.find_last_of(U"\\:/");
        return Value(std::u32string(at == std::u32string_view::npos ? std::u32string_view() : text.substr(0, at + 1)));
    });
    add(s, "function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "Other", [](CallContext& c) {
        std::span<const Value> b = c.arg(0).elements();
        // The bounds come as low and high in turn, so their number must be even; 128 values allow
        // up to 64 dimensions. [0, 9, 1, 3] describes two, 0 to 9 and 1 to 3.
        if (b.empty() || b.size() % 2 != 0 || b.size() > 128)
            throw ScriptError("VarArrayCreate: argument 1 must be pairs of bounds");
        std::vector<ArrayBounds> dims;
        for (std::size_t i = 0; i < b.size(); i += 2)
            dims.push_back({ b[i].toInt64(), b[i + 1].toInt64() });
        for (const ArrayBounds& d : dims) {
            // A dimension with no elements is allowed; only a negative count is refused.
            if (d.count() < 0)
                throw ScriptError("VarArrayCreate: invalid bounds");
        }
        return Value::array(dims);
    });
    add(s, "function VarType(V: Variant): Integer", "Other",
        [](CallContext& c) { return Value(varTypeCode(c.arg(0).kind())); });
    // The array of a bracket list with non-constant items, e.g. Format('%d', [n]).
    add(s, "function __MakeArray: Variant", "Internal", [](CallContext& c) {
        // The count is made signed before 1 is taken off. With no arguments this gives the bounds
        // 0 to -1, an empty array, where the unsigned subtraction would wrap to a huge number.
        Value arr = Value::array({ ArrayBounds { 0, static_cast<std::int64_t>(c.argCount()) - 1 } });
        std::span<Value> items = arr.mutableElements();
        for (std::size_t i = 0; i < c.argCount(); ++i)
            items[i] = c.arg(i);
        return arr;
    });
}

} // namespace

// Fills the scope in a fixed order, starting with the types that later steps name. Randomize and
// Random are registered here because they reach the scope's own seed through `this`, so the scope
// must stay at its address while these handlers can be called.
void GlobalScope::addStandardLibrary()
{
    addTypes(*this);
    addConstants(*this);
    addConversions(*this);
    addFormatting(*this);
    addDates(*this);
    addStrings(*this);
    addMath(*this);
    addOther(*this);
    stdlib::addClasses(*this);
    add(*this, "procedure Randomize", "Math", [this](CallContext& c) {
        auto seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // A running instance has its own seed, so seeding one script leaves the sequences of
        // others alone. The scope's seed serves calls made without an instance.
        if (c.instance())
            c.instance()->setRandomSeed(seed);
        else
            m_randomSeed.store(seed, std::memory_order_relaxed);
        return Value();
    });
    // Delphi's generator: seed := seed * 134775813 + 1 (mod 2^32); value = seed / 2^32.
    add(*this, "function Random: Extended", "Math", [this](CallContext& c) {
        // Unsigned 32-bit arithmetic supplies the mod 2^32 by wrapping. From seed 0 the first call
        // stores 1 and returns 1 / 2^32; the next stores 134775814 and returns about 0.0314.
        std::uint32_t seed
            = (c.instance() ? c.instance()->randomSeed() : m_randomSeed.load(std::memory_order_relaxed)) * 134775813U + 1U;
        if (c.instance())
            c.instance()->setRandomSeed(seed);
        else
            m_randomSeed.store(seed, std::memory_order_relaxed);
        // The largest seed is 2^32 - 1 and a double holds the quotient exactly, so the result is
        // at least 0 and stays below 1.
        return Value(static_cast<double>(seed) / 4294967296.0);
    });
}

} // namespace kestrelon::engine
