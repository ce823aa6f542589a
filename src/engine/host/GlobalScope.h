#pragma once
// GlobalScope: the one scope shared by every script instance. It holds the standard library
// (types, constants, functions) and whatever the host adds: named constants with a script type
// and a value, and host functions given by a PascalScript declaration text, a category, a
// description and a call handler.
//
// Registration happens at program start, before instances compile against the scope; the scope
// is not synchronised, so do not add names while another thread compiles. Entries are never
// removed and their addresses are stable: compiled programs bind calls to them once, so a call
// costs no name lookup.
//
// A host function's handler runs with the arguments in declaration order, trailing defaults
// filled in and each argument converted to its declared parameter type (integer -> a whole
// number, Int32 when it fits else Int64; real -> Real; string -> String; boolean -> Boolean;
// variant -> unchanged). Arguments of var parameters are written back into the script's
// variables after the handler returns, so a handler may assign them. A handler reports a failure
// by throwing ScriptError (CallContext::fail, or a failed Value conversion); the script then
// stops with that run-time error.
//
// Hot functions take two faster forms:
//  - a direct handler: a plain function and a context pointer given at registration, called
//    without std::function (same contract as a handler);
//  - a reader: for a call whose arguments are all constants, the function's ReaderBinder may hand
//    the compiler, once, a function that computes the call's result from a context and one whole
//    number without any arguments (Get of a plain candle field). Such a call then costs one
//    instruction and one plain function call.

#include "engine/host/Diagnostic.h"
#include "engine/vm/Value.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrelon::engine {

class ScriptInstance;
class CallContext;

// The compile-time kind of a script type name (Integer covers Byte, Word, Longint, TColor...).
enum class TypeKind : unsigned char { Variant, Integer, Real, Boolean, String, Char, Array, Object, Enum };

struct TypeInfo {
    std::string name; // as registered ("Integer", "TPenStyle")
    TypeKind kind = TypeKind::Variant;
};

struct ConstantInfo {
    std::string name;
    std::string typeName;
    TypeKind type = TypeKind::Variant;
    Value value;
};

enum class ParameterMode : unsigned char { Value, Var, Const };

struct ParameterInfo {
    std::string name;
    std::string typeName;
    TypeKind type = TypeKind::Variant;
    ParameterMode mode = ParameterMode::Value;
    bool hasDefault = false;
    Value defaultValue;
};

using HostFunction = std::function<Value(CallContext&)>;
using DirectHostFunction = Value (*)(void* context, CallContext& call);

// The result of one constant call, computed without arguments: read(context, operand) is the
// call's value (a real). A reader may fail like a handler (ScriptError, the message as the
// handler's); it must not change the script (no compiling, clearing or adding variables).
struct HostReader {
    double (*read)(const void* context, std::int64_t operand) = nullptr;
    const void* context = nullptr;
    std::int64_t operand = 0;
};
// Asked at compile time for a call whose arguments (defaults filled in, each converted to its
// parameter type) are all constants: a reader that yields what the handler would return for them,
// or nullopt to keep the general call.
using ReaderBinder = std::optional<HostReader> (*)(std::span<const Value> arguments);

struct FunctionInfo {
    std::string name;        // as declared ("SingleCourse_ON")
    std::string upperName;   // "SINGLECOURSE_ON", what the handler sees as the called name
    std::string declaration; // the declaration text as given
    std::string category;
    std::string description;
    bool isFunction = false; // false: a procedure, the call yields no value
    std::vector<ParameterInfo> params;
    std::string resultTypeName;
    TypeKind resultType = TypeKind::Variant;
    std::size_t requiredCount = 0; // parameters before the first default
    HostFunction handler;
    DirectHostFunction direct = nullptr; // called instead of handler when set
    void* directContext = nullptr;
    ReaderBinder readerBinder = nullptr; // functions returning a real that only read their arguments
    // The handler only reads its arguments: a call whose arguments are all constants may hand it
    // the compiled program's constants themselves instead of copies.
    bool readsArgumentsOnly = false;
};

// What a host handler sees of one call.
class CallContext {
public:
    CallContext(const FunctionInfo& function, std::span<Value> args, ScriptInstance* instance)
        : m_function(function), m_args(args), m_instance(instance)
    {
    }

    std::string_view name() const { return m_function.upperName; }
    const FunctionInfo& function() const { return m_function; }
    std::size_t argCount() const { return m_args.size(); }
    // Writable: the value left in a var parameter's argument goes back to the script variable.
    Value& arg(std::size_t index) { return m_args[index]; }
    std::span<Value> args() { return m_args; }
    // The instance whose script is running (for writing variables during the call); may be null
    // when a host function is called outside an instance.
    ScriptInstance* instance() const { return m_instance; }

    // Argument readers with one message shape on failure:
    //   SetLot: argument 1 must be a whole number, was "abc"
    std::int32_t int32Arg(std::size_t index) const;
    std::int64_t int64Arg(std::size_t index) const;
    double realArg(std::size_t index) const;
    bool booleanArg(std::size_t index) const;
    std::string textArg(std::size_t index) const; // UTF-8; Null and Empty give ""

    [[noreturn]] void fail(std::string_view message) const; // throws ScriptError(message)

private:
    [[noreturn]] void argumentError(std::size_t index, const char* expected) const;

    const FunctionInfo& m_function;
    std::span<Value> m_args;
    ScriptInstance* m_instance;
};

class GlobalScope {
public:
    // A scope holding the standard library (types, constants, colours, pen styles, functions).
    GlobalScope();
    GlobalScope(const GlobalScope&) = delete;
    GlobalScope& operator=(const GlobalScope&) = delete;

    // The process-wide scope, created on first use.
    static GlobalScope& shared();

    // Adds a constant. The type name is looked up among the registered types (case-insensitive).
    // Returns false, changing nothing, when the name already exists (the first definition wins)
    // or the type is unknown.
    bool addConstant(std::string_view name, std::string_view typeName, Value value);

    // Adds a function from its PascalScript declaration, e.g.
    //   "function Get(Param: integer = 6; CandlesCnt: integer = 1): real"
    // Defaults may be numbers, negative numbers, quoted strings or names of existing constants.
    // Returns the parse error when the declaration is invalid (nothing is added then). A second
    // function with an existing name replaces nothing and reports "identifier redeclared".
    std::optional<Diagnostic> addFunction(std::string_view declaration, std::string_view category,
                                          std::string_view description, HostFunction handler);
    // The same with a direct handler: function(context, call) on every call.
    std::optional<Diagnostic> addFunction(std::string_view declaration, std::string_view category,
                                          std::string_view description, DirectHostFunction function, void* context);

    // Adds a type name (alias of a kind), e.g. an enumeration type "TPenStyle" -> Enum.
    bool addType(std::string_view name, TypeKind kind);

    const ConstantInfo* findConstant(std::string_view name) const;
    const FunctionInfo* findFunction(std::string_view name) const;
    // Marks a function whose handler never writes its arguments (FunctionInfo::readsArgumentsOnly).
    bool markReadsArgumentsOnly(std::string_view name);
    // Gives a function whose declared result is a real and that only reads its arguments (marked
    // so) a binder for its constant calls. False when there is no such function.
    bool setReaderBinder(std::string_view name, ReaderBinder binder);
    const TypeInfo* findType(std::string_view name) const;

    // Registration order, for the editor's tree.
    std::vector<const ConstantInfo*> constants() const;
    std::vector<const FunctionInfo*> functions() const;
    std::vector<const TypeInfo*> types() const;
    std::vector<const TypeInfo*> classes() const; // the object types (TStringList...)
    std::vector<std::string> categories() const;  // distinct function categories, first-seen order

    // ShowMessage(Msg) hands its text here (the workbench shows it in a box); unset: ignored.
    void setMessageSink(std::function<void(const std::string&)> sink) { m_messageSink = std::move(sink); }
    const std::function<void(const std::string&)>& messageSink() const { return m_messageSink; }

private:
    void addStandardLibrary();
    std::optional<Diagnostic> declare(std::string_view declaration, std::string_view category,
                                      std::string_view description, FunctionInfo& info);
    FunctionInfo* findMutableFunction(std::string_view name);
    bool nameTaken(const std::string& key) const;

    std::deque<ConstantInfo> m_constants;
    std::deque<FunctionInfo> m_functions;
    std::deque<TypeInfo> m_types;
    std::unordered_map<std::string, const ConstantInfo*> m_constantIndex;
    std::unordered_map<std::string, const FunctionInfo*> m_functionIndex;
    std::unordered_map<std::string, const TypeInfo*> m_typeIndex;
    std::function<void(const std::string&)> m_messageSink;
    std::atomic<std::uint32_t> m_randomSeed { 0 }; // Random / Randomize (Delphi's generator)
};

} // namespace kestrelon::engine
