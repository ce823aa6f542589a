#pragma once
// The class module: TStringList (with TStrings and TObject as its ancestors), the one library
// class trading scripts find useful. The compiler reaches objects through four hidden library
// functions: __New(class), __Invoke(object, member, args...), __SetMember(object, member, value,
// indices...) and __Is(class, object); member names are resolved when the call runs.

#include <string>
#include <unordered_set>

namespace kestrelon::engine {
class GlobalScope;
}

namespace kestrelon::engine::stdlib {

void addClasses(GlobalScope& scope);
// Upper-case member names of every library class (for bare names inside `with`).
const std::unordered_set<std::string>& classMemberNames();

} // namespace kestrelon::engine::stdlib
