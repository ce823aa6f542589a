// The command line refuses what it cannot honour: unknown options (naming the nearest known one),
// option values out of range, outputs that would overwrite an input; every command answers
// --help and -h with its usage on standard output.

#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kestrelon::cli {
namespace {

namespace fs = std::filesystem;

const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
const std::string kCrossover = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/ma_crossover.pas";

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Each call has its own streams, so nothing carries over from one run to the next. The braces fill
// CliRun in the order of its fields.
CliRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCli(args, out, err);
    return { status, out.str(), err.str() };
}

// A command line that must be refused. The message is only a part of the expected error text, so a
// row can leave out the wording that does not matter to it; the name becomes the test's suffix.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

const std::string kMissingIni = "/nonexistent/kestrelon.ini";

class RefusedOption : public ::testing::TestWithParam<UsageCase> { };

TEST_P(RefusedOption, IsAUsageErrorNamingIt)
{
    const CliRun run = cli(GetParam().args);
    EXPECT_EQ(run.status, 2) << run.out.substr(0, 200);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Empty output shows that the command was refused before it printed anything, not after a run.
    EXPECT_TRUE(run.out.empty());
}

// The rows copy kHistory, kCrossover and kMissingIni while the program's globals are initialised,
// which goes from top to bottom within one source file, so those strings have to stay above the
// table. Several values sit just past a limit: 0 where a number above 0 is needed, and a lot of
// nine characters where eight are allowed.
const UsageCase kRefused[] = {
    { "misspelled_last_candle",
      { "run", kHistory, "--last-candel", "50" },
      "unknown option --last-candel (did you mean --last-candle?)" },
    { "misspelled_journal",
      { "optimize", kHistory, "--ts", kCrossover, "--jornal", "j.tsv" },
      "unknown option --jornal (did you mean --journal?)" },
    { "info_unknown", { "info", kHistory, "--jsn" }, "unknown option --jsn (did you mean --json?)" },
    { "negative_deposit", { "run", kHistory, "--deposit", "-1" }, "--deposit needs a number above 0, was \"-1\"" },
    { "zero_deposit", { "run", kHistory, "--deposit", "0" }, "--deposit needs a number above 0" },
    { "overflowing_deposit", { "run", kHistory, "--deposit", "1e309" }, "--deposit needs a number above 0" },
    { "nan_deposit", { "optimize", kHistory, "--ts", kCrossover, "--deposit", "nan" }, "--deposit needs a number above 0" },
    { "negative_min_candle", { "run", kHistory, "--min-candle", "-3" }, "--min-candle needs a candle number of 1 or more" },
    { "zero_last_candle",
      { "export-xpressanal", kHistory, "--last-candle", "0" },
      "--last-candle needs a candle number of 1 or more" },
    { "garbage_lot", { "run", kHistory, "--lot", "garbage" }, "--lot needs a lot such as 10000 or Дх2, was \"garbage\"" },
    { "long_lot", { "run", kHistory, "--lot", "123456789" }, "of at most 8 characters" },
    { "garbage_period", { "run", kHistory, "--period", "garbage" }, "unknown period \"garbage\"" },
    { "missing_ini", { "run", kHistory, "--ini", kMissingIni }, "no readable INI file" },
    { "directory_ini", { "replay-report", kHistory, "report.xls", "--ini", "/tmp" }, "no readable INI file \"/tmp\"" },
    { "journal_onto_the_system", { "optimize", kHistory, "--ts", kCrossover, "--journal", kCrossover }, "is one of the inputs" },
    { "xlsx_onto_the_history", { "optimize", kHistory, "--ts", kCrossover, "--xlsx", kHistory }, "is one of the inputs" },
    { "export_onto_the_history",
      { "export-xpressanal", kHistory, "--ts", kCrossover, "-o", kHistory },
      "-o \"" + kHistory + "\" is one of the inputs" },
    { "time_limit_without_seconds", { "run", kHistory, "--time-limit", "soon" }, "--time-limit needs a number of seconds" },
    { "flag_with_a_value", { "run", kHistory, "--json=yes" }, "option --json takes no value" },
};
INSTANTIATE_TEST_SUITE_P(Cli, RefusedOption, ::testing::ValuesIn(kRefused),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StrictOptions, AnOutputReachedThroughAnotherPathIsStillAnInput)
{
    // The process number keeps test programs that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kestrelon-strict-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path system = folder / "crossover.pas";
    fs::copy_file(kCrossover, system, fs::copy_options::overwrite_existing);
    fs::create_symlink(system, folder / "link.pas");
    // Read before the command runs. Status 2 alone would not show whether the file had already
    // been opened for writing and emptied, so the text is compared again afterwards.
    const std::string before = [&] {
        std::ifstream in(system, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The journal path goes through \".\" and a symbolic link, so as text it differs from the --ts
    // path. The command has to see that both lead to the same file, or the journal would overwrite
    // the trading system.
    const CliRun run
        = cli({ "optimize", kHistory, "--ts", system.string(), "--journal", (folder / "." / "link.pas").string() });
    EXPECT_EQ(run.status, 2);
    std::ifstream in(system, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    fs::remove_all(folder);
}

TEST(StrictOptions, EveryCommandAnswersHelpOnStandardOutput)
{
    for (const char* command : { "run", "info", "eval", "optimize", "export-xpressanal", "replay-report", "interface",
                                 "merge-journals", "monte-carlo", "walk-forward" }) {
        for (const char* help : { "--help", "-h" }) {
            const CliRun run = cli({ command, help });
            EXPECT_EQ(run.status, 0) << command << " " << help << ": " << run.err;
            // Matches at position 0 only: the usage must come first and name this very command,
            // not a general help text.
            EXPECT_EQ(run.out.rfind(std::string("usage: kestrelon-cli ") + command, 0), 0U) << run.out;
            EXPECT_TRUE(run.err.empty());
        }
    }
    // also after other arguments, without running anything
    const CliRun run = cli({ "run", "/nonexistent/history.txt", "--json", "--help" });
    // The history does not exist, so status 0 shows that --help is answered before the file is
    // looked for, even as the last argument.
    EXPECT_EQ(run.status, 0);
}

// A deposit above zero but under the minimum is not refused like the 0 and -1 in the table above:
// 0.5 becomes 10 and the run goes ahead with status 0.
TEST(StrictOptions, ADepositBelowTheMinimumIsRaisedWithANotice)
{
    const std::string history = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/history/fixtures/no_final_line_break.txt";
    const CliRun run = cli({ "run", history, "--deposit", "0.5", "--lot", "Дх2" });
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole error text is compared, so the notice has to be the only thing written there. The
    // statistics then confirm that the raised amount was the one used.
    EXPECT_EQ(run.err, "notice: the deposit 0.5 is below the minimum deposit: the run starts with 10\n");
    EXPECT_NE(run.out.find("\nPayment: 10\n"), std::string::npos) << run.out;
}

} // namespace
} // namespace kestrelon::cli
