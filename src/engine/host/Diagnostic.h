#pragma once
// Compile diagnostics are data: the compiler collects them; the host shows the first error as
// "line:column" + message.

#include <string>

namespace kestrelon::engine {

enum class Severity : unsigned char { Error, Warning };

struct Diagnostic {
    Severity severity = Severity::Error;
    int line = 0;   // 1-based
    int column = 0; // 1-based, in characters
    std::string message;

    // The engine's position text, "line:column".
    std::string position() const { return std::to_string(line) + ":" + std::to_string(column); }
};

} // namespace kestrelon::engine
