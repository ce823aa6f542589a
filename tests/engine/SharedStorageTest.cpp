// Programs compiled against one global scope share no string storage with it or with each other:
// instances running on different threads (the optimiser's workers) then never count references on
// the same storage. A host function sees the default of a string parameter and a string constant
// of the scope in storage of the calling program's own.

#include "engine/host/ScriptInstance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace kestrelon::engine;

struct Seen {
    std::vector<const StringData*> storage; // the string arguments' storage, per call
};

TEST(SharedStorage, DefaultsAndScopeConstantsAreThePrograms)
{
    GlobalScope scope;
    ASSERT_TRUE(scope.addConstant("Greeting", "string", Value("hello")));
    Seen seen;
    ASSERT_FALSE(scope.addFunction("procedure Note(X: real; Text: string = 'none')", "Test", "", [&seen](CallContext& c) {
        seen.storage.push_back(c.arg(1).stringData());
        return Value();
    }));
    const StringData* scopeDefault = scope.findFunction("Note")->params[1].defaultValue.stringData();
    const StringData* scopeConstant = scope.findConstant("Greeting")->value.stringData();
    ASSERT_NE(scopeDefault, nullptr);
    ASSERT_NE(scopeConstant, nullptr);

    // Variable first arguments, so that the arguments are copied into the call (not read in place).
    const char* text = "var x: real;\nbegin\n  x := x + 1;\n  Note(x);\n  Note(x, Greeting);\nend.";
    std::set<const StringData*> programs;
    for (int instance = 0; instance < 2; ++instance) {
        ScriptInstance script(scope);
        script.setText(text);
        ASSERT_TRUE(script.compile()) << script.firstError().message;
        seen.storage.clear();
        ASSERT_TRUE(script.run().ok());
        ASSERT_TRUE(script.run().ok());
        ASSERT_EQ(seen.storage.size(), 4U);
        for (const StringData* storage : seen.storage) {
            EXPECT_NE(storage, scopeDefault);
            EXPECT_NE(storage, scopeConstant);
        }
        EXPECT_EQ(seen.storage[0], seen.storage[2]); // the program's one constant, run after run
        programs.insert(seen.storage[0]);
        programs.insert(seen.storage[1]);
    }
    EXPECT_EQ(programs.size(), 4U); // neither shared between the two programs
}

} // namespace
