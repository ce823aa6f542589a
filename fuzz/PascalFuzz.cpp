// libFuzzer entry for the PascalScript front end and the whole engine behind it (ScriptFuzz.h):
// compiled and run twice, then "Num + 1" is evaluated.

#include "ScriptFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon;
    static const fuzz::ScriptFuzzTarget target {
        .syntax = engine::Syntax::PascalScript,
        .maxSize = 16384,
        .stepBudget = 20000,
        .afterRuns = "Num + 1",
        .lotParam = false,
    };
    return fuzz::fuzzScript(target, data, size);
}
