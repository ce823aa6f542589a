#pragma once
// Subcommands register themselves: each <Name>Command.cpp ends with
//   KESTRELON_CLI_COMMAND(info, "Load a history and describe it", runInfo);
// where runInfo is int(const kestrelon::cli::Arguments&, std::ostream& out, std::ostream& err).

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelon::cli {

// Parsed command line of one subcommand: positional arguments and --options.
// "--name value" and "--name=value" give a value; a flag listed in flags takes none.
class Arguments {
public:
    Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags);

    const std::vector<std::string>& positional() const { return m_positional; }
    bool has(const std::string& option) const { return m_options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    const std::string& error() const { return m_error; } // non-empty when the line could not be parsed

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_options;
    std::string m_error;
};

using CommandHandler = std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

struct Command {
    std::string name;
    std::string summary;
    CommandHandler handler;
};

std::map<std::string, Command>& commandTable();

struct CommandRegistration {
    CommandRegistration(std::string name, std::string summary, CommandHandler handler)
    {
        commandTable()[name] = Command { name, std::move(summary), std::move(handler) };
    }
};

} // namespace kestrelon::cli

#define KESTRELON_CLI_COMMAND(name, summary, handler) \
    static const ::kestrelon::cli::CommandRegistration kestrelonCliCommand_##name(#name, summary, handler)
// A command whose name is no identifier ("walk-forward"): id names the registration only.
#define KESTRELON_CLI_COMMAND_NAMED(id, name, summary, handler) \
    static const ::kestrelon::cli::CommandRegistration kestrelonCliCommand_##id(name, summary, handler)
