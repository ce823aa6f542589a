// libFuzzer entry for the PascalScript front end and the whole engine behind it: the bytes are a
// script; it is compiled and, when it compiles, run twice under a step budget and a small call
// depth, then an expression is evaluated in it. Nothing may crash, leak or hang.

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
    if (size > 16384)
        return 0;
    ScriptInstance script(fuzzScope());
    script.setSyntax(Syntax::PascalScript);
    script.setVariable("Num", Value(3));
    script.setVariable("Layers", Value::array({ ArrayBounds { 1, 2 }, ArrayBounds { 1, 5 } }));
    script.setText(std::string_view(reinterpret_cast<const char*>(data), size));
    RunLimits limits;
    limits.stepBudget = 20000;
    limits.maxCallDepth = 64;
    script.setLimits(limits);
    if (script.compile()) {
        script.run();
        script.run();
        script.evaluate("Num + 1");
    }
    return 0;
}
