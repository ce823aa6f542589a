/*
 * Pins down how numbers become text, how text becomes numbers, and how values are rounded, mostly
 * through tables of cases. In the table-driven tests each row is run as a separate test, so one
 * wrong row does not hide the others. The parsers report unusable text as an empty optional, and
 * the tests keep that apart from a valid zero. The rounding functions differ on halves: roundUp
 * goes toward plus infinity, simpleRoundTo goes away from zero, and roundUpFigure first discards
 * tiny fractions.
 */
#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrelon::core;

namespace {

struct FormatCase {
    // Becomes the suffix of the test name, so it must be unique within the table and hold just
    // letters, digits and underscores.
    const char* name;
    const char* pattern;
    double value;
    const char* expected;
};

// In a pattern, 0 after the point is a place that is written regardless and # one that is dropped
// when it is a trailing zero: with "0.00##", 1.5 gives 1.50 and 1.23456 gives 1.2346. Rounding
// works on the decimal value and not on the stored binary one: 2.675 is held slightly below the
// half, yet must give 2.68. A result that rounds to zero loses its minus sign.
const FormatCase kFormatCases[] = {
    { "whole_rounds_half_up", "0", 2.5, "3" },
    { "whole_rounds_negative_half_away", "0", -2.5, "-3" },
    { "whole_below_half", "0", 2.49, "2" },
    { "two_optional_places_trimmed", "0.##", 1.5, "1.5" },
    { "two_optional_places_whole", "0.##", 10.0, "10" },
    { "two_optional_places_rounded", "0.##", 1.005001, "1.01" },
    { "binary_half_rounds_as_decimal", "0.##", 2.675, "2.68" },
    { "required_and_optional_places", "0.00##", 1.5, "1.50" },
    { "required_and_optional_full", "0.00##", 1.23456, "1.2346" },
    { "four_required_places", "0.0000##", 1.5675, "1.5675" },
    { "four_required_six_max", "0.0000##", 1.567891, "1.567891" },
    { "eight_places", "0.0000####", 0.000012345678, "0.00001235" },
    { "negative_zero", "0.##", -0.0, "0" },
    { "negative_rounding_to_zero_has_no_sign", "0.00", -0.001, "0.00" },
    { "small_negative", "0.##", -0.125, "-0.13" },
    { "large_value", "0", 123456789012.0, "123456789012" },
    { "beyond_fifteen_digits", "0.##", 1e15 + 0.5, "1000000000000000" }, // 15 significant digits
    { "carry_into_new_digit", "0.##", 9.999, "10" },
    { "zero", "0.0000", 0.0, "0.0000" },
    { "usd_jpy_rate", "0.00##", 145.1, "145.10" },
};

class FormatFloatTest : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FormatFloatTest, MatchesPattern)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatFloat(c.pattern, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatFloatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct GeneralCase {
    const char* name;
    double value;
    const char* expected;
};

// Output carries at most 15 significant digits, so 0.1 + 0.2, stored as 0.30000000000000004,
// prints as 0.3. The switch to an exponent for small values lies between 0.0001 and 0.00001.
const GeneralCase kGeneralCases[] = {
    { "integer", 42.0, "42" },
    { "fraction", 1.5675, "1.5675" },
    { "negative", -0.25, "-0.25" },
    { "fifteen_digits", 0.1 + 0.2, "0.3" },
    { "small_fixed", 0.0001, "0.0001" },
    { "small_exponent", 0.00001, "1E-5" },
    { "large_exponent", 1e20, "1E20" },
    { "large_plain", 123456789012345.0, "123456789012345" },
    { "zero", 0.0, "0" },
    { "negative_zero", -0.0, "0" },
};

class FloatToStrTest : public ::testing::TestWithParam<GeneralCase> { };

TEST_P(FloatToStrTest, GeneralFormat)
{
    EXPECT_EQ(floatToStr(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(General, FloatToStrTest, ::testing::ValuesIn(kGeneralCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(ParseRealTest, AcceptsDotNumbersOnly)
{
    EXPECT_DOUBLE_EQ(*parseReal("1.5675"), 1.5675);
    EXPECT_DOUBLE_EQ(*parseReal(" -2.5 "), -2.5);
    EXPECT_DOUBLE_EQ(*parseReal("+3"), 3.0);
    EXPECT_DOUBLE_EQ(*parseReal(".5"), 0.5);
    EXPECT_DOUBLE_EQ(*parseReal("5."), 5.0);
    EXPECT_DOUBLE_EQ(*parseReal("1e3"), 1000.0);
    // The number must use up the whole text apart from surrounding spaces. Words and forms that
    // strtod would take, such as inf, nan and 0x10, are refused as well.
    for (const char* bad : { "", " ", "1,5", "abc", "1.2.3", "inf", "nan", "0x10", "1e", "-", "." })
        EXPECT_FALSE(parseReal(bad).has_value()) << bad;
}

TEST(ParseRealTest, OverflowIsNoNumberAndUnderflowIsZero)
{
    // The long decimal starts 1.79769313486231580 when scaled by 1e308, just above the largest
    // double, and must be refused, while 1.7976931348623157e308 below is that largest double and
    // must be accepted.
    for (const char* huge :
         { "1e309", "-1e309", "1e99999999999999999999",
           "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797758720709633028"
           "64166928879109465555478519404026306574886715058206819089020007083836762738548458177115317644757302700698555"
           "71366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792" })
        EXPECT_FALSE(parseReal(huge).has_value()) << huge;
    // An empty optional does not equal 0.0, so this also proves that a number was returned. Minus
    // zero compares equal to zero, so the sign of the result is left open.
    for (const char* tiny : { "1e-400", "-1e-99999", "0.000000000000000000001e-400" })
        EXPECT_EQ(parseReal(tiny), 0.0) << tiny;
    EXPECT_EQ(parseReal("1.7976931348623157e308"), 1.7976931348623157e308);
    // A zero mantissa stays zero whatever the exponent, so a large exponent alone must not count
    // as overflow.
    EXPECT_EQ(parseReal("0e999"), 0.0);
}

TEST(ParseIntegerTest, WholeNumbersWithinSixtyFourBits)
{
    EXPECT_EQ(*parseInteger("100000"), 100000);
    EXPECT_EQ(*parseInteger("-42"), -42);
    // The dollar sign introduces hexadecimal digits: $FF is 15 * 16 + 15 = 255.
    EXPECT_EQ(*parseInteger("$FF"), 255);
    EXPECT_EQ(*parseInteger("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(*parseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // 9223372036854775808 is one more than the largest 64-bit value and must be refused, not
    // wrapped or clamped.
    for (const char* bad : { "", "1.5", "9223372036854775808", "12abc", "--1", "1 000" })
        EXPECT_FALSE(parseInteger(bad).has_value()) << bad;
}

struct RoundCase {
    const char* name;
    double value;
    std::int64_t expected;
};

// Negative values move toward zero, so -2.7 gives -2. NaN and 1e300 have no 64-bit counterpart,
// and a plain cast of them would be undefined behaviour, hence the fixed results 0 and the
// maximum.
const RoundCase kRoundCases[] = {
    { "positive_fraction_up", 2.1, 3 },
    { "positive_half_up", 2.5, 3 },
    { "negative_half_up", -2.5, -2 },
    { "negative_fraction_up", -2.7, -2 },
    { "whole_unchanged", 7.0, 7 },
    { "negative_whole_unchanged", -7.0, -7 },
    { "tiny_positive", 1e-12, 1 },
    { "nan_is_zero", std::nan(""), 0 },
    { "huge_saturates", 1e300, std::numeric_limits<std::int64_t>::max() },
};

class RoundUpTest : public ::testing::TestWithParam<RoundCase> { };

TEST_P(RoundUpTest, RoundsTowardPlusInfinity)
{
    EXPECT_EQ(roundUp(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Round, RoundUpTest, ::testing::ValuesIn(kRoundCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(SimpleRoundToTest, HalvesAwayFromZero)
{
    // The second argument is the power of ten to round to, and leaving it out gives hundredths,
    // the same as -2.
    EXPECT_DOUBLE_EQ(simpleRoundTo(-2.376), -2.38);
    EXPECT_DOUBLE_EQ(simpleRoundTo(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(simpleRoundTo(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(simpleRoundTo(1.23456, -4), 1.2346);
    EXPECT_DOUBLE_EQ(simpleRoundTo(1250.0, 2), 1300.0); // 12.5 hundreds -> 13 hundreds
    EXPECT_DOUBLE_EQ(simpleRoundTo(-1250.0, 2), -1300.0);
}

TEST(RoundUpFigureTest, DropsArithmeticNoiseBeforeRoundingUp)
{
    const double pips = (1.2345 - 1.2270) * 10000; // 75 pips, computed as 75.00000000000x
    // The subtraction may land on either side of 75, so the expected value is derived from the
    // computed one: plain roundUp turns even the smallest excess into 76.
    EXPECT_EQ(roundUp(pips), pips > 75 ? 76 : 75);
    EXPECT_EQ(roundUpFigure(pips), 75);
    EXPECT_EQ(roundUpFigure(75.01), 76);
    EXPECT_EQ(roundUpFigure(-2.5), -2);
    EXPECT_EQ(roundUpFigure(2.000000001), 2); // below 1e-8: noise
    EXPECT_EQ(roundUpFigure(2.00000002), 3);  // from 1e-8 on: a real fraction
}

TEST(RoundingModeTest, ProcessorModeIsNotChanged)
{
    // nearbyint follows the current mode; with the default mode halves go to even.
    roundUp(2.5);
    simpleRoundTo(2.5, 0);
    // Had either call left upward rounding switched on, this would give 3.
    EXPECT_EQ(std::nearbyint(2.5), 2.0);
}

} // namespace
