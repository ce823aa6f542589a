#pragma once
// What the command-line tests share: running a command in-process, and a temporary folder that is
// removed with its contents when the test ends.

#include "cli/Cli.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrelon::cli::testsupport {

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

inline CliRun cli(std::vector<std::string> args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCli(args, out, err);
    return { status, out.str(), err.str() };
}

// A fresh folder under the system's temporary folder, named after the test area, the process and a
// counter, so suites run at the same time never share one.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path()
                 / ("kestrelon-" + prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { std::filesystem::remove_all(m_path); }

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }
    // Writes text as the file name and returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }

private:
    std::filesystem::path m_path;
};

} // namespace kestrelon::cli::testsupport
