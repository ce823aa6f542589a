/*
 * Reads names, numbers, character codes, quoted strings and comments by moving a shared
 * SourceCursor forward, never back. A failed scan leaves the cursor where it stopped and reports
 * through its return value, so the calling lexer decides what token to make of it. The skipping
 * functions build on each other: skipBlanksAndComments hands line comments to skipToLineFeed and
 * marked ones to skipBlockComment.
 */
#include "engine/frontends/common/LiteralScanners.h"

#include "engine/vm/Conversions.h"
#include "engine/vm/Cp1251.h"
#include "engine/vm/Value.h"

#include <charconv>
#include <cstdint>

namespace kestrelon::engine::common {

std::string invalidCharacterMessage(char32_t c)
{
    return "Invalid character '" + encodeUtf8(std::u32string(1, c)) + "'";
}

// The first character is not held to isIdentStart, so the caller checks that; with no name
// character under the cursor the result is empty.
std::u32string scanName(SourceCursor& cursor)
{
    std::u32string name;
    while (!cursor.atEnd() && isIdentChar(cursor.peek())) {
        name.push_back(cursor.peek());
        cursor.advance();
    }
    return name;
}

NumberLiteral scanDecimal(SourceCursor& cursor)
{
    return scanDecimalLiteral([&cursor](std::size_t ahead) { return cursor.peek(ahead); },
                              [&cursor] { cursor.advance(); });
}

NumberLiteral scanHexDigits(SourceCursor& cursor)
{
    std::string digits;
    while (isHexDigit(cursor.peek())) {
        digits.push_back(static_cast<char>(cursor.peek()));
        cursor.advance();
    }
    NumberLiteral literal;
    std::uint64_t value = 0;
    // Parsed as unsigned so that all 64 bits are usable: FFFFFFFFFFFFFFFF passes here and becomes
    // -1 in the signed cast below.
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
        literal.kind = NumberLiteral::Kind::Error;
        literal.error = digits.empty() ? "Invalid hexadecimal constant" : "Integer constant too large";
        return literal;
    }
    literal.integer = static_cast<std::int64_t>(value);
    return literal;
}

bool scanCharacterCode(SourceCursor& cursor, std::u32string& value)
{
    cursor.advance();
    std::int64_t code = 0;
    // Tells "#0", a valid code of zero, from a '#' with no digits.
    bool any = false;
    const bool hex = cursor.take(U'$');
    while (hex ? isHexDigit(cursor.peek()) : isDigit(cursor.peek())) {
        code = code * (hex ? 16 : 10) + hexValue(cursor.peek());
        // Pinning the code just past the limit keeps the multiplication from overflowing however
        // many digits follow, while the loop still consumes them all.
        if (code > 0x10FFFF)
            code = 0x110000;
        any = true;
        cursor.advance();
    }
    if (!any || code > 0x10FFFF)
        return false;
    value.push_back(charFromCode(code));
    return true;
}

bool scanDoubledQuoteString(SourceCursor& cursor, char32_t quote, std::u32string& value)
{
    cursor.advance();
    for (;;) {
        if (cursor.atEnd() || cursor.peek() == U'\n' || cursor.peek() == U'\r')
            return false;
        // For 'It''s' the first inner quote is skipped and the second falls through to be appended
        // once. At the end of the text peek() gives U'\0', so a closing quote there still ends the
        // string.
        if (cursor.peek() == quote) {
            cursor.advance();
            if (cursor.peek() != quote)
                return true;
        }
        value.push_back(cursor.peek());
        cursor.advance();
    }
}

bool skipBlockComment(SourceCursor& cursor, std::u32string_view open, std::u32string_view close, bool* spansLines)
{
    cursor.advance(open.size());
    while (!cursor.atEnd() && !cursor.lookingAt(close)) {
        // Only ever set to true, so the caller initialises it to false.
        if (spansLines && (cursor.peek() == U'\n' || cursor.peek() == U'\r'))
            *spansLines = true;
        cursor.advance();
    }
    if (cursor.atEnd())
        return false;
    cursor.advance(close.size());
    return true;
}

bool skipBlanksAndComments(SourceCursor& cursor, bool (*isBlank)(char32_t), std::initializer_list<BlockComment> blocks,
                           ast::SourcePos& start)
{
    for (;;) {
        if (cursor.atEnd())
            return true;
        // `isBlank` also decides about line breaks: if it rejects '\n', the scan stops there and
        // leaves it for the lexer.
        if (isBlank(cursor.peek())) {
            cursor.advance();
            continue;
        }
        if (cursor.lookingAt(U"//")) {
            skipToLineFeed(cursor);
            continue;
        }
        const BlockComment* block = nullptr;
        // The first match wins, so a marker that begins with another one must be listed before it.
        for (const BlockComment& candidate : blocks) {
            if (cursor.lookingAt(candidate.open)) {
                block = &candidate;
                break;
            }
        }
        if (!block)
            return true;
        start = cursor.pos();
        if (!skipBlockComment(cursor, block->open, block->close))
            return false;
    }
}

void skipToLineFeed(SourceCursor& cursor)
{
    while (!cursor.atEnd() && cursor.peek() != U'\n')
        cursor.advance();
}

} // namespace kestrelon::engine::common
