/*
 * Checks containsText and sameText against the standard library: one parameterised test walks a
 * table of text pairs and takes each expected answer from std::string_view at run time, not from
 * the table. A new edge case therefore needs only a row. Its name must be unique and made of
 * letters, digits and underscores, because it becomes the gtest name of the case.
 */
#include "core/trading/TextCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrelon::core {
namespace {

struct TextCase {
    const char* name;
    const char* text;
    const char* part;
};

// Each row is checked against std::string_view::find for containsText and against == for sameText.
constexpr TextCase kTextCases[] = {
    { "state_word_in_line", "3 Активный 01.01.2018 17:55:00 -10000 EUR/USD 1.19839  S/L", "Активный" },
    { "other_state_not_in_line", "3 Активный 01.01.2018 17:55:00 -10000 EUR/USD 1.19839  S/L", "Отменен" },
    { "same_second_byte_other_letter", "Ожидание", "Отменен" },
    { "marker_at_end", "1 Активный 01.01.2018 17:55:00 10000 EUR/USD 1.2 T/P", "T/P" },
    { "at_start", "П/И/12 rest", "П/И/" },
    { "part_longer_than_text", "П/", "П/И/" },
    { "cut_before_end", "abc П/И", "П/И/" },
    { "second_byte_first_in_text", "/S/L", "S/L" },
    { "repeated_second_byte", "SSS/S/L", "S/L" },
    { "one_byte_part", "EUR/USD", "/" },
    { "one_byte_part_missing", "EURUSD", "/" },
    { "empty_part", "text", "" },
    { "empty_text", "", "S/L" },
    { "equal_texts", "EUR/USD", "EUR/USD" },
    { "equal_long_texts", "1000000000000000000", "1000000000000000000" },
    { "long_texts_differ_in_middle", "10000000x0000000000", "1000000000000000000" },
    { "long_texts_differ_in_last_byte", "123456789012", "123456789013" },
    { "short_texts_differ_in_middle", "12a45", "12345" },
    { "three_bytes", "abc", "abd" },
};

class TextCompareTest : public ::testing::TestWithParam<TextCase> { };

TEST_P(TextCompareTest, AgreesWithTheLibrary)
{
    const std::string_view text = GetParam().text;
    const std::string_view part = GetParam().part;
    // With an empty part, find returns 0 rather than npos, so containsText has to answer true
    // there, also without a byte to compare.
    EXPECT_EQ(containsText(text, part), text.find(part) != std::string_view::npos);
    EXPECT_EQ(sameText(text, part), text == part);
    // The temporary std::string holds the same bytes at another address, so an answer taken from
    // comparing pointers instead of contents would fail here.
    EXPECT_TRUE(sameText(text, std::string(text)));
}

INSTANTIATE_TEST_SUITE_P(Texts, TextCompareTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kestrelon::core
