// C++Script under fuzzing: bytes in (taken as UTF-8), parsed as a program and as an "=" expression,
// then compiled and run twice as a whole script (globals persist between runs) with a step budget
// and a call-depth limit, and evaluated as an expression in the compiled instance. Never crash,
// hang or leak; script faults must end as compile or run-time errors. Texts starting with a
// "#language" line are skipped: they would test another front end.
#include "engine/frontends/cpp/CppParser.h"
#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/vm/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kestrelon::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (nameKey(text.substr(0, text.find('\n'))).find("#language") != std::string::npos)
        return 0;
    std::u32string chars = decodeUtf8(text);
    cpp::parseProgram(chars);
    cpp::parseExpression(chars);

    ScriptInstance script(GlobalScope::shared());
    script.setSyntax(Syntax::CppScript);
    script.setVariable("Num", Value(1));
    script.setVariable("LotParam", Value("Дх2"));
    RunLimits limits;
    limits.stepBudget = 20'000;
    limits.maxCallDepth = 100;
    script.setLimits(limits);
    script.setText(text);
    if (script.compile()) {
        script.run();
        script.setVariable("Num", Value(2));
        script.run();
    }
    if (size < 256)
        script.evaluate(text);
    return 0;
}
