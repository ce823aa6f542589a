#include "cli/Cli.h"
#include "cli/CommandRegistry.h"

namespace kestrelon::cli {

std::map<std::string, Command>& commandTable()
{
    static std::map<std::string, Command> table;
    return table;
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            std::string name = arg.substr(2);
            auto eq = name.find('=');
            if (eq != std::string::npos) {
                m_options[name.substr(0, eq)] = name.substr(eq + 1);
                continue;
            }
            bool isFlag = false;
            for (const auto& flag : flags)
                isFlag = isFlag || flag == name;
            if (isFlag) {
                m_options[name] = "";
            } else if (i + 1 < args.size()) {
                m_options[name] = args[++i];
            } else {
                m_error = "option --" + name + " needs a value";
            }
        } else if (arg == "-o" && i + 1 < args.size()) {
            m_options["o"] = args[++i];
        } else {
            m_positional.push_back(arg);
        }
    }
}

std::optional<std::string> Arguments::value(const std::string& option) const
{
    auto it = m_options.find(option);
    if (it == m_options.end())
        return std::nullopt;
    return it->second;
}

static void printUsage(std::ostream& out)
{
    out << "usage: kestrelon-cli COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& [name, command] : commandTable())
        out << "  " << name << "  " << command.summary << "\n";
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    auto it = commandTable().find(args[0]);
    if (it == commandTable().end()) {
        err << "unknown command: " << args[0] << "\n";
        printUsage(err);
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    return it->second.handler(rest, out, err);
}

} // namespace kestrelon::cli
