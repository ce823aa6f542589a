// Stopping kestrelon-cli from outside, through the program itself in a child process: Ctrl+C and
// SIGTERM interrupt a script stuck in an endless loop, `run` prints what ran and exits 130,
// `optimize` keeps its completed combinations, a second Ctrl+C ends at once, --time-limit stops
// batch runs the same way. The in-process cases check the time-limit option's values.

#include "CliTestSupport.h"
#include "cli/Cli.h"
#include "core/common/StopRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrelon::cli {
namespace {

namespace fs = std::filesystem;

const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
const std::string kCrossover = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/script/fixtures/ma_crossover.pas";

class Folder : public testsupport::TempFolder {
public:
    Folder() : TempFolder("stop") { }
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has installed a handler for the signal (the SigCgt mask of /proc/PID/status):
// a signal sent before that would end it at once, which under a slow sanitizer build can happen
// well after any fixed delay.
bool catchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            // The mask is hexadecimal, with bit n - 1 standing for signal n. A mask of 4002 has
            // bits 1 and 14 set: SIGINT (2) and SIGTERM (15) are caught. substr(7) drops the
            // label, and stoull skips the blank space after it.
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1U;
        }
    }
    // Also the answer when the status file cannot be opened, for instance because the process is
    // gone.
    return false;
}

// Polls up to 1000 times with 10 ms between, about 10 s. It returns in either case without saying
// which, and the caller sends its signal anyway, so a child that never installs a handler shows up
// as killed by the signal.
void waitUntilCatches(pid_t pid, int signal)
{
    for (int waited = 0; waited < 1000 && !catchesSignal(pid, signal); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct Child {
    int status = -1; // exit status, or 1000 + signal number when killed by one
    std::string out;
    std::string err;
    double seconds = 0; // from the first signal to the end
};

// Starts kestrelon-cli with args, sends the signals after the delays given (the first counted from
// the moment the child catches it, each next one from the previous one) and waits at most 20 s for
// the end.
Child runChild(const Folder& folder, const std::vector<std::string>& args,
               const std::vector<std::pair<std::chrono::milliseconds, int>>& signals)
{
    // The child writes to files rather than pipes, so it cannot block on a full pipe while the
    // parent only sleeps and polls.
    const std::string outPath = folder.file("child.out");
    const std::string errPath = folder.file("child.err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptors 1 and 2 stay open across execv, so the program that replaces this process
        // writes into the two files.
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KESTRELON_CLI_PATH));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(KESTRELON_CLI_PATH, argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers
        // copied from the test process, which would otherwise run and be flushed twice; the parent
        // sees status 127.
        _exit(127);
    }
    Child child;
    // Without signals the time counts from here, just after the fork; otherwise the loop below
    // sets it again right before the first signal.
    auto start = std::chrono::steady_clock::now();
    bool first = true;
    for (const auto& [delay, signal] : signals) {
        // Only the first signal waits for the handler. The later ones test what happens once a
        // stop is under way, so they follow after their delay alone.
        if (first)
            waitUntilCatches(pid, signal);
        std::this_thread::sleep_for(delay);
        if (first)
            start = std::chrono::steady_clock::now();
        first = false;
        kill(pid, signal);
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs. After 2000 polls of 10 ms, about
    // 20 s, the child is killed, and the blocking waitpid then collects it, so no zombie remains
    // and the status is set: 1009 for SIGKILL.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited > 2000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the child did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    child.out = readFile(outPath);
    child.err = readFile(errPath);
    return child;
}

// The same endless loop in the four script languages. The first entry has no #language line, and
// the later tests that need just one stuck script take it by its index, so it should stay first.
const char* kEndless[] = {
    "var i: integer;\nbegin\n  i:= 0;\n  while true do i:= i + 1;\nend.\n",
    "#language C++Script\nint i;\n{\n  i = 0;\n  while (true) i = i + 1;\n}\n",
    "#language JScript\nvar i;\ni = 0;\nwhile (true) i = i + 1;\n\n",
    "#language BasicScript\ndim i\ni = 0\ndo while true\n  i = i + 1\nloop\n",
};

class StopSignal : public ::testing::TestWithParam<int> { };

// The parameter is the signal sent, and both signals must give the same result. The script is
// stuck on the first candle, so the statistics stand at Num: 1 with no trades, and status 130
// shows a regular exit: death by the signal itself would read 1002 or 1015.
TEST_P(StopSignal, RunPrintsTheLogAndStatisticsSoFarAndExits130)
{
    Folder folder;
    for (const char* script : kEndless) {
        const std::string system = folder.write("loop.pas", script);
        const Child child
            = runChild(folder, { "run", kHistory, "--ts", system }, { { std::chrono::milliseconds(400), GetParam() } });
        EXPECT_EQ(child.status, 130) << script << child.err;
        EXPECT_LT(child.seconds, 2.0);
        EXPECT_NE(child.out.find("loop.pas\n"), std::string::npos) << child.out;
        EXPECT_NE(child.out.find("\nNum: 1\n"), std::string::npos) << child.out;
        EXPECT_NE(child.out.find("\nTradeCount: 0\n"), std::string::npos);
        EXPECT_EQ(child.err, "Выполнение скрипта прервано\n");
    }
}
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM), [](const auto& testInfo) {
    return std::string(testInfo.param == SIGINT ? "SIGINT" : "SIGTERM");
});

// The crossover system with a script that never ends once Fast reaches 6.
std::string slowSystem(const Folder& folder)
{
    std::string text = readFile(kCrossover);
    const std::string settings = text.substr(text.find("[Config]"));
    std::string script = text.substr(0, text.find("[Config]"));
    // rfind takes the last \"end.\" of the script part, so the loop lands inside the main block,
    // as its final statement. Assigning Num to itself gives the loop a body that changes nothing.
    script.insert(script.rfind("end."), "  if Fast = 6 then while true do Num:= Num;\n");
    // Keeps the settings up to [ForeignParams] and replaces that section, so the search starts
    // with Fast 4, 5 and 6 at Slow 26: two combinations complete and the third hangs.
    text = script + settings.substr(0, settings.find("[ForeignParams]"))
           + "[ForeignParams]\nFast=5, 1, 4, 9, 1, 4 // Быстрая\nSlow=20, 1, 26, 30, 2, 26 // Медленная\n";
    return folder.write("crossover.pas", text);
}

TEST(StopSignalOptimize, KeepsTheCompletedCombinationsInOutputAndJournal)
{
    Folder folder;
    const std::string system = slowSystem(folder);
    const std::string journal = folder.file("journal.tsv");
    // With three jobs other workers may get past Fast=6 before the signal arrives; the
    // expectations are the same as for one job, so the result must still end at the interrupted
    // combination.
    for (const char* jobs : { "1", "3" }) {
        const Child child = runChild(
            folder, { "optimize", kHistory, "--ts", system, "--jobs", jobs, "--journal", journal, "--all-runs" },
            { { std::chrono::milliseconds(1500), SIGINT } });
        EXPECT_EQ(child.status, 130) << child.err;
        EXPECT_NE(child.out.find("Result: прервана\n"), std::string::npos) << child.out;
        EXPECT_NE(child.out.find("Runs: 3\n"), std::string::npos) << child.out; // Fast 4, 5 and the interrupted 6
        EXPECT_NE(child.out.find("Test values: Fast=6; Slow=26\n"), std::string::npos);
        const std::string rows = readFile(journal);
        EXPECT_NE(rows.find("Fast=4; Slow=26\t"), std::string::npos) << rows;
        EXPECT_NE(rows.find("Fast=5; Slow=26\t"), std::string::npos);
        // The interrupted combination appears in the output but not in the journal, which holds
        // finished runs only.
        EXPECT_EQ(rows.find("Fast=6; Slow=26\t"), std::string::npos);
        EXPECT_NE(child.err.find("Выполнение скрипта прервано\n"), std::string::npos) << child.err;
    }
}

TEST(StopSignalOptimize, TimeLimitStopsTheSearchTheSameWay)
{
    Folder folder;
    const std::string system = slowSystem(folder);
    // No signals are sent, so the stop can come only from the program's own limit of 1.5 s.
    const Child child
        = runChild(folder, { "optimize", kHistory, "--ts", system, "--jobs", "2", "--time-limit", "1.5" }, {});
    EXPECT_EQ(child.status, 130) << child.err;
    EXPECT_NE(child.out.find("Result: прервана\n"), std::string::npos) << child.out;
    EXPECT_NE(child.out.find("Runs: 3\n"), std::string::npos) << child.out;
}

TEST(StopSignalRun, ASecondCtrlCEndsAtOnce)
{
    Folder folder;
    const std::string system = folder.write("loop.pas", kEndless[0]);
    // The second Ctrl+C follows with no delay. Status 130 means that the program still exits by
    // itself; a child killed by SIGINT would give 1002.
    const Child child = runChild(folder, { "run", kHistory, "--ts", system },
                                 { { std::chrono::milliseconds(300), SIGINT }, { std::chrono::milliseconds(0), SIGINT } });
    EXPECT_EQ(child.status, 130);
    EXPECT_LT(child.seconds, 2.0);
}

TEST(StopSignalRun, TimeLimitInterruptsTheRun)
{
    Folder folder;
    const std::string system = folder.write("loop.pas", kEndless[0]);
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCli({ "run", kHistory, "--ts", system, "--time-limit", "0.3" }, out, err);
    // The run happened inside the test process, and so did its stop request. It has to be cleared,
    // or it would still stand when a later test calls runCli.
    core::clearStopRequest();
    EXPECT_EQ(status, 130);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(err.str(), "Выполнение скрипта прервано\n");
    EXPECT_NE(out.str().find("\nNum: 1\n"), std::string::npos);
}

TEST(StopSignalRun, TimeLimitNeedsSecondsAboveZero)
{
    // 1e309 lies beyond the largest double, about 1.8e308, and nan compares false with any number,
    // so a plain \"not above zero\" comparison would not catch it. Both have to be refused along
    // with zero, negative numbers and text.
    for (const char* value : { "0", "-1", "abc", "1e309", "nan" }) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runCli({ "run", kHistory, "--time-limit", value }, out, err), 2) << value;
        EXPECT_NE(err.str().find("--time-limit"), std::string::npos);
    }
}

} // namespace
} // namespace kestrelon::cli
