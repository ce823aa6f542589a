/*
 * Builds text from numbers in two ways: a picture with sections split by ';' lays out one number,
 * and a format string takes values from an argument list through its % specifiers. Fixed-point
 * output on both paths goes through roundedDecimal, which rounds decimal digits instead of the
 * binary value; its callers then add zeros, thousands commas and the sign. A picture is scanned in
 * full before its number is built, because later places decide how earlier ones are shown. The
 * format string is read once from left to right with a running argument index, and all state is
 * local to the call.
 */
#include "engine/stdlib/Formatting.h"

#include "engine/vm/Conversions.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kestrelon::engine::stdlib {

namespace {

// Decimal digits of |value| rounded half away from zero at `decimals` places, from the value's
// 15 significant digits (as Delphi's FloatToDecimal): integer part and fraction digits.
struct Decimal {
    std::string integer; // no leading zeros ("" for zero)
    std::string fraction;
};

// Rounding the 15 printed digits hides binary noise: 2.675 is stored slightly below that value but
// prints as 2.67500000000000, so with 2 decimals the kept digits are 267, the next digit is 5, and
// the result is 2 and 68. The sign is dropped here, so callers must add it back.
Decimal roundedDecimal(double value, int decimals)
{
    value = std::fabs(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value); // d.dddddddddddddde±x: 15 significant digits
    std::string text(buffer);
    std::size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2); // 15 digits
    // Digit k (0-based) has weight 10^(exponent - k). Keep digits down to weight 10^-decimals.
    int keep = exponent + 1 + decimals; // number of digits to keep
    if (value == 0.0)
        keep = 0;
    std::string kept;
    // No printed digit lies at or above the last place, so the result is zero unless the first
    // digit sits just below that place. 0.006 with 2 decimals has exponent -3 and keep 0; its 6
    // rounds up to a single digit 1, and the padding further down makes the fraction 01.
    if (keep <= 0) {
        bool roundUp = keep == 0 && value != 0.0 && digits[0] >= '5';
        kept = roundUp ? "1" : "";
        if (roundUp)
            exponent += 1; // the single kept digit has weight 10^-decimals
        if (roundUp)
            keep = 1;
    } else {
        if (static_cast<std::size_t>(keep) < digits.size()) {
            kept = digits.substr(0, static_cast<std::size_t>(keep));
            if (digits[static_cast<std::size_t>(keep)] >= '5') {
                // The carry runs left through the nines. 9.995 with 2 decimals keeps 999, which
                // turns into 000 and then gains a leading 1; the split below then sees 1000 and
                // gives 10 and 00.
                int i = keep - 1;
                while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
                    kept[static_cast<std::size_t>(i)] = '0';
                    --i;
                }
                if (i < 0) {
                    kept.insert(kept.begin(), '1');
                    ++exponent;
                    ++keep;
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                }
            }
        } else {
            // More places are wanted than the 15 digits can fill, so the rest are zeros and no
            // digits of the binary value beyond the fifteenth are shown.
            kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
        }
    }
    // kept holds `keep` digits ending at weight 10^-decimals.
    Decimal d;
    // The last `decimals` digits form the fraction. A negative count means the first kept digit
    // lies further right than the first decimal place, so zeros go in front of it.
    int integerDigits = static_cast<int>(kept.size()) - decimals;
    if (integerDigits > 0) {
        d.integer = kept.substr(0, static_cast<std::size_t>(integerDigits));
        d.fraction = kept.substr(static_cast<std::size_t>(integerDigits));
    } else {
        d.fraction = std::string(static_cast<std::size_t>(-integerDigits), '0') + kept;
    }
    if (static_cast<int>(d.fraction.size()) < decimals)
        d.fraction += std::string(static_cast<std::size_t>(decimals) - d.fraction.size(), '0');
    std::size_t nz = d.integer.find_first_not_of('0');
    d.integer = nz == std::string::npos ? "" : d.integer.substr(nz);
    return d;
}

// Splits at each ';' outside quotes. The quote marks stay in the sections because formatSection
// reads them again to find its literals. There is always at least one section, even for an empty
// picture, so formatFloat can index the first one freely.
std::vector<std::u32string> splitSections(std::u32string_view picture)
{
    std::vector<std::u32string> sections(1);
    char32_t quote = 0;
    for (char32_t c : picture) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == U'\'' || c == U'"') {
            quote = c;
        } else if (c == U';') {
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

// Expects bare digits: a sign would be counted as a digit, and "-123" would become "-,123".
// 1234567 has six digits left after the 1 and three after the 4, which gives 1,234,567.
std::string groupThousands(const std::string& digits)
{
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out.push_back(digits[static_cast<std::size_t>(i)]);
        int left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out.push_back(',');
    }
    return out;
}

// Scans the picture into counts and surrounding text, then renders the magnitude. withSign is
// false for a section picked for negative or zero values, where the picture itself shows the sign,
// as in (0.00).
std::string formatSection(std::u32string_view section, double value, bool withSign)
{
    // Scan the picture.
    std::string prefix, suffix;
    int integerZeros = 0, integerPlaces = 0, fractionZeros = 0, fractionPlaces = 0;
    bool thousands = false, seenPoint = false, seenDigit = false, scientific = false, expAlwaysSign = false;
    int expDigits = 0;
    char expChar = 'E';
    int lastZeroFraction = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char32_t c = section[i];
        if (c == U'\'' || c == U'"') {
            // A literal without its closing quote runs to the end of the section.
            std::size_t end = section.find(c, i + 1);
            if (end == std::u32string_view::npos)
                end = section.size();
            std::string lit = encodeUtf8(section.substr(i + 1, end - i - 1));
            (seenDigit ? suffix : prefix) += lit;
            i = end;
            continue;
        }
        if (!scientific && (c == U'0' || c == U'#')) {
            // The digits of the number come out as one block, so text found between digit places
            // cannot stay between them.
            if (!suffix.empty()) { // digits after a literal: keep the literal in place as prefix text
                prefix += suffix;
                suffix.clear();
            }
            seenDigit = true;
            if (seenPoint) {
                ++fractionPlaces;
                // The position of the last 0 is what counts, so a # before it also becomes a
                // required place: 0.0#0# demands three decimals and allows four.
                if (c == U'0')
                    lastZeroFraction = fractionPlaces;
            } else {
                ++integerPlaces;
                // From the first 0 onward each integer place is required, including a later #, so
                // #0# pads to two digits.
                if (c == U'0' || integerZeros > 0)
                    ++integerZeros;
            }
            continue;
        }
        if (!scientific && c == U'.' && !seenPoint) {
            seenPoint = true;
            seenDigit = true;
            continue;
        }
        // A comma turns on grouping for the whole integer part wherever it stands in the picture.
        if (!scientific && c == U',') {
            thousands = true;
            continue;
        }
        // E counts as an exponent only after a digit place and before a sign; otherwise it is
        // plain text. Once the exponent is read, later 0, #, '.' and ',' are plain text too.
        if (!scientific && (c == U'E' || c == U'e') && i + 1 < section.size()
            && (section[i + 1] == U'+' || section[i + 1] == U'-') && seenDigit) {
            scientific = true;
            expChar = static_cast<char>(c);
            expAlwaysSign = section[i + 1] == U'+';
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == U'0') {
                ++expDigits;
                ++i;
            }
            continue;
        }
        (seenDigit ? suffix : prefix) += encodeUtf8(std::u32string(1, c));
    }
    fractionZeros = lastZeroFraction;
    std::string number;
    if (!seenDigit) {
        number.clear();
    } else if (scientific) {
        int intDigits = std::max(1, integerPlaces);
        double magnitude = std::fabs(value);
        // The exponent is chosen so that the mantissa has as many integer digits as the picture
        // has integer places. 1234.5 in 0.00E+00 has a log10 of about 3.09, so the exponent is 3,
        // the mantissa 1.2345 and the text 1.23E+03.
        int exponent = magnitude == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) - (intDigits - 1);
        double mantissa = magnitude == 0.0 ? 0.0 : magnitude / std::pow(10.0, exponent);
        Decimal d = roundedDecimal(mantissa, fractionPlaces);
        // Rounding can push the mantissa up to one digit too many: 9.996 with two decimals becomes
        // 10.00. Raising the exponent and rounding the magnitude again gives 1.00E+01.
        if (static_cast<int>(d.integer.size()) > intDigits) {
            ++exponent;
            d = roundedDecimal(magnitude / std::pow(10.0, exponent), fractionPlaces);
        }
        std::string integer = d.integer;
        if (static_cast<int>(integer.size()) < integerZeros)
            integer = std::string(static_cast<std::size_t>(integerZeros) - integer.size(), '0') + integer;
        std::string fraction = d.fraction;
        // Drops the zeros that only # places asked for. 1.5 in 0.0## is first 1.500, then 1.5;
        // when no decimals remain, the point goes as well.
        while (static_cast<int>(fraction.size()) > fractionZeros && !fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        number = integer + (fraction.empty() ? "" : "." + fraction);
        std::string exp = std::to_string(std::abs(exponent));
        if (static_cast<int>(exp.size()) < expDigits)
            exp = std::string(static_cast<std::size_t>(expDigits) - exp.size(), '0') + exp;
        number += expChar;
        if (exponent < 0)
            number += '-';
        else if (expAlwaysSign)
            number += '+';
        number += exp;
    } else {
        Decimal d = roundedDecimal(value, fractionPlaces);
        std::string integer = d.integer;
        if (static_cast<int>(integer.size()) < integerZeros)
            integer = std::string(static_cast<std::size_t>(integerZeros) - integer.size(), '0') + integer;
        if (thousands)
            integer = groupThousands(integer);
        std::string fraction = d.fraction;
        while (static_cast<int>(fraction.size()) > fractionZeros && !fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        number = integer + (fraction.empty() ? "" : "." + fraction);
    }
    // The sign depends on the digits shown, not on the value, so -0.001 in 0.00 gives 0.00 without
    // a minus. The search stops at E because exponent digits do not make the number nonzero.
    bool isZero = true;
    for (char c : number) {
        if (c >= '1' && c <= '9') {
            isZero = false;
            break;
        }
        if (c == 'E' || c == 'e')
            break;
    }
    std::string sign = withSign && value < 0 && !isZero ? "-" : "";
    return prefix + sign + number + suffix;
}

} // namespace

// The section is chosen from the value before rounding, so -0.001 in 0.00;(0.00) gives (0.00). A
// missing or empty second or third section falls back to the first, which then writes its own
// minus.
std::string formatFloat(std::u32string_view picture, double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (picture.empty())
        return formatReal(value);
    std::vector<std::u32string> sections = splitSections(picture);
    if (value == 0.0 && sections.size() >= 3 && !sections[2].empty())
        return formatSection(sections[2], value, false);
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
        return formatSection(sections[1], value, false);
    return formatSection(sections[0], value, true);
}

namespace {

[[noreturn]] void formatError(std::u32string_view format)
{
    throw ScriptError("Format '" + encodeUtf8(format) + "' invalid or incompatible with argument");
}

// Unlike a picture with #, this always shows an integer digit and all `decimals` places. A
// negative value that rounds to zero loses its minus.
std::string fixed(double value, int decimals)
{
    Decimal d = roundedDecimal(value, decimals);
    std::string integer = d.integer.empty() ? "0" : d.integer;
    bool zero = integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero ? "-" : "") + integer;
    if (decimals > 0)
        out += "." + d.fraction;
    return out;
}

std::string scientificText(double value, int precision)
{
    // Delphi %e: d.ddd...E+ddd with `precision` significant digits (default 15), at least 3 exponent digits.
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;
    char buffer[64];
    // One digit stands before the point, so precision - 1 follow it. printf may write only two
    // exponent digits, so the exponent is read back and written again with three: 1234 at
    // precision 3 goes from 1.23E+03 to 1.23E+003.
    std::snprintf(buffer, sizeof buffer, "%.*E", precision - 1, value);
    std::string text(buffer);
    std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    int exponent = std::atoi(text.c_str() + e + 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + exp;
}

} // namespace

// `next` is the argument the following specifier or '*' will take. Malformed specifiers and
// missing arguments end in formatError; surplus arguments are ignored.
std::string formatText(std::u32string_view format, std::span<const Value> args)
{
    constexpr int kMaxPrecision = 10000;
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char32_t c = format[i];
        if (c != U'%') {
            out += encodeUtf8(std::u32string(1, c));
            continue;
        }
        ++i;
        if (i >= format.size())
            formatError(format);
        if (format[i] == U'%') {
            out += '%';
            continue;
        }
        // A width is at most the string length limit (the padding it asks for is checked against the
        // memory budget before it is made); a precision at most kMaxPrecision. The same bounds hold
        // for a number written in the format and one given by '*' ('%*d' with 2000000000).
        auto number = [&](int& valueOut, int bound) {
            // A '*' uses up an argument before the value itself does, so '%*.*f' takes width,
            // precision and number in that order.
            if (i < format.size() && format[i] == U'*') {
                if (next >= args.size())
                    formatError(format);
                valueOut = static_cast<int>(args[next++].toInt32());
                // Only the upper bound is tested. A negative width later means no padding, and a
                // negative precision acts like one that was not given for the types with a
                // default.
                if (valueOut > bound)
                    formatError(format);
                ++i;
                return true;
            }
            bool any = false;
            // Set to zero even when no digit follows, so '%.f' means no decimals, while a
            // precision of -1 means there was no point at all.
            valueOut = 0;
            while (i < format.size() && format[i] >= U'0' && format[i] <= U'9') {
                valueOut = valueOut * 10 + static_cast<int>(format[i] - U'0');
                if (valueOut > bound)
                    formatError(format);
                ++i;
                any = true;
            }
            return any;
        };
        constexpr int kMaxWidth = static_cast<int>(kMaxStringLength);
        int first = 0;
        bool hasFirst = number(first, kMaxWidth);
        // The first number is an index only if ':' follows, otherwise it is the width. An index
        // moves the running position for good: after '%0:d' the next plain specifier takes
        // argument 1.
        if (hasFirst && i < format.size() && format[i] == U':') {
            next = static_cast<std::size_t>(first);
            ++i;
            hasFirst = false;
        }
        bool left = false;
        if (!hasFirst && i < format.size() && format[i] == U'-') {
            left = true;
            ++i;
        }
        int width = 0;
        if (hasFirst)
            width = first;
        else
            number(width, kMaxWidth);
        int precision = -1;
        if (i < format.size() && format[i] == U'.') {
            ++i;
            number(precision, kMaxPrecision);
        }
        if (i >= format.size())
            formatError(format);
        char32_t type = foldCase(format[i]);
        if (next >= args.size())
            formatError(format);
        const Value& arg = args[next++];
        std::string text;
        switch (type) {
        case U'd':
        case U'u': {
            std::int64_t v = arg.toInt64();
            if (type == U'u' && v < 0)
                v = static_cast<std::int64_t>(static_cast<std::uint32_t>(v));
            // The minus is cut from the text instead of negating v, since the lowest 64-bit
            // integer has no positive counterpart. Zeros then go between sign and digits: -5 with
            // precision 3 gives -005.
            std::string digits = v < 0 ? std::to_string(v).substr(1) : std::to_string(v);
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits = std::string(static_cast<std::size_t>(precision) - digits.size(), '0') + digits;
            text = (v < 0 ? "-" : "") + digits;
            break;
        }
        case U'x': {
            char b[32];
            std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(arg.toInt64()));
            text = b;
            if (precision > 0 && static_cast<int>(text.size()) < precision)
                text = std::string(static_cast<std::size_t>(precision) - text.size(), '0') + text;
            break;
        }
        case U'f': text = fixed(arg.toReal(), precision < 0 ? 2 : std::min(precision, 18)); break;
        case U'n':
        case U'm': {
            double v = arg.toReal();
            std::string f = fixed(v, precision < 0 ? 2 : std::min(precision, 18));
            // The sign is set aside while the digits are grouped, then put back: -1234.5 gives
            // -1,234.50.
            bool negative = !f.empty() && f[0] == '-';
            if (negative)
                f.erase(0, 1);
            std::size_t point = f.find('.');
            std::string integer = f.substr(0, point);
            text = (negative ? "-" : "") + groupThousands(integer) + (point == std::string::npos ? "" : f.substr(point));
            break;
        }
        case U'e': text = scientificText(arg.toReal(), precision < 0 ? 15 : precision); break;
        case U'g': {
            double v = arg.toReal();
            if (precision <= 0 || precision >= 15) {
                text = formatReal(v);
            } else {
                char b[64];
                // Rounds to the wanted significant digits by printing and reading back, so
                // formatReal still decides the layout: 1234.56 at precision 3 reaches it as 1230.
                std::snprintf(b, sizeof b, "%.*g", precision, v);
                text = formatReal(std::strtod(b, nullptr));
            }
            break;
        }
        case U's': {
            // Precision counts characters, so the text is cut as code points; cutting the UTF-8
            // bytes could split a character.
            std::u32string s = decodeUtf8(arg.displayText());
            if (precision >= 0 && static_cast<std::size_t>(precision) < s.size())
                s.resize(static_cast<std::size_t>(precision));
            text = encodeUtf8(s);
            break;
        }
        case U'p': {
            char b[32];
            std::snprintf(b, sizeof b, "%08llX", static_cast<unsigned long long>(arg.toInt64()) & 0xFFFFFFFFULL);
            text = b;
            break;
        }
        default: formatError(format);
        }
        // Width is also measured in characters, because letters outside ASCII take more than one
        // byte.
        std::size_t length = decodeUtf8(text).size();
        if (width > 0 && length < static_cast<std::size_t>(width)) {
            // The result is at most as many characters as `out` has bytes.
            requireStringRoom(out.size() + static_cast<std::size_t>(width));
            std::string pad(static_cast<std::size_t>(width) - length, ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
        if (out.size() > kMaxStringLength)
            throw ScriptError("Out of memory: string too long");
    }
    return out;
}

} // namespace kestrelon::engine::stdlib
