/*
 * Maps each script syntax to its display name and back, comparing names through nameKey so letter
 * case does not matter.
 */
#include "engine/host/Syntax.h"

#include "engine/vm/Value.h"

namespace kestrelon::engine {

std::string_view syntaxName(Syntax syntax)
{
    switch (syntax) {
    case Syntax::PascalScript: return "PascalScript";
    case Syntax::CppScript: return "C++Script";
    case Syntax::JScript: return "JScript";
    case Syntax::BasicScript: return "BasicScript";
    }
    // Reached only by a value outside the enum, which then reads as PascalScript.
    return "PascalScript";
}

std::optional<Syntax> syntaxFromName(std::string_view name)
{
    std::string key = nameKey(name);
    for (Syntax s : { Syntax::PascalScript, Syntax::CppScript, Syntax::JScript, Syntax::BasicScript }) {
        if (nameKey(syntaxName(s)) == key)
            return s;
    }
    return std::nullopt;
}

} // namespace kestrelon::engine
