#pragma once
// A compiled script: its functions (index 0 is the main block), the host functions it calls
// (bound once, here), and the layout of its globals in the instance's global storage.
//
// Every routine has one static frame (FastScript keeps one storage area per routine): its
// parameters, Result, locals, constants and temporaries live there between calls, so a local
// without an initialiser keeps its value from the previous call. A re-entrant call saves the
// frame and restores it afterwards, so each activation still sees its own values. The main
// block's frame is the instance's global storage itself.

#include "engine/ast/Ast.h"
#include "engine/host/GlobalScope.h"
#include "engine/vm/Opcodes.h"
#include "engine/vm/Value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelon::engine {

struct Function {
    std::string name; // "" for the main block
    bool isFunction = false;
    std::uint32_t paramCount = 0;
    std::vector<bool> varParams;
    bool hasVarParams = false;
    std::uint32_t resultRegister = 0; // functions only
    std::uint32_t frameSize = 0;
    std::uint32_t saveSize = 0; // registers saved on re-entry: all but the constants
    std::vector<Instr> code;
    std::vector<ast::SourcePos> positions; // one per instruction
    std::vector<Instr> hookedCode;         // the same with a Line instruction before each statement
    std::vector<ast::SourcePos> hookedPositions;
    // Signature, for calls compiled later (evaluation).
    std::vector<TypeKind> paramTypes;
    std::vector<std::string> paramTypeNames;
    std::vector<bool> hasDefault;
    std::vector<Value> defaults;
    TypeKind resultType = TypeKind::Variant;
    std::string resultTypeName;
    std::vector<Value> frame; // static storage (not used for the main block)
    int activeDepth = 0;      // run-time: activations in progress
};

// A script global (or host variable) by name, for reading variables and for evaluation.
struct GlobalSymbol {
    std::string name;
    std::uint32_t slot = 0;
    TypeKind type = TypeKind::Variant;
    std::string typeName;
    bool isConstant = false;
    Value constant;
};

// A host reader bound to constant calls (CallHostConst with d = 0), with the function it stands for.
struct BoundReader {
    HostReader reader;
    const FunctionInfo* function = nullptr;
};

class Program {
public:
    std::vector<std::unique_ptr<Function>> functions; // [0] = main block
    std::vector<const FunctionInfo*> hostFunctions;
    std::vector<BoundReader> readers;
    std::uint32_t globalBase = 0; // first slot of the program's own globals
    // Per host-variable slot (those below globalBase): whether the script names it anywhere, so
    // the host may skip publishing and reading back the variables a script never uses.
    std::vector<bool> hostVariablesUsed;
    std::uint32_t globalEnd = 0; // one past the main frame (globals, constants, temporaries)
    std::vector<std::pair<std::uint32_t, Value>> globalInitialValues; // set once after compiling
    std::uint32_t exceptionClassSlot = 0;
    std::uint32_t exceptionMessageSlot = 0;
    std::vector<GlobalSymbol> globals;                           // declaration order
    std::unordered_map<std::string, std::size_t> globalIndex;    // name key -> globals[]
    std::unordered_map<std::string, std::uint32_t> routineIndex; // name key -> functions[] (top level)
};

} // namespace kestrelon::engine
