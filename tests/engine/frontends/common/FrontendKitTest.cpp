// The pieces the front ends share: the cursor's two ways of counting lines, the limits of the
// hexadecimal and character-code scanners, and the token stream's sticky end.

#include "engine/frontends/common/LiteralScanners.h"
#include "engine/frontends/common/SourceCursor.h"
#include "engine/frontends/common/TokenStream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrelon::engine::common {
namespace {

struct CursorCase {
    LineBreaks breaks;
    std::vector<std::pair<int, int>> letters; // line:column of a, b, c, d
};

class SourceCursorTest : public testing::TestWithParam<CursorCase> { };

TEST_P(SourceCursorTest, CountsLinesAsTheSyntaxDoes)
{
    SourceCursor cursor(U"a\r\nb\rc\nd", GetParam().breaks);
    std::vector<std::pair<int, int>> letters;
    while (!cursor.atEnd()) {
        if (cursor.peek() >= U'a' && cursor.peek() <= U'd')
            letters.emplace_back(cursor.pos().line, cursor.pos().column);
        cursor.advance();
    }
    EXPECT_EQ(letters, GetParam().letters);
}

INSTANTIATE_TEST_SUITE_P(Breaks, SourceCursorTest,
                         testing::Values(
                             // '\r' is an ordinary character one column wide
                             CursorCase { LineBreaks::LineFeed, { { 1, 1 }, { 2, 1 }, { 2, 3 }, { 3, 1 } } },
                             // "\r\n", a lone '\r' and a lone '\n' each end a line
                             CursorCase { LineBreaks::CrLf, { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } }));

TEST(LiteralScannersTest, HexDigitsKeepSixtyFourBitsAndNameTheirFaults)
{
    const auto scan = [](std::u32string_view text) {
        SourceCursor cursor(text);
        return scanHexDigits(cursor);
    };
    EXPECT_EQ(scan(U"ff;").integer, 255);
    EXPECT_EQ(scan(U"FFFFFFFFFFFFFFFF").integer, -1); // all 64 bits, as Delphi's Int64 holds them
    EXPECT_STREQ(scan(U"10000000000000000").error, "Integer constant too large");
    EXPECT_STREQ(scan(U"g").error, "Invalid hexadecimal constant");
}

TEST(LiteralScannersTest, CharacterCodesStopAtTheLastCodePoint)
{
    const auto scan = [](std::u32string_view text) -> std::pair<bool, std::u32string> {
        SourceCursor cursor(text);
        std::u32string value;
        const bool ok = scanCharacterCode(cursor, value);
        return { ok, value };
    };
    EXPECT_EQ(scan(U"#65"), std::make_pair(true, std::u32string(U"A")));
    EXPECT_EQ(scan(U"#$41"), std::make_pair(true, std::u32string(U"A")));
    EXPECT_TRUE(scan(U"#1114111").first);
    EXPECT_FALSE(scan(U"#1114112").first);
    EXPECT_FALSE(scan(U"#99999999999999999999999").first); // no overflow back into range
    EXPECT_FALSE(scan(U"#").first);
    EXPECT_FALSE(scan(U"#$").first);
}

enum class Kind : std::uint8_t { End, Error, Identifier };

// Hands out a fixed sequence and counts how often it was asked.
struct ScriptedLexer {
    std::vector<Kind> kinds;
    std::size_t asked = 0;
    Token<Kind> next()
    {
        Token<Kind> token;
        token.kind = asked < kinds.size() ? kinds[asked] : Kind::End;
        token.pos = { 1, static_cast<int>(asked) + 1 };
        ++asked;
        return token;
    }
};

struct Stream : TokenStream<ScriptedLexer, Kind> {
    Stream(StickyEnd sticky)
        : TokenStream(ScriptedLexer { { Kind::Identifier, Kind::Error, Kind::Identifier }, 0 }, sticky)
    {
    }
    using TokenStream::current;
    using TokenStream::lookahead;
    using TokenStream::take;
};

TEST(TokenStreamTest, AStickyStreamStaysOnALexicalError)
{
    Stream stream(StickyEnd::Yes);
    EXPECT_EQ(stream.take().kind, Kind::Identifier);
    EXPECT_EQ(stream.take().kind, Kind::Error);
    EXPECT_EQ(stream.current().kind, Kind::Error);
    EXPECT_EQ(stream.lookahead().kind, Kind::Error);
    EXPECT_EQ(stream.current().pos.column, 2);
}

TEST(TokenStreamTest, AStreamThatIsNotStickyGoesOnAfterTheError)
{
    Stream stream(StickyEnd::No);
    EXPECT_EQ(stream.lookahead().kind, Kind::Error);
    stream.take();
    EXPECT_EQ(stream.take().kind, Kind::Error);
    EXPECT_EQ(stream.current().kind, Kind::Identifier);
    EXPECT_EQ(stream.current().pos.column, 3);
}

} // namespace
} // namespace kestrelon::engine::common
