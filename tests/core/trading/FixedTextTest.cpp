#include "core/trading/FixedText.h"

#include "core/common/NumberFormat.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrelon::core {
namespace {

struct Pattern {
    const char* text;
    int minDecimals;
    int maxDecimals;
};
constexpr Pattern kPatterns[] = { { "0.##", 0, 2 }, { "0.0000##", 4, 6 }, { "0.00##", 2, 4 }, { "0", 0, 0 } };

void expectSame(double value)
{
    for (const Pattern& p : kPatterns)
        ASSERT_EQ(fixedText(value, p.minDecimals, p.maxDecimals, p.text), formatFloat(p.text, value))
            << p.text << " " << value;
}

// The direct path must give formatFloat's text for every value, near halves and far from them.
TEST(FixedText, EqualsFormatFloat)
{
    for (double value : { 0.0, -0.0, 2.675, -2.675, 1.2345675, 0.005, -0.004, 1.5, 129.4, 12.94, 2.5624,
                          179.89999999999506, -50.5, 1e11, 123456789012.345, 1e300, -1e-300 })
        expectSame(value);
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 11);
    for (int i = 0; i < 40000; ++i)
        expectSame(mantissa(random) * std::pow(10.0, exponent(random)));
    // rates as a history writes them: whole numbers of 1e-5 and their sums
    for (int units = 100000; units < 300000; units += 29)
        expectSame(units / 100000.0 + 0.0004);
}

} // namespace
} // namespace kestrelon::core
