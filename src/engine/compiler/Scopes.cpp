#include "engine/compiler/Scopes.h"

namespace kestrelon::engine::compiler {

namespace {

// The global unit's names live in the instance scope under a key no script name can have.
std::string globalUnitKey(const std::string& key)
{
    return key + "\x01";
}

} // namespace

Symbol* Scopes::lookup(const std::string& key)
{
    for (std::size_t i = m_scopes.size(); i-- > 0;) {
        Scope& scope = m_scopes[i];
        auto it = scope.names.find(key);
        if (it == scope.names.end())
            continue;
        const bool innermost = i + 1 == m_scopes.size();
        if (!innermost && it->second.kind != Symbol::Kind::Routine && it->second.order >= scope.innerLimit)
            continue;
        // A host variable named by the script (the instance scope holds them, below globalBase).
        if (i == 0 && it->second.kind == Symbol::Kind::Variable && it->second.slot < m_program.hostVariablesUsed.size())
            m_program.hostVariablesUsed[it->second.slot] = true;
        return &it->second;
    }
    return nullptr;
}

Symbol* Scopes::lookupName(const std::string& name, ast::SourcePos pos)
{
    const std::string key = nameKey(name);
    if (Symbol* s = lookup(key))
        return s;
    // The global unit: constants and functions become symbols of the outermost scope on first use.
    if (const ConstantInfo* c = m_global.findConstant(name)) {
        Symbol s;
        s.kind = Symbol::Kind::Constant;
        s.name = c->name;
        s.type = c->type;
        s.typeName = c->typeName;
        s.constant = c->value;
        return &instance().names.emplace(globalUnitKey(key), std::move(s)).first->second;
    }
    if (const FunctionInfo* f = m_global.findFunction(name)) {
        Symbol s;
        s.kind = Symbol::Kind::Host;
        s.name = f->name;
        s.host = f;
        s.type = f->resultType;
        s.typeName = f->resultTypeName;
        return &instance().names.emplace(globalUnitKey(key), std::move(s)).first->second;
    }
    if (m_autoDeclare) {
        Symbol s;
        s.kind = Symbol::Kind::Variable;
        s.name = name;
        s.storage = Symbol::Storage::Global;
        s.slot = m_emitter.newGlobal();
        s.order = -1;
        m_program.globalInitialValues.push_back({ s.slot, Value::null() });
        m_program.globals.push_back({ name, s.slot, TypeKind::Variant, "Variant", false, {} });
        m_program.globalIndex[key] = m_program.globals.size() - 1;
        // Created in the script's global scope (index 1).
        return &m_scopes[1].names.emplace(key, std::move(s)).first->second;
    }
    m_errors.error(pos, "Undeclared identifier: '" + name + "'");
}

void Scopes::declare(ast::SourcePos pos, const std::string& name, Symbol symbol)
{
    const std::string key = nameKey(name);
    Scope& scope = innermost();
    if (scope.names.count(key) != 0)
        m_errors.error(pos, "Identifier redeclared: '" + name + "'");
    // The script's global scope shares the instance scope with the host's variables.
    if (m_scopes.size() == 2 && instance().names.count(key) != 0)
        m_errors.error(pos, "Identifier redeclared: '" + name + "'");
    symbol.name = name;
    symbol.order = m_order++;
    scope.names.emplace(key, std::move(symbol));
}

} // namespace kestrelon::engine::compiler
