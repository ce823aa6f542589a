/*
 * Keeps the types, constants and functions that scripts can use, and gives host functions checked
 * access to their arguments. Functions are registered as PascalScript declaration text, which
 * declare() parses and resolves against the types and constants already present, so those have to
 * be added first. Entries live in member containers, and the index maps point into them by
 * normalised name. The CallContext methods convert arguments and turn failures into a ScriptError
 * that names the function.
 */
#include "engine/host/GlobalScope.h"

#include "engine/compiler/ConstantFolding.h"
#include "engine/frontends/pascal/PascalParser.h"
#include "engine/vm/Operators.h"

namespace kestrelon::engine {

namespace {

// A default value of a declaration: a number, a negative number, a quoted string, or the name of
// an already defined constant.
std::optional<Value> declarationDefault(const GlobalScope& scope, const ast::Expr& e)
{
    switch (e.kind) {
    case ast::ExprKind::Literal: return compiler::literalValue(static_cast<const ast::LiteralExpr&>(e));
    case ast::ExprKind::Unary: {
        const auto& u = static_cast<const ast::UnaryExpr&>(e);
        // Recursion takes care of the sign: `-5` arrives as Negate over the literal 5, which gives
        // 5 and then -5. A negated string or any operator other than minus has no value here.
        std::optional<Value> v = declarationDefault(scope, *u.operand);
        if (!v || u.op != ast::UnaryOp::Negate || !v->isNumber())
            return std::nullopt;
        return negateValue(*v);
    }
    case ast::ExprKind::Name: {
        const ConstantInfo* c = scope.findConstant(static_cast<const ast::NameExpr&>(e).name);
        if (!c)
            return std::nullopt;
        return c->value;
    }
    default: return std::nullopt;
    }
}

} // namespace

GlobalScope::GlobalScope()
{
    addStandardLibrary();
}

GlobalScope& GlobalScope::shared()
{
    // Built on the first call, which C++ makes thread-safe for the construction itself. All
    // callers get the same object, so whatever one of them adds is seen by the rest.
    static GlobalScope scope;
    return scope;
}

bool GlobalScope::nameTaken(const std::string& key) const
{
    // Constants and functions share one name space, while types have their own index and may reuse
    // a name. Expects a key already passed through nameKey(), not the raw spelling.
    return m_constantIndex.count(key) != 0 || m_functionIndex.count(key) != 0;
}

bool GlobalScope::addType(std::string_view name, TypeKind kind)
{
    std::string key = nameKey(name);
    if (m_typeIndex.count(key) != 0)
        return false;
    m_types.push_back({ std::string(name), kind });
    // The index points at the stored element, so the container must not move its elements when it
    // grows. The same holds for constants and functions.
    m_typeIndex[key] = &m_types.back();
    return true;
}

bool GlobalScope::addConstant(std::string_view name, std::string_view typeName, Value value)
{
    std::string key = nameKey(name);
    const TypeInfo* type = findType(typeName);
    if (!type || nameTaken(key))
        return false;
    // Takes the type name from the registered type, so the stored spelling does not depend on how
    // the caller wrote it.
    m_constants.push_back({ std::string(name), type->name, type->kind, std::move(value) });
    m_constantIndex[key] = &m_constants.back();
    return true;
}

std::optional<Diagnostic> GlobalScope::addFunction(std::string_view declaration, std::string_view category,
                                                   std::string_view description, HostFunction handler)
{
    FunctionInfo info;
    info.handler = std::move(handler);
    return declare(declaration, category, description, info);
}

std::optional<Diagnostic> GlobalScope::addFunction(std::string_view declaration, std::string_view category,
                                                   std::string_view description, DirectHostFunction function, void* context)
{
    FunctionInfo info;
    info.direct = function;
    // Only the pointer is kept. What it points to stays with the caller and has to live as long as
    // the function can be called.
    info.directContext = context;
    return declare(declaration, category, description, info);
}

// Parses the declaration into info (its handlers set already) and adds it.
std::optional<Diagnostic> GlobalScope::declare(std::string_view declaration, std::string_view category,
                                               std::string_view description, FunctionInfo& info)
{
    pascal::DeclarationResult parsed = pascal::parseDeclaration(decodeUtf8(declaration));
    if (!parsed.routine)
        return parsed.diagnostics.empty() ? Diagnostic { Severity::Error, 1, 1, "Declaration expected" }
                                          : parsed.diagnostics.front();
    const ast::Routine& r = *parsed.routine;
    // Positions refer to the declaration text, not to a script. Every failure below returns before
    // m_functions is touched, so a refused declaration leaves the scope as it was; only the
    // caller's local info has been partly filled.
    auto fail = [](ast::SourcePos pos, std::string message) {
        return Diagnostic { Severity::Error, pos.line, pos.column, std::move(message) };
    };
    std::string key = nameKey(r.name);
    if (nameTaken(key))
        return fail(r.pos, "Identifier redeclared: '" + r.name + "'");
    info.name = r.name;
    info.upperName = upperName(r.name);
    info.declaration = std::string(declaration);
    info.category = std::string(category);
    info.description = std::string(description);
    info.isFunction = r.isFunction;
    bool seenDefault = false;
    for (const ast::Param& p : r.params) {
        ParameterInfo param;
        param.name = p.name;
        // Any array parameter is simply of kind Array; the name of its element type is not looked
        // up.
        if (p.type.isArray) {
            param.type = TypeKind::Array;
            param.typeName = "Array";
        } else {
            const TypeInfo* t = findType(p.type.name);
            if (!t)
                return fail(p.type.pos, "Unknown type: '" + p.type.name + "'");
            param.type = t->kind;
            param.typeName = t->name;
        }
        param.mode = p.mode == ast::ParamMode::Var     ? ParameterMode::Var
                     : p.mode == ast::ParamMode::Const ? ParameterMode::Const
                                                       : ParameterMode::Value;
        if (p.defaultValue) {
            std::optional<Value> v = declarationDefault(*this, *p.defaultValue);
            if (!v)
                return fail(p.defaultValue->pos, "Constant expression expected");
            param.hasDefault = true;
            param.defaultValue = *v;
            seenDefault = true;
        } else {
            // Once a parameter has a default, all later ones need one too. Since only the last
            // name of a group gets the default, `(a: Integer = 1; b, c: Integer = 2)` fails at b.
            if (seenDefault)
                return fail(p.pos, "Default parameter required for '" + p.name + "'");
            // The parameter is not in the list yet, hence the + 1. For `(a, b: Integer; c: Integer
            // = 3)` the count goes 1, 2 and stays 2 at c, which is the number of arguments a call
            // must supply.
            info.requiredCount = info.params.size() + 1;
        }
        info.params.push_back(std::move(param));
    }
    if (r.isFunction) {
        const TypeInfo* t = findType(r.resultType.name);
        if (!t)
            return fail(r.resultType.pos, "Unknown type: '" + r.resultType.name + "'");
        info.resultType = t->kind;
        info.resultTypeName = t->name;
    }
    // info is moved from here and must not be read afterwards; the key was computed earlier from
    // the parsed name.
    m_functions.push_back(std::move(info));
    m_functionIndex[key] = &m_functions.back();
    return std::nullopt;
}

const ConstantInfo* GlobalScope::findConstant(std::string_view name) const
{
    auto it = m_constantIndex.find(nameKey(name));
    return it == m_constantIndex.end() ? nullptr : it->second;
}

const FunctionInfo* GlobalScope::findFunction(std::string_view name) const
{
    auto it = m_functionIndex.find(nameKey(name));
    return it == m_functionIndex.end() ? nullptr : it->second;
}

FunctionInfo* GlobalScope::findMutableFunction(std::string_view name)
{
    const std::string key = nameKey(name);
    // Searches the entries themselves, because findFunction() gives out const pointers only. Names
    // are unique by key, so the first match is the only one.
    for (FunctionInfo& f : m_functions) {
        if (nameKey(f.name) == key)
            return &f;
    }
    return nullptr;
}

bool GlobalScope::markReadsArgumentsOnly(std::string_view name)
{
    FunctionInfo* f = findMutableFunction(name);
    if (f == nullptr)
        return false;
    f->readsArgumentsOnly = true;
    return true;
}

bool GlobalScope::setReaderBinder(std::string_view name, ReaderBinder binder)
{
    FunctionInfo* f = findMutableFunction(name);
    // markReadsArgumentsOnly() has to come first, or the binder is refused. Procedures and
    // functions with a result other than Real are refused as well.
    if (f == nullptr || !f->readsArgumentsOnly || !f->isFunction || f->resultType != TypeKind::Real)
        return false;
    f->readerBinder = binder;
    return true;
}

const TypeInfo* GlobalScope::findType(std::string_view name) const
{
    auto it = m_typeIndex.find(nameKey(name));
    return it == m_typeIndex.end() ? nullptr : it->second;
}

std::vector<const ConstantInfo*> GlobalScope::constants() const
{
    std::vector<const ConstantInfo*> out;
    for (const ConstantInfo& c : m_constants)
        out.push_back(&c);
    return out;
}

std::vector<const FunctionInfo*> GlobalScope::functions() const
{
    std::vector<const FunctionInfo*> out;
    for (const FunctionInfo& f : m_functions) {
        // Functions whose names start with two underscores are left out of the listing, but
        // findFunction() still finds them.
        if (f.name.rfind("__", 0) != 0)
            out.push_back(&f);
    }
    return out;
}

std::vector<const TypeInfo*> GlobalScope::types() const
{
    std::vector<const TypeInfo*> out;
    for (const TypeInfo& t : m_types)
        out.push_back(&t);
    return out;
}

std::vector<const TypeInfo*> GlobalScope::classes() const
{
    std::vector<const TypeInfo*> out;
    for (const TypeInfo& t : m_types) {
        if (t.kind == TypeKind::Object)
            out.push_back(&t);
    }
    return out;
}

std::vector<std::string> GlobalScope::categories() const
{
    std::vector<std::string> out;
    // Goes through functions(), so a category that holds only hidden functions does not appear.
    // The order is that of first registration.
    for (const FunctionInfo* f : functions()) {
        bool seen = false;
        for (const std::string& c : out)
            seen = seen || c == f->category;
        if (!seen)
            out.push_back(f->category);
    }
    return out;
}

// ---- CallContext

void CallContext::fail(std::string_view message) const
{
    throw ScriptError(std::string(message));
}

void CallContext::argumentError(std::size_t index, const char* expected) const
{
    const Value& v = m_args[index];
    // Strings are quoted so that the text "5" can be told from the number 5. Index 1 with the
    // string abc reads: argument 2 must be a whole number, was "abc".
    std::string shown = v.isNull() ? "Null" : v.isString() ? "\"" + v.toText() + "\"" : v.displayText();
    throw ScriptError(m_function.name + ": argument " + std::to_string(index + 1) + " must be " + expected + ", was "
                      + shown);
}

std::int32_t CallContext::int32Arg(std::size_t index) const
{
    if (index >= m_args.size())
        argumentError(index, "a whole number");
    // The error of the conversion itself does not know the function or the argument, so it is
    // replaced by one that names both. The other numeric readers do the same.
    try {
        return m_args[index].toInt32();
    } catch (const ScriptError&) {
        argumentError(index, "a whole number");
    }
}

std::int64_t CallContext::int64Arg(std::size_t index) const
{
    if (index >= m_args.size())
        argumentError(index, "a whole number");
    try {
        return m_args[index].toInt64();
    } catch (const ScriptError&) {
        argumentError(index, "a whole number");
    }
}

double CallContext::realArg(std::size_t index) const
{
    if (index >= m_args.size())
        argumentError(index, "a number");
    try {
        return m_args[index].toReal();
    } catch (const ScriptError&) {
        argumentError(index, "a number");
    }
}

bool CallContext::booleanArg(std::size_t index) const
{
    if (index >= m_args.size())
        argumentError(index, "a boolean");
    // Null is turned down before the conversion is tried, so it never counts as false.
    if (m_args[index].isNull())
        argumentError(index, "a boolean");
    try {
        return m_args[index].toBoolean();
    } catch (const ScriptError&) {
        argumentError(index, "a boolean");
    }
}

std::string CallContext::textArg(std::size_t index) const
{
    if (index >= m_args.size())
        argumentError(index, "text");
    try {
        // Takes the display text whatever the kind of the value, so the argument does not have to
        // be a string.
        return m_args[index].displayText();
    } catch (const ScriptError&) {
        argumentError(index, "text");
    }
}

} // namespace kestrelon::engine
