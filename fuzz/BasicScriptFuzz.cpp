// libFuzzer entry for the BasicScript front end and the whole engine behind it: the bytes are a
// script (UTF-8). They are parsed as an "=" expression, then compiled and, when they compile, run
// twice under a step budget and a small call depth (globals persist between the runs), and an
// expression is evaluated in the instance. Nothing may crash, leak or hang; script faults must end
// as run-time errors.

#include "engine/frontends/basic/BasicParser.h"
#include "engine/host/ScriptInstance.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

kestrelon::engine::GlobalScope& fuzzScope()
{
    using namespace kestrelon::engine;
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
    using namespace kestrelon::engine;
    if (size > 8192)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    basic::parseExpression(decodeUtf8(text));

    ScriptInstance script(fuzzScope());
    script.setSyntax(Syntax::BasicScript);
    script.setVariable("Num", Value(3));
    script.setVariable("LotParam", Value("Дх2"));
    script.setVariable("Layers", Value::array({ ArrayBounds { 1, 2 }, ArrayBounds { 1, 5 } }));
    script.setText(text);
    RunLimits limits;
    limits.stepBudget = 4000; // small: string building in a loop is quadratic, slow under ASan
    limits.maxCallDepth = 64;
    script.setLimits(limits);
    if (script.compile()) {
        script.run();
        script.setVariable("Num", Value(4));
        script.run();
        script.evaluate("Num & \"x\"");
    }
    if (size < 200)
        script.evaluate(text);
    return 0;
}
