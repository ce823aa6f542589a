// The analysis commands on the shared EUR/USD hourly history with the sample moving-average
// system: walk-forward (--jobs N identical to --jobs 1), Monte Carlo (seeded, and its refusal of
// too few deals), the path report on a five-candle fixture, and the distributed optimisation -
// shards merged in-process, through GNU parallel and through the sample Slurm batch script -
// compared byte for byte with the journal of one process.

#include "CliTestSupport.h"
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kestrelon::cli {
namespace {

using testsupport::cli;
using testsupport::CliRun;

namespace fs = std::filesystem;

// The directories are macros set by the build, so the tests do not depend on the working
// directory.
const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_60.txt";
const std::string kSystem = std::string(KESTRELON_SOURCE_DIR) + "/samples/MABracket.pas";
const std::string kSlurmScript = std::string(KESTRELON_SOURCE_DIR) + "/tools/slurm/optimize-array.sbatch";

class Folder : public testsupport::TempFolder {
public:
    Folder() : TempFolder("analysis-cli") { }
};

std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends as they are, which the byte-for-byte comparisons need. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell command's exit status.
int shell(const std::string& command)
{
    // std::system returns a wait status, not the exit code. A command that did not exit normally
    // gives -1, which no check for 0 accepts.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and special characters from the shell; the text itself must contain no
// single quote.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

TEST(WalkForwardCommand, ParallelReportIsTheSequentialOne)
{
    const std::vector<std::string> args { "walk-forward",  kHistory, "--ts",        kSystem, "--deposit",       "10000",
                                          "--last-candle", "4000",   "--in-sample", "1000",  "--out-of-sample", "500" };
    // Each call extends its own copy of the arguments, so the runs differ only in the job count
    // and the output format.
    auto with = [&](const char* jobs, bool json) {
        std::vector<std::string> line = args;
        line.insert(line.end(), { "--jobs", jobs });
        if (json)
            line.push_back("--json");
        return cli(line);
    };
    const CliRun one = with("1", false);
    ASSERT_EQ(one.status, 0) << one.err;
    const CliRun four = with("4", false);
    ASSERT_EQ(four.status, 0) << four.err;
    // The whole text is compared, so neither the order in which parallel jobs finish nor the job
    // count itself may show in the report.
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(with("4", true).out, with("1", true).out);
    // 4000 candles: windows (1-1000, 1001-1500) ... (2501-3500, 3501-4000)
    EXPECT_EQ(one.out.rfind("Walk-forward: candles 1..4000, in-sample 1000, out-of-sample 500, step 500, rolling; 6 "
                            "windows of 25 combinations\n",
                            0),
              0U)
        << one.out.substr(0, 200);
    // Each window starts 500 candles after the one before: the sixth starts at 1 + 5 * 500 = 2501
    // and its 1000 in-sample candles end at 3500.
    EXPECT_NE(one.out.find("Window 6: in-sample 2501..3500"), std::string::npos);
    EXPECT_NE(one.out.find("\nWalk-forward efficiency: "), std::string::npos);
}

TEST(WalkForwardCommand, AnchoredWindowsGrowAndUsageIsChecked)
{
    const CliRun anchored = cli({ "walk-forward", kHistory, "--ts", kSystem, "--last-candle", "3000", "--in-sample",
                                  "1500", "--out-of-sample", "500", "--anchored", "--jobs", "2" });
    ASSERT_EQ(anchored.status, 0) << anchored.err;
    // Anchored windows keep candle 1 as their start and only the end moves: 1500 + 2 * 500 = 2500
    // for the third, whose out-of-sample part then ends at 3000, the last candle.
    EXPECT_NE(anchored.out.find("Window 3: in-sample 1..2500 "), std::string::npos) << anchored.out.substr(0, 600);
    // Leaving out --out-of-sample is a usage error with status 2. The next case has valid options
    // but too little data, 150 candles wanted and 100 there, and ends with status 1.
    EXPECT_EQ(cli({ "walk-forward", kHistory, "--ts", kSystem, "--in-sample", "100" }).status, 2);
    const CliRun tooLong = cli({ "walk-forward", kHistory, "--ts", kSystem, "--last-candle", "100", "--in-sample",
                                 "100", "--out-of-sample", "50" });
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.err, "the candles 1..100 (100) hold no window of 100 + 50 candles\n");
}

TEST(MonteCarloCommand, SeedFixesTheReport)
{
    const std::vector<std::string> args { "monte-carlo", kHistory, "--ts", kSystem,    "--deposit",
                                          "10000",       "--runs", "2000", "--method", "bootstrap" };
    // Only the seed varies between the calls; history, system, run count and method stay the same.
    auto with = [&](const char* seed) {
        std::vector<std::string> line = args;
        line.insert(line.end(), { "--seed", seed });
        return cli(line);
    };
    const CliRun first = with("11");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(with("11").out, first.out);
    // A different seed has to change the report. Otherwise the equality above would also hold for
    // a command that ignores its seed.
    EXPECT_NE(with("12").out, first.out);
    // rfind with position 0 can match only at the start of the text, so this checks the first line
    // of the report.
    EXPECT_EQ(first.out.rfind("Monte Carlo of deals: 340 deals, 2000 runs, bootstrap, seed 11\n", 0), 0U) << first.out;
    EXPECT_NE(first.out.find("\nFinalAccount  "), std::string::npos);
    EXPECT_NE(first.out.find("\nAccount below the margin-call level: "), std::string::npos);
}

TEST(MonteCarloCommand, TooFewDealsSaySoInsteadOfADistribution)
{
    // The first 400 candles give this system fewer than 30 deals.
    const CliRun run = cli({ "monte-carlo", kHistory, "--ts", kSystem, "--last-candle", "400" });
    EXPECT_EQ(run.status, 1);
    // The refusal goes to the error stream alone, so a script reading the output gets no half-made
    // report.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("a distribution needs at least 30 (TradeCount counts full closes only)"), std::string::npos)
        << run.err;
    EXPECT_EQ(cli({ "monte-carlo", kHistory, "--ts", kSystem, "--method", "jackknife" }).status, 2);
}

// The five-candle fixture of the core test: on candle 3 the path decides take profit or stop loss.
TEST(RunCommand, PathReportListsTheDecisiveCandle)
{
    Folder folder;
    // Candle 3 spans 1.0990 to 1.1110 and so reaches the entry at 1.1050 and both exits, 1.1100
    // and 1.1000. The candles alone cannot say which exit came first; the assumed path inside the
    // candle does. The temporary stream closes at the end of the statement, so the file is
    // complete before the command reads it.
    std::ofstream(folder.file("EURUSD.txt"))
        << "<TICKER>,<PER>,<DTYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOLUME>\n"
           "EURUSD,60,20210104,000000,1.1000,1.1010,1.0990,1.1000,100\n"
           "EURUSD,60,20210104,010000,1.1000,1.1025,1.0995,1.1020,100\n"
           "EURUSD,60,20210104,020000,1.1020,1.1110,1.0990,1.1080,100\n"
           "EURUSD,60,20210104,030000,1.1080,1.1090,1.1070,1.1080,100\n"
           "EURUSD,60,20210104,040000,1.1080,1.1090,1.1070,1.1085,100\n";
    // The orders are placed on candle 2, whose high of 1.1025 is below the entry price, and fill
    // on candle 3.
    std::ofstream(folder.file("bracket.pas")) << "begin\n  if Num = 2 then\n  begin\n"
                                                 "    SetOrder(1.1050, 10000, 0, '');\n"
                                                 "    SetOrder(1.1100, -10000, 0, 'П/И/1 В/О/3 ');\n"
                                                 "    SetOrder(1.1000, -10000, 0, 'П/И/1 В/О/2 ');\n  end;\nend.\n"
                                                 "[Config]\nSyntaxType=PascalScript\nCode_Candles=1\n";
    // With no spread the results are round: 0.0050 on 10000 units is 50 pips and 50$.
    std::ofstream(folder.file("program.ini")) << "[Config]\nEUR/USD_Spread=0\n";
    const CliRun run = cli({ "run", folder.file("EURUSD.txt"), "--ts", folder.file("bracket.pas"), "--ini",
                             folder.file("program.ini"), "--path-report" });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Candles where the path decided an execution: 1\n"), std::string::npos) << run.out;
    // Order 2 is the exit at 1.1100 and order 3 the one at 1.1000. Both appear for the same candle
    // because the report covers both paths, and the USDProfit line sets their results side by
    // side, 50 and -50.
    EXPECT_NE(run.out.find("  3 04.01.2021 02:00:00: order 2 linked to 1 executes\n"), std::string::npos);
    EXPECT_NE(run.out.find("  3 04.01.2021 02:00:00: order 3 linked to 1 executes\n"), std::string::npos);
    EXPECT_NE(run.out.find("  open 3 at 1.1050, close 3 at 1.1100, 50 pips, 50$\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  open 3 at 1.1050, close 3 at 1.1000, -50 pips, -50$\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nUSDProfit                         50               -50\n"), std::string::npos);
    // --opposite-path alone runs the opposite path: the stop loss closes the deal
    const CliRun opposite = cli({ "run", folder.file("EURUSD.txt"), "--ts", folder.file("bracket.pas"), "--ini",
                                  folder.file("program.ini"), "--opposite-path" });
    ASSERT_EQ(opposite.status, 0) << opposite.err;
    EXPECT_NE(opposite.out.find("\nWinCount: 0\nLossCount: 1\n"), std::string::npos) << opposite.out;
}

// Gives each test a fresh folder and the journal of a one-process optimisation as the reference.
// Every way of splitting the search has to merge back to exactly these bytes, so the shards must
// use the same deposit, last candle and --all-runs as SetUp.
class ShardedOptimisation : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CliRun one = cli({ "optimize", kHistory, "--ts", kSystem, "--deposit", "10000", "--last-candle", "6000",
                                 "--all-runs", "--jobs", "1", "--journal", folder.file("one.tsv") });
        // A fatal failure in SetUp keeps the test body from running, so no shard is compared with
        // a missing reference.
        ASSERT_EQ(one.status, 0) << one.err;
        sequential = readFile(folder.file("one.tsv"));
        // readFile gives an empty string for a missing file, and two empty journals would compare
        // equal.
        ASSERT_FALSE(sequential.empty());
    }
    // The optimise options of every shard, after --shard and --journal.
    std::string shardOptions() const { return "--deposit 10000 --last-candle 6000 --all-runs --quiet"; }
    Folder folder;
    std::string sequential;
};

TEST_F(ShardedOptimisation, ShardsMergeToTheJournalOfOneProcess)
{
    std::vector<std::string> parts;
    // Shards are numbered from 0, so 0/4 to 3/4 together cover the search. Each also runs two
    // jobs, which must not change the merged result either.
    for (int k = 0; k < 4; ++k) {
        parts.push_back(folder.file("part-" + std::to_string(k) + ".tsv"));
        const CliRun shard
            = cli({ "optimize", kHistory, "--ts", kSystem, "--deposit", "10000", "--last-candle", "6000", "--all-runs",
                    "--jobs", "2", "--shard", std::to_string(k) + "/4", "--journal", parts.back() });
        ASSERT_EQ(shard.status, 0) << shard.err;
    }
    std::vector<std::string> merge { "merge-journals", folder.file("merged.tsv") };
    // The reverse iterators pass part 3 first and part 0 last, so the merge has to restore the
    // order itself.
    merge.insert(merge.end(), parts.rbegin(), parts.rend()); // any order of the parts
    const CliRun merged = cli(merge);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(readFile(folder.file("merged.tsv")), sequential);
    EXPECT_NE(merged.out.find("\nStatus: ЧП: "), std::string::npos);
    // without one part the merge names what is missing
    const CliRun incomplete = cli({ "merge-journals", folder.file("bad.tsv"), parts[0], parts[1], parts[2] });
    EXPECT_EQ(incomplete.status, 1);
    // Shard 3/4 is the part left out. The missing numbers start at 3 and go up by 4, which shows
    // that the combinations are dealt out in turn and not in blocks.
    EXPECT_NE(incomplete.err.find("combinations are in no part: 3, 7, 11"), std::string::npos) << incomplete.err;
    // a part of another search (another deposit) is refused
    const CliRun other = cli({ "optimize", kHistory, "--ts", kSystem, "--deposit", "5000", "--last-candle", "6000",
                               "--all-runs", "--shard", "3/4", "--journal", folder.file("other.tsv") });
    ASSERT_EQ(other.status, 0) << other.err;
    const CliRun foreign
        = cli({ "merge-journals", folder.file("bad.tsv"), parts[0], parts[1], parts[2], folder.file("other.tsv") });
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("comes from another search"), std::string::npos) << foreign.err;
    EXPECT_EQ(cli({ "optimize", kHistory, "--ts", kSystem, "--shard", "1/4" }).status, 2); // no --journal
    // the merged journal never overwrites a part
    const CliRun ontoAPart = cli({ "merge-journals", parts[1], parts[0], parts[1], parts[2], parts[3] });
    // Naming a part as the target counts as wrong usage, status 2, while the two refused merges
    // above end with 1. The message must say so, as other usage errors share that status.
    EXPECT_EQ(ontoAPart.status, 2);
    EXPECT_NE(ontoAPart.err.find("is one of the parts"), std::string::npos) << ontoAPart.err;
}

// Locally with four job slots, and through parallel's login list with the local machine (":") as
// the one host of two slots, as the README's --sshlogin recipe hands shards to hosts.
TEST_F(ShardedOptimisation, FourShardsThroughGnuParallel)
{
    // The shell's own lookup decides, and GTEST_SKIP leaves the test, so a machine without the
    // tool reports a skip and not a failure.
    if (shell("command -v parallel > /dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    for (const std::string slots : { "-j 4", "--sshlogin 2/:" }) {
        // Each round gets its own file prefix, so the second merge cannot pick up parts of the
        // first.
        const std::string name = slots == "-j 4" ? "local" : "login";
        // parallel replaces {} with the shard number here and in --shard: input 2 runs shard 2/4
        // and writes local-2.tsv.
        const std::string parts = folder.file(name + "-{}.tsv");
        // --halt now,fail=1 stops everything at the first failed shard and makes parallel itself
        // return a failure, which the assertion below sees. slots stays unquoted because
        // "--sshlogin 2/:" has to reach parallel as two words.
        const std::string command = "parallel --will-cite --halt now,fail=1 " + slots + " " + quoted(KESTRELON_CLI_PATH)
                                    + " optimize " + quoted(kHistory) + " --ts " + quoted(kSystem)
                                    + " --jobs 1 --shard {}/4 --journal " + quoted(parts) + " " + shardOptions()
                                    + " ::: 0 1 2 3 > /dev/null";
        ASSERT_EQ(shell(command), 0) << command;
        // The name does not end in .tsv, so the pattern of the merge below cannot match it.
        const std::string merged = folder.file(name + ".merged");
        // The pattern stands outside the quotes, or the shell would not expand it.
        const std::string merge = quoted(KESTRELON_CLI_PATH) + " merge-journals " + quoted(merged) + " "
                                  + quoted(folder.path().string()) + "/" + name + "-*.tsv > /dev/null";
        ASSERT_EQ(shell(merge), 0) << merge;
        EXPECT_EQ(readFile(merged), sequential) << slots;
    }
}

TEST_F(ShardedOptimisation, SlurmArrayScriptCommandLines)
{
    // Each array task as Slurm starts it: the task's id, the array's size and cores in the
    // environment, the script's arguments as in the README; then the merge line of the script.
    const std::string partsDir = folder.file("parts");
    // The tasks run one after another, which is enough here: each gets its shard from its own
    // environment and shares only the parts folder with the others.
    for (int task = 0; task < 4; ++task) {
        // Assignments in front of bash hold for that one command, so no Slurm variable leaks into
        // the next task or into the final check outside an array.
        const std::string command
            = "SLURM_ARRAY_TASK_ID=" + std::to_string(task)
              + " SLURM_ARRAY_TASK_COUNT=4 SLURM_ARRAY_TASK_MIN=0 SLURM_CPUS_PER_TASK=2 KESTRELON_CLI="
              + quoted(KESTRELON_CLI_PATH) + " bash " + quoted(kSlurmScript) + " " + quoted(kHistory) + " "
              + quoted(kSystem) + " " + quoted(partsDir) + " " + shardOptions() + " > /dev/null";
        ASSERT_EQ(shell(command), 0) << command;
    }
    // The target lies in the same folder as the parts, but journal.tsv does not match part-*.tsv
    // and so is not taken for one.
    const std::string merge = quoted(KESTRELON_CLI_PATH) + " merge-journals " + quoted(partsDir + "/journal.tsv") + " "
                              + quoted(partsDir) + "/part-*.tsv > /dev/null";
    ASSERT_EQ(shell(merge), 0) << merge;
    EXPECT_EQ(readFile(partsDir + "/journal.tsv"), sequential);
    // outside a job array the script refuses to run
    EXPECT_NE(shell("bash " + quoted(kSlurmScript) + " a b c 2> /dev/null"), 0);
}

} // namespace
} // namespace kestrelon::cli
