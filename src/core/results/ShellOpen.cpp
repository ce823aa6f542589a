#include "core/results/ShellOpen.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kestrelon::core {

bool DesktopOpener::open(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string argument = path.front() == '-' ? "./" + path : path;
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char> program(m_program.begin(), m_program.end());
    program.push_back('\0');
    std::vector<char> file(argument.begin(), argument.end());
    file.push_back('\0');
    char* const argv[] = { program.data(), file.data(), nullptr };

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The intermediate child starts the opener and leaves at once, so the opener is adopted
        // by init and the caller never waits for the desktop.
        const pid_t opener = fork();
        if (opener == 0) {
            execvp(argv[0], argv);
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kestrelon::core
