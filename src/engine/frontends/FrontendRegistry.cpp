/*
 * Builds a constant table of front ends by including FrontendList.h twice under different macro
 * definitions, first to declare each namespace's two parse functions and then to emit one table
 * row each, which findFrontend searches.
 */
#include "engine/frontends/Frontend.h"

#include <iterator>

namespace kestrelon::engine {

// The signatures must match the function pointers in Frontend.
#define KESTRELON_FRONTEND(syntax, ns)                                                                                 \
    namespace ns {                                                                                                     \
    ParseResult parseProgram(std::u32string_view source);                                                              \
    ExpressionResult parseExpression(std::u32string_view source);                                                      \
    }
#include "engine/frontends/FrontendList.h"
#undef KESTRELON_FRONTEND

namespace {

#define KESTRELON_FRONTEND(syntax, ns) Frontend { Syntax::syntax, &ns::parseProgram, &ns::parseExpression },
const Frontend kFrontends[] = {
#include "engine/frontends/FrontendList.h"
};
#undef KESTRELON_FRONTEND

} // namespace

const Frontend* findFrontend(Syntax syntax)
{
    // The result points into static storage, so callers must not delete it.
    for (const Frontend& frontend : kFrontends) {
        if (frontend.syntax == syntax)
            return &frontend;
    }
    return nullptr;
}

} // namespace kestrelon::engine
