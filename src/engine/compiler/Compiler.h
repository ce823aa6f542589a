#pragma once
// The compiler: one ast::Program -> bytecode (Program), whatever syntax it came from.
//
// Names resolve to slots here, once: frame registers for the running routine's variables,
// global slots for script globals and host variables, bound pointers for host functions. The
// compile-time type rules (integer := real is an error, 'a' + 1 is an error, ...) are checked
// here. Errors are collected (several per compile) and returned as diagnostics.
//
// Inside, compiler/CodeGenerator.h walks the tree in passes (one file each) over the Emitter
// (registers, constants, jumps, relocation, peepholes), Scopes, TypeRules and ConstantFolding.

#include "engine/ast/Ast.h"
#include "engine/compiler/Program.h"
#include "engine/host/Diagnostic.h"
#include "engine/host/GlobalScope.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelon::engine {

struct HostVariableSlot {
    std::string name;
    std::uint32_t slot = 0;
};

struct CompileInput {
    const GlobalScope* scope = nullptr;
    std::vector<HostVariableSlot> hostVariables; // the instance scope before compiling
    std::uint32_t globalBase = 0;                // first free global slot
};

struct CompileOutput {
    std::unique_ptr<Program> program; // null when an error was reported
    std::vector<Diagnostic> diagnostics;
};

CompileOutput compileProgram(const ast::Program& program, const CompileInput& input);

// Compiles `Result := expression` as a new function appended to an existing program (seeing its
// globals, constants and top-level routines); returns its index, or diagnostics. The caller
// removes the function again after running it.
struct EvaluationCompile {
    std::uint32_t function = 0;
    std::vector<Diagnostic> diagnostics;
};
EvaluationCompile compileEvaluation(Program& program, const ast::Expr& expression, const CompileInput& input);

} // namespace kestrelon::engine
