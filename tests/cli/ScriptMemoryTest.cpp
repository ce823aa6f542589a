// The program setting ScriptMemoryMB bounds what a trading system's strings and arrays may take:
// in a run, and in every worker of an optimisation.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrelon::cli {
namespace {

using testsupport::cli;
using testsupport::CliRun;

const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_60.txt";
constexpr const char* kExhausted = "Out of memory: script memory budget of 8 MB exhausted";

// Every candle doubles a text Grow times: 8 * 2^Grow characters of 4 bytes, and the copy it is
// made from. Grow 17: 4 MB and 2 MB; Grow 18: 8 MB and 4 MB.
std::string growingSystem(const testsupport::TempFolder& folder, const std::string& growLine)
{
    return folder.write("grow.pas", "var\n  s: string;\n  i: integer;\nbegin\n  s:= 'abcdefgh';\n"
                                    "  for i:= 1 to Trunc(Grow) do\n    s:= s + s;\nend.\n"
                                    "[Config]\nSyntaxType=PascalScript\nLayersCount=2\nLoadCandles=0\n"
                                    "[ForeignParams]\n"
                                        + growLine + "\n");
}

struct RunCase {
    const char* name;
    std::optional<int> megabytes; // ScriptMemoryMB in the program INI file (none: no file)
    int grow;
    bool exhausted;
};

constexpr RunCase kRunCases[] = {
    { "past_the_setting_ends_the_run", 8, 18, true },
    { "within_the_setting_runs_to_the_end", 8, 17, false },
    { "default_of_256_megabytes_holds_it", std::nullopt, 18, false },
    { "unreadable_setting_reads_as_the_default", -1, 18, false },
};

class ScriptMemoryRunTest : public ::testing::TestWithParam<RunCase> { };

TEST_P(ScriptMemoryRunTest, SettingBoundsTheScript)
{
    const RunCase& c = GetParam();
    testsupport::TempFolder folder("script-memory");
    const std::string system = growingSystem(folder, "Grow=" + std::to_string(c.grow) + ", 1, 16, 18, 1, 16");
    std::vector<std::string> args { "run", kHistory, "--ts", system, "--last-candle", "12", "--no-cache" };
    if (c.megabytes) {
        args.push_back("--ini");
        args.push_back(folder.write("kestrelon.ini", "[Config]\nScriptMemoryMB=" + std::to_string(*c.megabytes) + "\n"));
    }
    const CliRun run = cli(args);
    if (c.exhausted) {
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(kExhausted), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ScriptMemoryRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Grow 16 and 17 fit in 8 MB, 18 does not: with one job and with two, the search ends at the
// third combination with the budget's error, so every worker runs with the program's budget.
TEST(ScriptMemoryOptimizeTest, EveryWorkerHasTheProgramsBudget)
{
    testsupport::TempFolder folder("script-memory");
    const std::string system = growingSystem(folder, "Grow=16, 1, 16, 18, 1, 16");
    const std::string ini = folder.write("kestrelon.ini", "[Config]\nScriptMemoryMB=8\n");
    const CliRun sequential
        = cli({ "optimize", kHistory, "--ts", system, "--ini", ini, "--last-candle", "12", "--jobs", "1", "--no-cache" });
    const CliRun parallel
        = cli({ "optimize", kHistory, "--ts", system, "--ini", ini, "--last-candle", "12", "--jobs", "2", "--no-cache" });
    for (const CliRun* run : { &sequential, &parallel }) {
        EXPECT_NE(run->out.find("Test values: Grow=18\n"), std::string::npos) << run->out;
        EXPECT_NE((run->out + run->err).find(kExhausted), std::string::npos) << run->out << run->err;
    }
    EXPECT_EQ(parallel.out, sequential.out);
    EXPECT_EQ(parallel.status, sequential.status);
}

} // namespace
} // namespace kestrelon::cli
