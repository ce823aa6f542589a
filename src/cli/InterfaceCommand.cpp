// kestrelon-cli interface
//
// Prints the description of the script interface, the text the editor's help item opens as
// "Interface.txt": every constant, variable and function a trading-system script sees, with its
// meaning and an example. The bytes are those of the file (UTF-8, "\r\n" line breaks), so
// `kestrelon-cli interface > Interface.txt` writes the same file. Exit status 0; 2 for arguments.

#include "cli/CommandRegistry.h"
#include "core/script/ScriptInterface.h"

namespace kestrelon::cli {

namespace {

int runInterface(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    if (!argv.empty()) { // also --help: the usage
        err << "interface: no arguments expected\nusage: kestrelon-cli interface\n";
        return 2;
    }
    out << core::scriptInterfaceText();
    return 0;
}

} // namespace

KESTRELON_CLI_COMMAND(interface, "Print the description of the script interface (Interface.txt)", runInterface, {});

} // namespace kestrelon::cli
