#pragma once
// The harness behind the four script fuzz targets (PascalFuzz, CppScriptFuzz, JScriptFuzz,
// BasicScriptFuzz): the bytes are a script (UTF-8). A target may first hand them to its front end
// directly (as a program, as an "=" expression); then they are compiled against a small host
// (print, a Get with defaults, a procedure with a var parameter, the constant lrRate, the
// variables Num, LotParam and a Layers array) and, when they compile, run twice under a step
// budget and a small call depth (globals persist between the runs), and an expression is
// evaluated in the instance. Nothing may crash, leak or hang; script faults must end as compile
// or run-time errors.

#include "engine/frontends/Frontend.h"
#include "engine/host/GlobalScope.h"
#include "engine/host/ScriptInstance.h"
#include "engine/vm/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::fuzz {

struct ScriptFuzzTarget {
    engine::Syntax syntax;
    std::size_t maxSize;      // longer inputs are skipped
    std::uint64_t stepBudget; // per run
    const char* afterRuns;    // the expression evaluated after the two runs
    // The front end's own entries, called on the text before the instance compiles it (null: not).
    engine::ParseResult (*parseProgram)(std::u32string_view) = nullptr;
    engine::ExpressionResult (*parseExpression)(std::u32string_view) = nullptr;
    bool skipOtherLanguages = false;          // skip texts whose first line holds "#language"
    bool lotParam = true;                     // set LotParam to "Дх2"
    int num = 3;                              // Num before the first run
    std::optional<int> numBeforeSecondRun {}; // Num before the second run (kept when empty)
    std::size_t evaluateTextBelow = 0;        // shorter inputs are also evaluated as an expression
};

inline engine::GlobalScope& scriptFuzzScope()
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

inline int fuzzScript(const ScriptFuzzTarget& target, const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon::engine;
    if (size > target.maxSize)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (target.skipOtherLanguages && nameKey(text.substr(0, text.find('\n'))).find("#language") != std::string::npos)
        return 0;
    if (target.parseProgram || target.parseExpression) {
        const std::u32string chars = decodeUtf8(text);
        if (target.parseProgram)
            target.parseProgram(chars);
        if (target.parseExpression)
            target.parseExpression(chars);
    }

    ScriptInstance script(scriptFuzzScope());
    script.setSyntax(target.syntax);
    script.setVariable("Num", Value(target.num));
    if (target.lotParam)
        script.setVariable("LotParam", Value("Дх2"));
    script.setVariable("Layers", Value::array({ ArrayBounds { 1, 2 }, ArrayBounds { 1, 5 } }));
    script.setText(text);
    RunLimits limits;
    limits.stepBudget = target.stepBudget;
    limits.maxCallDepth = 64;
    script.setLimits(limits);
    if (script.compile()) {
        script.run();
        if (target.numBeforeSecondRun)
            script.setVariable("Num", Value(*target.numBeforeSecondRun));
        script.run();
        script.evaluate(target.afterRuns);
    }
    if (size < target.evaluateTextBelow)
        script.evaluate(text);
    return 0;
}

} // namespace kestrelon::fuzz
