#include "cli/Cli.h"
#include "cli/CommandRegistry.h"
#include "cli/StopSignals.h"
#include "core/common/NumberFormat.h"
#include "core/common/StopRequest.h"

#include <cmath>
#include <memory>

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
    // --time-limit SECONDS, taken by every command: the stop of Ctrl+C once the time is up.
    std::vector<std::string> rest;
    std::optional<std::string> limitText;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--time-limit" && i + 1 < args.size()) {
            limitText = args[++i];
        } else if (args[i].rfind("--time-limit=", 0) == 0) {
            limitText = args[i].substr(13);
        } else {
            rest.push_back(args[i]);
        }
    }
    std::unique_ptr<TimeLimit> limit;
    if (limitText) {
        const auto seconds = core::parseReal(*limitText);
        if (!seconds || !(*seconds > 0.0) || *seconds > 1e9) {
            err << args[0] << ": --time-limit needs a number of seconds above 0, was \"" << *limitText << "\"\n";
            return 2;
        }
        limit = std::make_unique<TimeLimit>(std::chrono::duration<double>(*seconds));
    }
    const int status = it->second.handler(rest, out, err);
    limit.reset();
    // A command stopped by a signal or the time limit has printed what it had.
    return core::stopRequested() && status != 2 ? kStoppedStatus : status;
}

} // namespace kestrelon::cli
