/*
 * Turns a command line into one call of a registered command and its exit status. Commands enter a
 * shared table during static initialization, and runCli looks the first argument up there. It
 * answers help requests itself, using the usage text the handler prints, and takes the time limit
 * out of the arguments before the handler sees them. Handlers parse what remains with Arguments,
 * which records the first problem as text instead of throwing, so a handler has to check error()
 * before using the options.
 */
#include "cli/Cli.h"
#include "cli/CommandRegistry.h"
#include "cli/StopSignals.h"
#include "core/common/NumberFormat.h"
#include "core/common/ProgramVersion.h"
#include "core/common/StopRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>

namespace kestrelon::cli {

// The table is a local static because registrations in other source files run before main in no
// fixed order; the first one to call this creates it. The map also keeps the usage list sorted by
// name.
std::map<std::string, Command>& commandTable()
{
    static std::map<std::string, Command> table;
    return table;
}

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                     const std::vector<std::string>& values)
{
    const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto unknown = [&](const std::string& written, const std::string& name) {
        std::vector<std::string> known = flags;
        known.insert(known.end(), values.begin(), values.end());
        known.push_back("help");
        known.push_back("time-limit");
        std::string message = "unknown option " + written;
        // The one-letter option is suggested as "-o", the long ones with two dashes.
        if (const std::string nearest = nearestOption(name, known); !nearest.empty())
            message += " (did you mean " + std::string(nearest == "o" ? "-" : "--") + nearest + "?)";
        return message;
    };
    // An error ends the parse, but a help request, which fills m_error too, lets it go on.
    for (std::size_t i = 0; i < args.size() && (m_error.empty() || m_help); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            m_help = true;
            m_error = "help";
        } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            std::string name = arg.substr(2);
            std::optional<std::string> given;
            // Only the first "=" splits, so "--ts=a=b" gives ts the value "a=b", and "--ts=" gives
            // it an empty value.
            if (auto eq = name.find('='); eq != std::string::npos) {
                given = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            if (listed(flags, name)) {
                if (given)
                    m_error = "option --" + name + " takes no value";
                else
                    m_options[name] = "";
            } else if (listed(values, name) && name != "o") {
                if (given)
                    m_options[name] = *given;
                else if (i + 1 < args.size())
                    m_options[name] = args[++i];
                else
                    m_error = "option --" + name + " needs a value";
            } else {
                m_error = unknown("--" + name, name);
            }
        } else if (arg == "-o" && listed(values, "o")) {
            if (i + 1 < args.size())
                m_options["o"] = args[++i];
            else
                m_error = "option -o needs a value";
        } else if (arg.size() > 1 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1]))) {
            m_error = unknown(arg, arg.substr(1));
        } else {
            // "-", "--" and negative numbers such as "-5" also end here, since no letter follows
            // the first dash.
            m_positional.push_back(arg);
        }
    }
}

std::string nearestOption(const std::string& name, const std::vector<std::string>& known)
{
    std::string best;
    // The bound is exclusive: for "perod" it is max(1, 5 / 3) + 1 = 2, so "period" at distance 1
    // is accepted. On a tie the earlier candidate stays.
    std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 3) + 1; // near: a third of the name
    for (const std::string& candidate : known) {
        // Levenshtein distance, one row at a time.
        std::vector<std::size_t> row(candidate.size() + 1);
        for (std::size_t j = 0; j < row.size(); ++j)
            row[j] = j;
        for (std::size_t i = 1; i <= name.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= candidate.size(); ++j) {
                // The old cell is saved before it is overwritten, as the next column needs it as
                // its diagonal.
                const std::size_t above = row[j];
                row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (name[i - 1] == candidate[j - 1] ? 0U : 1U) });
                diagonal = above;
            }
        }
        if (row.back() < bestDistance) {
            bestDistance = row.back();
            best = candidate;
        }
    }
    return best;
}

// A flag that was given yields an empty string, an absent option nullopt.
std::optional<std::string> Arguments::value(const std::string& option) const
{
    auto it = m_options.find(option);
    if (it == m_options.end())
        return std::nullopt;
    return it->second;
}

const std::vector<OptionHelp>& commonOptionHelp()
{
    static const std::vector<OptionHelp> common {
        { "--time-limit SECONDS", "stop as Ctrl+C does once SECONDS have passed (exit status 130)" },
        { "-h, --help", "print this help and exit" },
    };
    return common;
}

std::string optionsText(const std::vector<OptionHelp>& options)
{
    std::vector<OptionHelp> all = options;
    all.insert(all.end(), commonOptionHelp().begin(), commonOptionHelp().end());
    // The descriptions start in one column; an option too long for it keeps two spaces.
    constexpr std::size_t kWidest = 24;
    // "--time-limit SECONDS" is in every list, so the column is at least 20 wide.
    std::size_t column = 0;
    for (const OptionHelp& entry : all)
        if (entry.option.size() <= kWidest)
            column = std::max(column, entry.option.size());
    std::string text = "options:\n";
    // At width 20, "-h, --help" (10 characters) is followed by 20 - 10 + 2 = 12 spaces.
    for (const OptionHelp& entry : all)
        text += "  " + entry.option + std::string(std::max(column, entry.option.size()) - entry.option.size() + 2, ' ')
                + entry.text + "\n";
    return text;
}

static void printUsage(std::ostream& out)
{
    out << "usage: kestrelon-cli COMMAND [ARGS...]\n"
           "       kestrelon-cli --version\n\ncommands:\n";
    for (const auto& [name, command] : commandTable())
        out << "  " << name << "  " << command.summary << "\n";
    out << "\nEvery command takes --help (-h) and --time-limit SECONDS.\n";
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // A bare call is a usage error (err, status 2), while a help request succeeds on out.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        out << core::versionLine("kestrelon-cli") << "\n";
        return 0;
    }
    auto it = commandTable().find(args[0]);
    if (it == commandTable().end()) {
        err << "unknown command: " << args[0] << "\n";
        printUsage(err);
        return 2;
    }
    // COMMAND --help / -h: the command answers a help request with its usage (as for any usage
    // error); that usage goes to standard output and the status is 0.
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Help is looked for before the time limit is checked, so it wins even beside a bad limit.
        if (args[i] == "--help" || args[i] == "-h") {
            std::ostringstream quiet;
            std::ostringstream usage;
            // The handler gets "--help" alone, so its parse stops with the error "help" and it
            // prints its usage without doing any work. Its status is dropped.
            it->second.handler({ "--help" }, quiet, usage);
            const std::string text = usage.str();
            // Cuts off what the handler writes before its usage, such as "eval: help".
            const std::size_t at = text.find("usage: ");
            out << (at == std::string::npos ? "usage: kestrelon-cli " + args[0] + "\n" : text.substr(at));
            out << it->second.summary << ".\n\n" << optionsText(it->second.options);
            return 0;
        }
    }
    // --time-limit SECONDS, taken by every command: the stop of Ctrl+C once the time is up.
    std::vector<std::string> rest;
    std::optional<std::string> limitText;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--time-limit" && i + 1 < args.size()) {
            limitText = args[++i];
        } else if (args[i].rfind("--time-limit=", 0) == 0) {
            // 13 is the length of "--time-limit=".
            limitText = args[i].substr(13);
        } else {
            rest.push_back(args[i]);
        }
    }
    std::unique_ptr<TimeLimit> limit;
    if (limitText) {
        const auto seconds = core::parseReal(*limitText);
        // Written as !(x > 0) so that a NaN would be refused too.
        if (!seconds || !(*seconds > 0.0) || *seconds > 1e9) {
            err << args[0] << ": --time-limit needs a number of seconds above 0, was \"" << *limitText << "\"\n";
            return 2;
        }
        limit = std::make_unique<TimeLimit>(std::chrono::duration<double>(*seconds));
    }
    const int status = it->second.handler(rest, out, err);
    // The limit covers the handler alone and is destroyed before the stop state is read. A stop
    // then replaces status 0 or 1, but a usage error keeps its 2.
    limit.reset();
    // A command stopped by a signal or the time limit has printed what it had.
    return core::stopRequested() && status != 2 ? kStoppedStatus : status;
}

} // namespace kestrelon::cli
