// One line per available syntax: KESTRELON_FRONTEND(<Syntax enumerator>, <namespace>), where the
// namespace kestrelon::engine::<namespace> defines parseProgram and parseExpression (Frontend.h).
// Included twice by FrontendRegistry.cpp; no include guard on purpose.
KESTRELON_FRONTEND(PascalScript, pascal)
KESTRELON_FRONTEND(BasicScript, basic)
KESTRELON_FRONTEND(CppScript, cpp)
KESTRELON_FRONTEND(JScript, js)
