// kestrelon-cli eval: the editor's "=" from the command line.

#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using kestrelon::cli::runCli;

namespace {

// One row per command line. Status 0 goes with the exact text expected on standard output, newline
// included; 1 marks an expression that was accepted as an argument but could not be evaluated, and
// 2 a wrong command line.
struct EvalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
};

// Rows without --syntax use Pascal notation by default. Copy counts characters, not UTF-8 bytes:
// position 3 of 'Дх25' is the "2", so the result is 25.
const EvalCase kEvalCases[] = {
    { "pascal_sum", { "eval", "1+2" }, 0, "3\n" },
    { "pascal_precedence", { "eval", "2+3*4" }, 0, "14\n" },
    { "cpp_sum", { "eval", "--syntax", "C++Script", "1+2" }, 0, "3\n" },
    { "js_sum", { "eval", "--syntax", "JScript", "1+2" }, 0, "3\n" },
    { "basic_sum", { "eval", "--syntax", "BasicScript", "1+2" }, 0, "3\n" },
    { "host_constant_level", { "eval", "_Level" }, 0, "16\n" },
    { "host_constant_state_word", { "eval", "osActive" }, 0, "Активный\n" },
    { "host_function_with_default", { "eval", "SimpleRoundTo(-2.376)" }, 0, "-2.38\n" },
    { "host_function_fibo", { "eval", "Fibo(1.5, 1.4)" }, 0, "1.4618\n" },
    { "standard_library", { "eval", "Copy('Дх25', 3, 3)" }, 0, "25\n" },
    { "chart_function_without_chart", { "eval", "Move(3)" }, 1, "" },
    { "syntax_error", { "eval", "1+" }, 1, "" },
    { "unknown_syntax", { "eval", "--syntax", "Cobol", "1" }, 2, "" },
    { "no_expression", { "eval" }, 2, "" },
};

class EvalCommandTest : public ::testing::TestWithParam<EvalCase> { };

TEST_P(EvalCommandTest, PrintsTheResultText)
{
    std::ostringstream out, err;
    // The error stream is printed on a mismatch, since it holds the reason for an unexpected
    // failure.
    EXPECT_EQ(runCli(GetParam().args, out, err), GetParam().status) << err.str();
    EXPECT_EQ(out.str(), GetParam().out);
    // Failing rows need some message, but its wording is left open here.
    if (GetParam().status != 0) {
        EXPECT_FALSE(err.str().empty());
    }
}

// The name generator turns each row's name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, EvalCommandTest, ::testing::ValuesIn(kEvalCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
