#pragma once
// Subcommands register themselves: each <Name>Command.cpp ends with
//   KESTRELON_CLI_COMMAND(info, "Load a history and describe it", runInfo, kInfoOptions);
// where runInfo is int(const kestrelon::cli::Arguments&, std::ostream& out, std::ostream& err)
// and kInfoOptions lists every option of the command with a one-line description, in the order of
// its usage line (COMMAND --help prints them; the manual page is made from that help).

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelon::cli {

// Parsed command line of one subcommand: positional arguments and --options.
// "--name value" and "--name=value" give a value for an option listed in values ("o" is written
// "-o"); a flag listed in flags takes none. Any other "--name" is an error naming it and the
// nearest known option; a value given to a flag or missing for an option is an error too.
// "--help" and "-h" are always known: help() is then true and error() holds "help", so that a
// command prints its usage (runCli turns that into the answer to COMMAND --help).
class Arguments {
public:
    Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags,
              const std::vector<std::string>& values);

    bool help() const { return m_help; }

    const std::vector<std::string>& positional() const { return m_positional; }
    bool has(const std::string& option) const { return m_options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    const std::string& error() const { return m_error; } // non-empty when the line could not be parsed

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_options;
    std::string m_error;
    bool m_help = false;
};

// The known option nearest to name (edit distance within a third of it), empty when none is near.
std::string nearestOption(const std::string& name, const std::vector<std::string>& known);

using CommandHandler = std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

// One option in a command's help: as the usage line writes it ("--ts FILE") and what it does.
struct OptionHelp {
    std::string option;
    std::string text;
};

struct Command {
    std::string name;
    std::string summary;
    CommandHandler handler;
    std::vector<OptionHelp> options;
};

// The options every command takes besides its own (--time-limit, --help).
const std::vector<OptionHelp>& commonOptionHelp();
// A command's options and the common ones, one line each, the descriptions in one column:
//   "options:\n  --ts FILE  the trading-system file ...\n..."
std::string optionsText(const std::vector<OptionHelp>& options);

std::map<std::string, Command>& commandTable();

struct CommandRegistration {
    CommandRegistration(std::string name, std::string summary, CommandHandler handler, std::vector<OptionHelp> options)
    {
        commandTable()[name] = Command { name, std::move(summary), std::move(handler), std::move(options) };
    }
};

} // namespace kestrelon::cli

#define KESTRELON_CLI_COMMAND(name, summary, handler, options)                                                         \
    static const ::kestrelon::cli::CommandRegistration kestrelonCliCommand_##name(#name, summary, handler, options)
// A command whose name is no identifier ("walk-forward"): id names the registration only.
#define KESTRELON_CLI_COMMAND_NAMED(id, name, summary, handler, options)                                               \
    static const ::kestrelon::cli::CommandRegistration kestrelonCliCommand_##id(name, summary, handler, options)
