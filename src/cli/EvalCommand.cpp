// kestrelon-cli eval [--syntax NAME] EXPR
//
// Evaluates an expression as the script editor's "=" does: in a script instance of the given
// syntax (PascalScript by default) that knows the program's constants and functions, and prints
// the result as text. No chart is open, so the chart functions (Get, Move, SetOrder, ...) end the
// evaluation with an error; the general ones (SimpleRoundTo, Sign, Fibo) and the standard library
// work. Exit status 0 with the result on out; 1 with the compiler's or the run's message on err;
// 2 for a usage error.

#include "cli/CommandRegistry.h"
#include "core/script/ScriptHost.h"
#include "engine/host/Syntax.h"

namespace kestrelon::cli {

namespace {

int usage(std::ostream& err, const std::string& message)
{
    err << "eval: " << message << "\n"
        << "usage: kestrelon-cli eval [--syntax PascalScript|C++Script|JScript|BasicScript] EXPR\n";
    return 2;
}

int runEval(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    const Arguments args(argv, {}, { "syntax" });
    if (!args.error().empty())
        return usage(err, args.error());
    if (args.positional().size() != 1)
        return usage(err, "one expression expected");
    engine::Syntax syntax = engine::Syntax::PascalScript;
    if (auto name = args.value("syntax")) {
        const auto chosen = engine::syntaxFromName(*name);
        if (!chosen)
            return usage(err, "unknown syntax \"" + *name + "\"");
        syntax = *chosen;
    }
    core::ScriptTradingSystem system;
    system.setSyntax(syntax);
    const engine::EvaluationResult result = system.evaluate(args.positional().front());
    if (!result.ok) {
        err << result.text << "\n";
        return 1;
    }
    out << result.text << "\n";
    return 0;
}

} // namespace

const std::vector<OptionHelp> kEvalOptions {
    { "--syntax NAME", "the script syntax: PascalScript (default), C++Script, JScript or BasicScript" },
};

KESTRELON_CLI_COMMAND(eval, "Evaluate a script expression as the editor's \"=\" does", runEval, kEvalOptions);

} // namespace kestrelon::cli
