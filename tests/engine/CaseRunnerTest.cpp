// Runs the script case files under tests/engine/cases/<syntax>/<feature>/ (any file name; C++Script
// cases must not end in .cpp, since .cpp files here are compiled into the test). Expectations sit
// in the syntax's line comments:
//   expect: <text>                   one line printed by print(...), in order
//   expect error line N: <message>   compile error: the first error is at line N and its message
//                                    contains <message>
//   expect runtime error: <message>  the (last) run ends with a run-time error containing <message>
//   runs: N                          run the compiled script N times (output accumulates)
//   budget: N                        step budget per run
//   memory: N MB                     memory budget of the instance (default: the engine's)
// A syntax whose front end is not available yet is skipped.

#include "engine/frontends/Frontend.h"
#include "engine/host/ScriptInstance.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace kestrelon::engine;
namespace fs = std::filesystem;

struct CaseFile {
    std::string name; // test name: syntax_feature_file
    fs::path path;
    Syntax syntax;
    std::string comment; // line comment prefix
};

struct Expectations {
    std::vector<std::string> output;
    std::optional<std::pair<int, std::string>> compileError;
    std::optional<std::string> runtimeError;
    int runs = 1;
    std::uint64_t budget = 0;
    std::optional<std::size_t> memory; // bytes
};

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
        s.pop_back();
    std::size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

std::vector<CaseFile> discover()
{
    struct Folder {
        const char* name;
        Syntax syntax;
        const char* comment;
    };
    const Folder folders[] = { { "pascal", Syntax::PascalScript, "//" },
                               { "cpp", Syntax::CppScript, "//" },
                               { "js", Syntax::JScript, "//" },
                               { "basic", Syntax::BasicScript, "'" } };
    std::vector<CaseFile> out;
    fs::path root = fs::path(KESTRELON_SOURCE_DIR) / "tests" / "engine" / "cases";
    for (const Folder& f : folders) {
        fs::path dir = root / f.name;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            std::string rel = fs::relative(entry.path(), root).replace_extension().generic_string();
            std::string name;
            for (char c : rel)
                name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
            out.push_back({ name, entry.path(), f.syntax, f.comment });
        }
    }
    std::sort(out.begin(), out.end(), [](const CaseFile& a, const CaseFile& b) { return a.name < b.name; });
    return out;
}

Expectations readExpectations(const std::string& text, const std::string& comment)
{
    Expectations e;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t at = line.find(comment);
        while (at != std::string::npos) {
            std::string rest = trim(line.substr(at + comment.size()));
            if (rest.rfind("expect: ", 0) == 0 || rest == "expect:") {
                e.output.push_back(rest.size() > 8 ? rest.substr(8) : "");
            } else if (rest.rfind("expect error line ", 0) == 0) {
                std::size_t colon = rest.find(':');
                int n = std::stoi(rest.substr(18, colon - 18));
                e.compileError = { n, trim(rest.substr(colon + 1)) };
            } else if (rest.rfind("expect runtime error: ", 0) == 0) {
                e.runtimeError = trim(rest.substr(22));
            } else if (rest.rfind("runs: ", 0) == 0) {
                e.runs = std::stoi(rest.substr(6));
            } else if (rest.rfind("budget: ", 0) == 0) {
                e.budget = std::stoull(rest.substr(8));
            } else if (rest.rfind("memory: ", 0) == 0) {
                e.memory = std::stoull(rest.substr(8)) * 1024 * 1024;
            }
            at = line.find(comment, at + comment.size());
        }
    }
    return e;
}

// One scope for all cases, with print(...) writing into the current case's output.
std::vector<std::string>* g_output = nullptr;

GlobalScope& caseScope()
{
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        auto error = s->addFunction("procedure print(Value: Variant)", "Test", "print", [](CallContext& c) {
            if (g_output)
                g_output->push_back(c.arg(0).isNull() ? "Null" : c.arg(0).displayText());
            return Value();
        });
        EXPECT_FALSE(error.has_value());
        return s;
    }();
    return *scope;
}

void PrintTo(const CaseFile& c, std::ostream* out)
{
    *out << c.path.generic_string();
}

class ScriptCaseTest : public ::testing::TestWithParam<CaseFile> { };

std::string caseText(const CaseFile& c)
{
    std::ifstream in(c.path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void prepare(ScriptInstance& script, const CaseFile& c, const std::string& text, const Expectations& e)
{
    script.setSyntax(c.syntax);
    script.setText(text);
    RunLimits limits;
    limits.stepBudget = e.budget;
    if (e.memory)
        limits.memoryBudget = *e.memory;
    script.setLimits(limits);
}

TEST_P(ScriptCaseTest, BehavesAsExpected)
{
    const CaseFile& c = GetParam();
    if (!findFrontend(c.syntax))
        GTEST_SKIP() << "front end not available: " << syntaxName(c.syntax);
    const std::string text = caseText(c);
    Expectations e = readExpectations(text, c.comment);

    ScriptInstance script(caseScope());
    prepare(script, c, text, e);
    bool compiled = script.compile();
    if (e.compileError) {
        ASSERT_FALSE(compiled) << "expected a compile error";
        Diagnostic d = script.firstError();
        EXPECT_EQ(d.line, e.compileError->first) << d.position() << " " << d.message;
        EXPECT_NE(d.message.find(e.compileError->second), std::string::npos)
            << "message: " << d.message << "\nexpected to contain: " << e.compileError->second;
        return;
    }
    ASSERT_TRUE(compiled) << script.firstError().position() << " " << script.firstError().message;
    std::vector<std::string> output;
    g_output = &output;
    RunResult last;
    for (int i = 0; i < e.runs; ++i) {
        last = script.run();
        if (!last.ok())
            break;
    }
    g_output = nullptr;
    if (e.runtimeError) {
        EXPECT_EQ(last.status, RunStatus::RuntimeError);
        EXPECT_NE(last.message.find(*e.runtimeError), std::string::npos)
            << "message: " << last.message << "\nexpected to contain: " << *e.runtimeError;
    } else {
        EXPECT_TRUE(last.ok()) << last.position() << " " << last.message;
    }
    EXPECT_EQ(output, e.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCaseTest, ::testing::ValuesIn(discover()),
                         [](const auto& row) { return row.param.name; });

// The cases that end by passing their memory budget.
std::vector<CaseFile> budgetCases()
{
    std::vector<CaseFile> out;
    for (const CaseFile& c : discover()) {
        const Expectations e = readExpectations(caseText(c), c.comment);
        if (e.memory && e.runtimeError)
            out.push_back(c);
    }
    return out;
}

std::int64_t residentKilobytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class MemoryBudgetCaseTest : public ::testing::TestWithParam<CaseFile> { };

// A script that passes its memory budget ends before the process grows: the case runs in a child
// process whose peak resident size may pass what it started with by the budget and some slack.
// A child growing far beyond is stopped, so a broken budget fails the test instead of the machine.
TEST_P(MemoryBudgetCaseTest, ProcessStaysSmall)
{
    const CaseFile& c = GetParam();
    if (!findFrontend(c.syntax))
        GTEST_SKIP() << "front end not available: " << syntaxName(c.syntax);
    const std::string text = caseText(c);
    const Expectations e = readExpectations(text, c.comment);
    ScriptInstance script(caseScope());
    prepare(script, c, text, e);
    ASSERT_TRUE(script.compile()) << script.firstError().message;

    constexpr std::int64_t kSlackKilobytes = 40 * 1024;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks in its quarantine (256 MB by default) before it
    // gives them back, so the process may hold that much more than the script has live.
    constexpr std::int64_t kQuarantineKilobytes = 320 * 1024;
#else
    constexpr std::int64_t kQuarantineKilobytes = 0;
#endif
    const std::int64_t budget = static_cast<std::int64_t>(*e.memory / 1024) + kSlackKilobytes;
    const std::int64_t allowed = budget + kQuarantineKilobytes;
    const std::int64_t limit = 8 * budget + kQuarantineKilobytes;
    const std::int64_t start = residentKilobytes(getpid());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const RunResult r = script.run();
        _exit(r.status == RunStatus::RuntimeError && r.message.find(*e.runtimeError) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    rusage usage {};
    bool stopped = false;
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (!stopped && residentKilobytes(child) - start > limit) {
            kill(child, SIGKILL);
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(stopped) << "the script grew past " << limit / 1024 << " MB";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not end with: " << *e.runtimeError;
    EXPECT_LE(usage.ru_maxrss - start, allowed)
        << "peak " << usage.ru_maxrss / 1024 << " MB, started at " << start / 1024 << " MB";
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryBudgetCaseTest, ::testing::ValuesIn(budgetCases()),
                         [](const auto& row) { return row.param.name; });

} // namespace
