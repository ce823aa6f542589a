#include "core/common/TextEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace kestrelon::core;

namespace {

std::string iconvTo1251(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(TextEncodingTest, Windows1251TableMatchesSystemConverter)
{
    // Every byte except the unassigned 0x98 decodes and encodes back as the system converter does.
    std::string all;
    for (int b = 0x20; b < 0x100; ++b) {
        if (b != 0x98 && b != 0x7F)
            all += static_cast<char>(b);
    }
    const std::string utf8 = windows1251ToUtf8(all);
    EXPECT_EQ(iconvTo1251(utf8), all);
    EXPECT_EQ(utf8ToWindows1251(utf8), all);
}

TEST(TextEncodingTest, DetectsEncodings)
{
    EXPECT_EQ(decodeText("plain ascii").encoding, TextEncoding::Utf8);
    EXPECT_EQ(decodeText("Открытие").encoding, TextEncoding::Utf8);
    const DecodedText bom = decodeText("\xEF\xBB\xBFТС");
    EXPECT_EQ(bom.encoding, TextEncoding::Utf8WithBom);
    EXPECT_EQ(bom.text, "ТС");
    const DecodedText legacy = decodeText("\xCE\xF2\xEA\xF0\xFB\xF2\xE8\xE5");
    EXPECT_EQ(legacy.encoding, TextEncoding::Windows1251);
    EXPECT_EQ(legacy.text, "Открытие");
    EXPECT_EQ(encodeText(legacy.text, legacy.encoding), "\xCE\xF2\xEA\xF0\xFB\xF2\xE8\xE5");
}

TEST(TextEncodingTest, RejectsOverlongAndSurrogates)
{
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(utf8ToWindows1251("a\xF0\x9F\x98\x80"), "a?");
}

} // namespace
