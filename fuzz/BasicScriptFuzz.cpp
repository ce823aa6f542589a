// libFuzzer entry for the BasicScript front end and the whole engine behind it (ScriptFuzz.h):
// parsed as an "=" expression, compiled and run twice, then evaluated as an expression when short.

#include "ScriptFuzz.h"

#include "engine/frontends/basic/BasicParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon;
    static const fuzz::ScriptFuzzTarget target {
        .syntax = engine::Syntax::BasicScript,
        .maxSize = 8192,
        .stepBudget = 4000, // small: string building in a loop is quadratic, slow under ASan
        .afterRuns = "Num & \"x\"",
        .parseExpression = engine::basic::parseExpression,
        .numBeforeSecondRun = 4,
        .evaluateTextBelow = 200,
    };
    return fuzz::fuzzScript(target, data, size);
}
