// libFuzzer entry for the CppScript front end and the whole engine behind it (ScriptFuzz.h): parsed
// as a program and as an "=" expression, compiled and run twice, then evaluated as an expression
// when short. Texts whose first line holds "#language" are skipped: they would test another front
// end.

#include "ScriptFuzz.h"

#include "engine/frontends/cpp/CppParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon;
    static const fuzz::ScriptFuzzTarget target {
        .syntax = engine::Syntax::CppScript,
        .maxSize = 8192,
        .stepBudget = 20'000,
        .afterRuns = "Num + 1",
        .parseProgram = engine::cpp::parseProgram,
        .parseExpression = engine::cpp::parseExpression,
        .skipOtherLanguages = true,
        .num = 1,
        .numBeforeSecondRun = 2,
        .evaluateTextBelow = 256,
    };
    return fuzz::fuzzScript(target, data, size);
}
