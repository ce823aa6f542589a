// The memory budget of a script instance: what its runs keep alive is counted until it is freed,
// each instance (an optimisation worker's, a chart's) has a budget of its own, and a value that
// outlives its instance gives its bytes back safely.

#include "engine/host/ScriptInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kestrelon::engine;

constexpr std::size_t kMegabyte = 1024 * 1024;

void compilePascal(ScriptInstance& script, const std::string& text, std::size_t budget = 8 * kMegabyte)
{
    RunLimits limits;
    limits.memoryBudget = budget;
    script.setLimits(limits);
    script.setSyntax(Syntax::PascalScript);
    script.setText(text);
    ASSERT_TRUE(script.compile()) << script.firstError().message;
}

// 300000 elements * 16 bytes = 4.8 MB, kept in a global.
constexpr const char* kHoldsAnArray = "var a: Variant;\n"
                                      "begin\n"
                                      "  if VarType(a) = varNull then a := VarArrayCreate([0, 299999], varVariant)\n"
                                      "  else a[0] := 1;\n"
                                      "end.";

TEST(MemoryBudget, GlobalsKeepTheirBytesUntilTheProgramGoes)
{
    ScriptInstance script;
    compilePascal(script, "var s: string; i: integer;\n"
                          "begin\n"
                          "  s := 'abcdefgh';\n"
                          "  for i := 1 to 17 do s := s + s;\n"
                          "end.");
    EXPECT_EQ(script.memoryInUse(), 0U);
    ASSERT_TRUE(script.run().ok());
    // 8 * 2^17 = 1048576 characters * 4 bytes: at least 4 MB, at most the string and its last copy.
    EXPECT_GE(script.memoryInUse(), 4 * kMegabyte);
    EXPECT_LE(script.memoryInUse(), 13 * kMegabyte);
    script.clear();
    EXPECT_EQ(script.memoryInUse(), 0U);
}

// A run's temporaries go when the run has ended; what the globals keep counts in the next run.
TEST(MemoryBudget, TheBudgetHoldsAcrossRuns)
{
    ScriptInstance script;
    compilePascal(script, kHoldsAnArray);
    ASSERT_TRUE(script.run().ok());
    const std::size_t kept = script.memoryInUse();
    EXPECT_GE(kept, 4800000U);
    // The second run writes the kept array: a private copy (another 4.8 MB) does not fit in 8 MB.
    const RunResult second = script.run();
    EXPECT_EQ(second.status, RunStatus::RuntimeError);
    EXPECT_EQ(second.message, "Out of memory: script memory budget of 8 MB exhausted");
    EXPECT_EQ(script.memoryInUse(), kept);
    // With room for both the write succeeds.
    ScriptInstance roomy;
    compilePascal(roomy, kHoldsAnArray, 16 * kMegabyte);
    ASSERT_TRUE(roomy.run().ok());
    EXPECT_TRUE(roomy.run().ok());
}

// Instances in parallel threads (optimisation workers) each fill most of their own budget.
TEST(MemoryBudget, EachInstanceHasItsOwnBudget)
{
    constexpr int kWorkers = 4;
    std::vector<std::unique_ptr<ScriptInstance>> scripts;
    for (int i = 0; i < kWorkers; ++i) {
        scripts.push_back(std::make_unique<ScriptInstance>());
        compilePascal(*scripts.back(), kHoldsAnArray);
    }
    std::vector<RunResult> results(kWorkers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkers; ++i)
        threads.emplace_back(
            [&, i] { results[static_cast<std::size_t>(i)] = scripts[static_cast<std::size_t>(i)]->run(); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kWorkers; ++i) {
        EXPECT_TRUE(results[static_cast<std::size_t>(i)].ok()) << results[static_cast<std::size_t>(i)].message;
        EXPECT_GE(scripts[static_cast<std::size_t>(i)]->memoryInUse(), 4800000U);
    }
}

// A value made by a run and handed to the host stays valid after its instance has gone, and
// freeing it on another thread gives its bytes back to the budget, which then ends (ASan and
// LeakSanitizer builds check both).
TEST(MemoryBudget, AValueOutlivesItsInstance)
{
    auto script = std::make_unique<ScriptInstance>();
    compilePascal(*script, "var s: string;\nbegin\n  s := 'kept';\nend.");
    ASSERT_TRUE(script->run().ok());
    EvaluationResult result = script->evaluate("s + ' text'");
    ASSERT_TRUE(result.ok) << result.text;
    Value kept = std::move(result.value);
    EXPECT_GT(script->memoryInUse(), 0U);
    script.reset();
    EXPECT_EQ(kept.toText(), "kept text");
    std::thread([value = std::move(kept)]() mutable { value = Value(); }).join();
}

// Outside a run nothing is charged: the host's own values do not use the script's budget.
TEST(MemoryBudget, HostValuesAreNotCharged)
{
    ScriptInstance script;
    compilePascal(script, "begin\nend.", 1 * kMegabyte);
    script.setVariable("Big", Value(std::u32string(1000000, U'x')));
    EXPECT_EQ(script.memoryInUse(), 0U);
    EXPECT_TRUE(script.run().ok());
}

// What the host makes in its hooks during a run (a debugger's views, a window repainting) is its
// own: 4 MB made in the line hook and the interrupt callback do not count against a 1 MB budget.
TEST(MemoryBudget, HostHooksAreNotCharged)
{
    ScriptInstance script;
    compilePascal(script, "var i: integer;\nbegin\n  for i := 1 to 3000 do\n    i := i;\nend.", 1 * kMegabyte);
    RunLimits limits = script.limits();
    limits.callbackInterval = std::chrono::milliseconds(0);
    script.setLimits(limits);
    std::vector<Value> kept;
    script.setLineHook([&](const LineEvent&) {
        if (kept.size() < 4)
            kept.push_back(Value(std::u32string(256 * 1024, U'x'))); // 1 MB each
        return HookAction::Continue;
    });
    int callbacks = 0;
    script.setInterruptCallback([&](ScriptInstance&) {
        ++callbacks;
        kept.push_back(Value::array({ ArrayBounds { 0, 99999 } })); // 1.6 MB
    });
    const RunResult r = script.run();
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(kept.size(), 4U + static_cast<std::size_t>(callbacks));
    EXPECT_EQ(script.memoryInUse(), 0U);
}

} // namespace
