/*
 * Writes JSON straight to the stream as the calls arrive, so the caller must make them in document
 * order, closing each container it opens and giving each key exactly one value. Keys, values and
 * opening brackets first go through one routine that decides whether a comma is due, from a stack
 * with one flag per open container and a mark left by the last key. Text is escaped and its UTF-8
 * repaired before output. A helper at the end writes trade statistics as keys of an object the
 * caller has opened.
 */
#include "cli/JsonWriter.h"

#include "core/trading/TradeStatistics.h"

#include <charconv>
#include <cmath>

namespace kestrelon::cli {

void JsonWriter::separate()
{
    // The key has already written any comma and cleared the flag, so its value only consumes the
    // mark: in {"a":1,"b":2} the commas come from key(), none from value().
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_out << ',';
        m_first.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    // Must precede the push, so that the comma is judged by the parent's flag and not the new
    // container's.
    separate();
    m_out << '{';
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out << '}';
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    m_out << '[';
    m_first.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out << ']';
    m_first.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    m_out << quoted(name) << ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    m_out << quoted(text);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(number)) {
        m_out << "null";
        return *this;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    // to_chars adds no terminating zero, so the length comes from its end pointer.
    m_out.write(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number)
{
    separate();
    m_out << number;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    m_out << (flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_out << "null";
    return *this;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (a scalar value: no overlong form, no
// surrogate, at most U+10FFFF), 0 when the bytes there are not one.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // C0 and C1 could only start overlong forms.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // After E0 a lower second byte would be overlong; after ED a higher one would encode a
        // surrogate.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // F0 followed by less than 90 is overlong, and F4 followed by more than 8F exceeds
        // U+10FFFF.
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is never read past
    // it.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

// Always valid UTF-8: every byte that does not belong to a well-formed sequence (a path of
// undecodable bytes, an encoded surrogate from Chr(55296)) becomes U+FFFD.
std::string JsonWriter::quoted(std::string_view text)
{
    std::string result = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = sequenceLength(text, i);
            if (length == 0) {
                result += "\xEF\xBF\xBD";
                // Skips one byte only, so the bytes after it are examined afresh: ED A0 80 gives
                // three U+FFFD.
                ++i;
            } else {
                result.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char* hex = "0123456789abcdef";
                result += "\\u00";
                result += hex[(c >> 4) & 0xF];
                result += hex[c & 0xF];
            } else {
                result += c;
            }
        }
    }
    result += '"';
    return result;
}

} // namespace kestrelon::cli

namespace kestrelon::cli {

void writeMeasures(JsonWriter& json, const core::TradeStatistics& statistics)
{
    for (const core::NamedMeasure& measure : core::namedMeasures(statistics)) {
        json.key(measure.name);
        // Through the double overload a count of 100000 would print as 1e+05.
        if (measure.whole)
            json.value(static_cast<std::int64_t>(measure.value));
        else
            json.value(measure.value);
    }
}

} // namespace kestrelon::cli
