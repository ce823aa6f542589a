#pragma once
// Asking the desktop to open a document with its default application (the XpressAnal workbook,
// an exported journal sheet). The request is fire-and-forget: callers ignore a failure, as the
// program always has; the result is only for tests and diagnostics.
//
// DesktopOpener starts "xdg-open" with the path as its single argument through fork and exec, never
// through a shell, so no character of the path is interpreted. A path beginning with "-" is passed
// as "./-..." so it cannot be read as an option. The opener is detached (double fork): it never
// blocks the caller and leaves no zombie process.

#include <string>

namespace kestrelon::core {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // true when the request was handed to the desktop.
    virtual bool open(const std::string& path) = 0;
};

class DesktopOpener final : public ShellOpener {
public:
    explicit DesktopOpener(std::string program = "xdg-open") : m_program(std::move(program)) { }
    bool open(const std::string& path) override;

private:
    std::string m_program;
};

} // namespace kestrelon::core
