#pragma once
// The diagnostics of one compile, and its panic mode: error() records a diagnostic and abandons
// the construct being compiled by throwing CompileAbort; recover() catches that at a statement or
// declaration boundary, so compiling goes on with the next one and reports several errors per
// run, until kLimit diagnostics are collected (then the abort travels to the top).

#include "engine/ast/Ast.h"
#include "engine/host/Diagnostic.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrelon::engine::compiler {

struct CompileAbort { };

class CompileErrors {
public:
    static constexpr std::size_t kLimit = 20;

    [[noreturn]] void error(ast::SourcePos pos, std::string message)
    {
        if (m_diagnostics.size() < kLimit)
            m_diagnostics.push_back({ Severity::Error, pos.line, pos.column, std::move(message) });
        throw CompileAbort {};
    }
    bool any() const { return !m_diagnostics.empty(); }
    bool full() const { return m_diagnostics.size() >= kLimit; }
    std::vector<Diagnostic> take() { return std::move(m_diagnostics); }

    // Runs one statement or declaration; an error in it ends only it (unless the limit is reached).
    template <class Step>
    void recover(Step&& step)
    {
        try {
            step();
        } catch (const CompileAbort&) {
            if (full())
                throw;
        }
    }
    // Runs a whole unit (a routine, the main block): any error ends only it.
    template <class Step>
    void contain(Step&& step)
    {
        try {
            step();
        } catch (const CompileAbort&) {
        }
    }

private:
    std::vector<Diagnostic> m_diagnostics;
};

} // namespace kestrelon::engine::compiler
