// C++Script under fuzzing: bytes in (taken as UTF-8), parsed as a program and as an "=" expression,
// then compiled against a small host (print, a Get with defaults, a procedure with a var
// parameter, a Layers array) and run twice (globals persist between runs) under a step budget and
// a call-depth limit, then the text and a fixed expression are evaluated in the instance. Never
// crash, hang or leak; script faults must end as compile or run-time errors. Texts whose first
// line holds "#language" are skipped: they would test another front end.
#include "engine/frontends/cpp/CppParser.h"
#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/vm/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace kestrelon::engine;

GlobalScope& fuzzScope()
{
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        s->addConstant("lrRate", "integer", Value(1));
        (void)s->addFunction("procedure print(Value: Variant)", "Test", "print", [](CallContext&) { return Value(); });
        (void)s->addFunction("function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Special", "Get",
                             [](CallContext& c) { return Value(c.realArg(0) * 0.5); });
        (void)s->addFunction("procedure Twice(var x: integer)", "Test", "Twice", [](CallContext& c) {
            c.arg(0) = Value::integer(c.int64Arg(0) * 2);
            return Value();
        });
        return s;
    }();
    return *scope;
}

} // namespace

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

    ScriptInstance script(fuzzScope());
    script.setSyntax(Syntax::CppScript);
    script.setVariable("Num", Value(1));
    script.setVariable("LotParam", Value("Дх2"));
    script.setVariable("Layers", Value::array({ ArrayBounds { 1, 2 }, ArrayBounds { 1, 5 } }));
    RunLimits limits;
    limits.stepBudget = 20'000;
    limits.maxCallDepth = 64;
    script.setLimits(limits);
    script.setText(text);
    if (script.compile()) {
        script.run();
        script.setVariable("Num", Value(2));
        script.run();
        script.evaluate("Num + 1");
    }
    if (size < 256)
        script.evaluate(text);
    return 0;
}
