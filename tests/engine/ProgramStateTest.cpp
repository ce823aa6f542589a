// Starting a compiled script again from a saved state (ScriptInstance::saveState / restoreState):
// after any number of runs, a restored instance runs as the first run after compiling did, in
// every syntax, with globals, initialised globals, arrays, strings, routine locals kept between
// calls and Random; a state of another program is refused.

#include "engine/host/ScriptInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kestrelon::engine;

struct StateCase {
    const char* name;
    Syntax syntax;
    const char* text; // writes Out from state that every run changes
};

// Each script counts its runs in a global, adds to an array element and a string, and (where the
// syntax has routines with locals kept between calls) counts calls in a routine's local.
const StateCase kCases[] = {
    { "Pascal", Syntax::PascalScript,
      "var\n  N: integer;\n  Start: integer = 7;\n  A: array[0..2] of integer;\n  S: string;\n"
      "function Calls: integer;\nvar\n  Kept: integer;\nbegin\n  Kept := Kept + 1;\n  Result := Kept;\nend;\n"
      "begin\n  N := N + 1;\n  Start := Start + 1;\n  A[1] := A[1] + N;\n  S := S + 'x';\n"
      "  Out := N * 100000 + Calls * 10000 + Start * 100 + A[1] * 10 + Length(S) + Random;\nend." },
    { "JScript", Syntax::JScript,
      // (a top-level "var n = 0" is a statement run every time: the state lives in the array)
      "var a[3];\na[0] = a[0] + 1;\na[1] = a[1] + a[0];\na[2] = a[2] + \"x\";\n"
      "Out = a[0] * 100000 + a[1] * 10 + Length(a[2]) + Random;" },
};

class SavedState : public ::testing::TestWithParam<StateCase> { };

std::vector<double> runs(ScriptInstance& script, int count)
{
    std::vector<double> outs;
    for (int i = 0; i < count; ++i) {
        const RunResult r = script.run();
        EXPECT_TRUE(r.ok()) << r.message;
        outs.push_back(script.variable("Out").toReal());
    }
    return outs;
}

TEST_P(SavedState, RestoredInstanceRunsAsAfterCompiling)
{
    ScriptInstance script;
    script.setSyntax(GetParam().syntax);
    script.setVariable("Out", Value(0));
    script.setText(GetParam().text);
    ASSERT_TRUE(script.compile()) << script.firstError().message;
    const auto state = script.saveState();
    ASSERT_FALSE(state.empty());

    const std::vector<double> first = runs(script, 3);
    EXPECT_NE(first[0], first[1]); // the state does change from run to run
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(script.restoreState(state));
        EXPECT_EQ(runs(script, 3), first);
    }

    // The same as a fresh compilation in another instance.
    ScriptInstance fresh;
    fresh.setSyntax(GetParam().syntax);
    fresh.setVariable("Out", Value(0));
    fresh.setText(GetParam().text);
    ASSERT_TRUE(fresh.compile());
    EXPECT_EQ(runs(fresh, 3), first);
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, SavedState, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StateCase>& row) { return std::string(row.param.name); });

TEST(SavedStateRefusal, AStateOfAnotherProgramOrNoneChangesNothing)
{
    ScriptInstance script;
    EXPECT_TRUE(script.saveState().empty()); // nothing compiled
    script.setVariable("Out", Value(0));
    script.setText("var N: integer;\nbegin\n  N := N + 1;\n  Out := N;\nend.");
    ASSERT_TRUE(script.compile());
    const auto state = script.saveState();
    ASSERT_TRUE(script.compile()); // a new program: the old state belongs to none
    ASSERT_TRUE(script.run().ok());
    EXPECT_FALSE(script.restoreState(state));
    ASSERT_TRUE(script.run().ok());
    EXPECT_EQ(script.variable("Out").toReal(), 2.0);
    EXPECT_FALSE(script.restoreState(ProgramState {}));
}

TEST(SavedState, HostVariablesCreatedAfterTheStateKeepTheirValues)
{
    ScriptInstance script;
    script.setVariable("Out", Value(0));
    script.setText("var N: integer;\nbegin\n  N := N + 1;\n  Out := N;\nend.");
    ASSERT_TRUE(script.compile());
    const auto state = script.saveState();
    ASSERT_TRUE(script.run().ok());
    const VariableHandle late = script.variableHandle("Late");
    ASSERT_TRUE(script.setVariable(late, Value(5)));
    ASSERT_TRUE(script.restoreState(state));
    EXPECT_EQ(script.variable(late).rawInteger(), 5);
    EXPECT_TRUE(script.setVariable(late, Value(6)));
    ASSERT_TRUE(script.run().ok());
    EXPECT_EQ(script.variable("Out").toReal(), 1.0);
}

} // namespace
