/*
 * Steps real scripts line by line with a controller that has no window behind it. The fixture
 * hands the controller the script instance, a wait callback and a callback that receives each line
 * event. A test presses the step key by calling step() again from inside the wait callback. The
 * outer step() owns the run and returns its final outcome, while the nested call lets the waiting
 * line go. Shown lines and script variables stay in the fixture, so both can be compared after the
 * run.
 */
#include "core/script/StepController.h"
#include "core/script/ScriptHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kestrelon;
using core::StepController;
using core::StepOutcome;

namespace {

// A window's side of a step run, without a window: every wait turn plays the next user action.
struct FakeWindow {
    std::vector<int> shownLines;
    std::function<void()> onWait; // what the "user" does during one turn of the message loop
};

// Adapts an engine run to the result type the controller expects. The position goes along as the
// place of the error, which is how the run-time error test finds "4:" there.
core::Result<void> runInstance(engine::ScriptInstance& instance)
{
    const engine::RunResult result = instance.run();
    if (result.ok())
        return {};
    return core::makeError("script.runtime", result.message, result.position());
}

class StepControllerTest : public ::testing::Test {
protected:
    StepControllerTest()
        : controller(
            instance, [this] { window.onWait(); },
            [this](const engine::LineEvent& event) { window.shownLines.push_back(event.line); })
    {
    }

    // The outer call returns once the whole run is over, so its outcome describes the run and not
    // a single step.
    StepOutcome stepThrough()
    {
        // Each wait turn presses F8 again, as the user does; the nested step only releases.
        window.onWait = [this] {
            const StepOutcome nested = controller.step([this] { return runInstance(instance); });
            EXPECT_EQ(nested.kind, StepOutcome::Kind::Released);
        };
        return controller.step([this] { return runInstance(instance); });
    }

    // Must stay declared before controller, which is constructed with it; destruction then runs in
    // reverse and the controller goes first.
    engine::ScriptInstance instance { core::scriptScope() };
    FakeWindow window;
    StepController controller;
};

TEST_F(StepControllerTest, VisitsTheLinesOfAScriptInOrder)
{
    instance.setText("var i: integer;\n"
                     "begin\n"
                     "  i := 1;\n"
                     "  i := i + 1;\n"
                     "  if i = 2 then\n"
                     "    i := 10;\n"
                     "end.");
    const StepOutcome outcome = stepThrough();
    EXPECT_EQ(outcome.kind, StepOutcome::Kind::Finished);
    EXPECT_FALSE(outcome.runError);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(window.shownLines, (std::vector<int> { 3, 4, 5, 6 }));
    EXPECT_EQ(instance.variable("i").toReal(), 10.0);
    EXPECT_FALSE(controller.active());
}

TEST_F(StepControllerTest, EachSyntaxStepsItsStatements)
{
    struct Case {
        engine::Syntax syntax;
        const char* text;
    };
    const Case cases[] = {
        { engine::Syntax::CppScript, "int a;\n{\n  a = 1;\n  a = a + 2;\n}" },
        { engine::Syntax::JScript, "var a;\na = 1;\na = a + 2;" },
        { engine::Syntax::BasicScript, "dim a\na = 1\na = a + 2" },
    };
    // One instance serves all three syntaxes, so the shown lines and the instance are cleared
    // before each case.
    for (const Case& c : cases) {
        window.shownLines.clear();
        instance.clear();
        instance.setSyntax(c.syntax);
        instance.setText(c.text);
        const StepOutcome outcome = stepThrough();
        EXPECT_EQ(outcome.kind, StepOutcome::Kind::Finished) << engine::syntaxName(c.syntax);
        // The syntaxes place their statements on different lines, so only the number and the
        // direction of the steps are checked.
        ASSERT_GE(window.shownLines.size(), 2U) << engine::syntaxName(c.syntax);
        EXPECT_LT(window.shownLines.front(), window.shownLines.back()) << engine::syntaxName(c.syntax);
        EXPECT_EQ(instance.variable("a").toReal(), 3.0) << engine::syntaxName(c.syntax);
    }
}

TEST_F(StepControllerTest, ACompileErrorEndsBeforeAnyRun)
{
    instance.setText("begin\n  x := ;\nend.");
    window.onWait = [] { FAIL() << "nothing may wait"; };
    const StepOutcome outcome = controller.step([this] { return runInstance(instance); });
    EXPECT_EQ(outcome.kind, StepOutcome::Kind::CompileFailed);
    EXPECT_EQ(outcome.compileError.line, 2);
    EXPECT_FALSE(outcome.compileError.message.empty());
    EXPECT_FALSE(controller.active());
}

TEST_F(StepControllerTest, StopEndsTheRunAtTheWaitingLine)
{
    instance.setText("var i: integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend.");
    int turns = 0;
    window.onWait = [&] {
        // Release the first line, then close the window while the run waits at the second.
        if (++turns == 1)
            (void)controller.step([this] { return runInstance(instance); });
        else
            controller.stop();
    };
    const StepOutcome outcome = controller.step([this] { return runInstance(instance); });
    EXPECT_EQ(outcome.kind, StepOutcome::Kind::Finished);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(window.shownLines, (std::vector<int> { 3, 4 }));
    EXPECT_EQ(instance.variable("i").toReal(), 1.0); // line 4 did not run
    EXPECT_FALSE(controller.active());
}

TEST_F(StepControllerTest, ARunTimeErrorEndsTheStepRunWithItsMessage)
{
    instance.setText("var i: integer;\nbegin\n  i := 0;\n  i := 10 div i;\n  i := 5;\nend.");
    const StepOutcome outcome = stepThrough();
    EXPECT_EQ(outcome.kind, StepOutcome::Kind::Finished);
    ASSERT_TRUE(outcome.runError);
    EXPECT_EQ(window.shownLines, (std::vector<int> { 3, 4 }));
    EXPECT_NE(outcome.runError->where.find("4:"), std::string::npos);
}

TEST_F(StepControllerTest, AnExpressionEvaluatesWhileTheRunWaits)
{
    instance.setText("var i: integer;\nbegin\n  i := 7;\n  i := i * 6;\nend.");
    std::vector<std::string> seen;
    window.onWait = [&] {
        // The value has to be read before step(), because step() releases the line that would
        // change it.
        seen.push_back(instance.evaluate("i").text);
        (void)controller.step([this] { return runInstance(instance); });
    };
    (void)controller.step([this] { return runInstance(instance); });
    // The full run left i = 42; the stepped run shows it before line 3 and 7 before line 4.
    EXPECT_EQ(seen, (std::vector<std::string> { "42", "7" }));
}

} // namespace
