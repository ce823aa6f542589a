#pragma once
// Name resolution: the stack of scopes the code generator declares into and looks names up in.
//
// The outermost scope is the instance scope (the host's variables, and the global unit's
// constants and functions, entered on first use), then the script's globals, then one scope per
// routine being compiled, innermost last. A routine's names are visible in its nested routines
// from their place in the text on (Scope::innerLimit); routines are visible in the whole scope.

#include "engine/compiler/CompileErrors.h"
#include "engine/compiler/Emitter.h"

#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelon::engine::compiler {

struct Symbol {
    enum class Kind : std::uint8_t { Variable, Constant, Routine, Host };
    enum class Storage : std::uint8_t { Global, Frame };
    Kind kind = Kind::Variable;
    std::string name;
    TypeKind type = TypeKind::Variant;
    std::string typeName = "Variant";
    Storage storage = Storage::Global;
    std::uint32_t slot = 0;
    std::uint32_t owner = 0; // function index owning the frame
    bool isParam = false;
    bool isResult = false;
    int order = -1; // place in the text, for Scope::innerLimit
    Value constant;
    std::uint32_t routine = 0;
    const FunctionInfo* host = nullptr;
};

struct Scope {
    std::unordered_map<std::string, Symbol> names;
    int innerLimit = INT_MAX; // symbols with order >= limit are invisible to the inner routine being compiled
};

class Scopes {
public:
    Scopes(const GlobalScope& global, CompileErrors& errors, Emitter& emitter, Program& program)
        : m_global(global), m_errors(errors), m_emitter(emitter), m_program(program)
    {
    }

    // JScript and BasicScript: an unknown name becomes a new Variant global.
    void setAutoDeclare(bool on) { m_autoDeclare = on; }

    Scope& push() { return m_scopes.emplace_back(); }
    void pop() { m_scopes.pop_back(); }
    Scope& instance() { return m_scopes.front(); }
    Scope& innermost() { return m_scopes.back(); }

    // The symbol of a name key in the visible scopes, or null. Marks a host variable as used.
    Symbol* lookup(const std::string& key);
    // The symbol of a name, from the global unit or declared automatically when the syntax does
    // that; else the error "Undeclared identifier".
    Symbol* lookupName(const std::string& name, ast::SourcePos pos);
    // Declares a name in the innermost scope ("Identifier redeclared" when it is there already).
    void declare(ast::SourcePos pos, const std::string& name, Symbol symbol);

    // The order number the next declaration gets.
    int order() const { return m_order; }
    void setOrder(int order) { m_order = order; }
    int takeOrder() { return m_order++; }

private:
    const GlobalScope& m_global;
    CompileErrors& m_errors;
    Emitter& m_emitter;
    Program& m_program;
    std::vector<Scope> m_scopes;
    int m_order = 0;
    bool m_autoDeclare = false;
};

} // namespace kestrelon::engine::compiler
