/*
 * Turns the command line into checked SessionOptions and supplies the option names and help lines
 * that go with them. A command first builds its Arguments with withSessionOptions, then passes
 * them to sessionOptionsFrom, which stops at the first problem and returns it as a "usage" error.
 * refuseInputAsOutput and jobsOption read the same Arguments and report errors the same way. No
 * state is kept between calls apart from the constant help table.
 */
#include "cli/TradingSystemSession.h"

#include "core/common/NumberFormat.h"
#include "core/history/Periods.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace kestrelon::cli {

using namespace kestrelon::core;

std::vector<std::string> withSessionOptions(std::vector<std::string> own)
{
    // These names have to match those read by args.value in sessionOptionsFrom and, with "--" in
    // front, the entries of the help table.
    std::vector<std::string> names { "ts", "ini", "period", "deposit", "lot", "min-candle", "last-candle" };
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

OptionHelp sessionOptionHelp(const std::string& name)
{
    static const std::vector<OptionHelp> help {
        { "--ts FILE", "the trading-system file (default: the history's, as the workbench finds it)" },
        { "--ini FILE", "the program INI file: settings, default profile (default: built-in settings)" },
        { "--period NAME", "convert the history to this period, e.g. \"1 час\" (default: its own)" },
        { "--deposit N", "the start deposit in dollars, StartAccount (default 1000)" },
        { "--lot TEXT", "the lot: a lot such as 10000 or a deposit multiple such as Дх2 (default 10000)" },
        { "--min-candle N", "the first candle of the run, the profile's MinCandle (default 1)" },
        { "--last-candle N", "the candle where the run ends, LastCandle (default: the last one)" },
    };
    // Skips the "--" and compares the name together with the space after it, so a name that is
    // only the start of another finds nothing: "ts" compares "ts " with "ts " and matches, while
    // "min" compares "min-" with "min " and does not.
    for (const OptionHelp& entry : help)
        if (entry.option.compare(2, name.size() + 1, name + " ") == 0)
            return entry;
    // An unlisted name still gets a line, with an empty description.
    return { "--" + name, "" };
}

std::vector<OptionHelp> sessionOptionsHelp(bool withTradingSystem, std::vector<OptionHelp> more)
{
    std::vector<OptionHelp> help;
    if (withTradingSystem)
        help.push_back(sessionOptionHelp("ts"));
    for (const char* name : { "ini", "period", "deposit", "lot", "min-candle", "last-candle" })
        help.push_back(sessionOptionHelp(name));
    help.insert(help.end(), more.begin(), more.end());
    return help;
}

namespace {

Error usageError(std::string message)
{
    return makeError("usage", std::move(message));
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "Дх2" is
    // five bytes, D0 94 D1 85 32, and counts as 3.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return count;
}

// A lot text of the main window's lot box: a lot ("10000") or a deposit multiple ("Дх2"), at most
// 8 characters.
bool isLotText(std::string_view text)
{
    static constexpr std::string_view kMultiple = "Дх";
    if (text.rfind(kMultiple, 0) == 0)
        text.remove_prefix(kMultiple.size());
    // The prefix is gone by now, so "Дх" alone is empty and fails. The limit here covers just the
    // digits; sessionOptionsFrom has already applied it to the whole text.
    if (text.empty() || characterCount(text) > 8)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Result<SessionOptions> sessionOptionsFrom(const Arguments& args)
{
    if (!args.error().empty())
        return usageError(args.error());
    // Only the first positional argument is used; a command that allows no others must check that
    // itself, as walk-forward does.
    if (args.positional().empty())
        return usageError("a history file expected");
    SessionOptions options;
    options.history = args.positional().front();
    options.tradingSystem = args.value("ts");
    options.ini = args.value("ini");
    options.period = args.value("period");
    options.deposit = args.value("deposit");
    options.lot = args.value("lot");
    options.minCandle = args.value("min-candle");
    options.lastCandle = args.value("last-candle");
    // Both candle options share one check, and the address of the current one tells which name
    // goes into the message. An option that was not given stays empty, leaving the default to the
    // session.
    for (const auto* option : { &options.minCandle, &options.lastCandle }) {
        if (!*option)
            continue;
        const auto number = parseInteger(**option);
        // The upper bound keeps the number within a 32-bit signed integer.
        if (!number || *number < 1 || *number > std::numeric_limits<std::int32_t>::max())
            return usageError("--" + std::string(option == &options.minCandle ? "min-candle" : "last-candle")
                              + " needs a candle number of 1 or more, was \"" + **option + "\"");
    }
    if (options.deposit) {
        const auto deposit = parseReal(*options.deposit);
        // Written as a negated "greater than" so that a NaN would be refused too; "<= 0.0" would
        // let it through.
        if (!deposit || !(*deposit > 0.0))
            return usageError("--deposit needs a number above 0, was \"" + *options.deposit + "\"");
    }
    // Length is tested before form, so an overlong text gets the message that names the limit. The
    // prefix counts here: "Дх" leaves room for six digits.
    if (options.lot && characterCount(*options.lot) > 8)
        return usageError("--lot needs a lot such as 10000 or Дх2 of at most 8 characters, was \"" + *options.lot + "\"");
    if (options.lot && !isLotText(*options.lot))
        return usageError("--lot needs a lot such as 10000 or Дх2, was \"" + *options.lot + "\"");
    if (options.period && periodName(*options.period).empty())
        return usageError("unknown period \"" + *options.period + "\"");
    if (options.ini) {
        std::error_code error;
        // The error_code overload turns a failed lookup into false instead of an exception; access
        // then tests read permission, which the file type does not show.
        if (!std::filesystem::is_regular_file(*options.ini, error) || ::access(options.ini->c_str(), R_OK) != 0)
            return usageError("no readable INI file \"" + *options.ini + "\"");
    }
    // The program would take the template for a trading-system file that does not exist; a file
    // named on the command line that is not there is a mistake of the command.
    if (options.tradingSystem && !std::filesystem::is_regular_file(*options.tradingSystem))
        return usageError("trading-system file not found: " + *options.tradingSystem);
    return options;
}

void printNotices(const TradingSystemSession& session, std::ostream& err)
{
    for (const std::string& notice : session.notices())
        err << "notice: " << notice << "\n";
}

Result<void> refuseInputAsOutput(const Arguments& args, const std::string& outputOption,
                                 const std::vector<std::string>& extraInputs)
{
    const std::optional<std::string> output = args.value(outputOption);
    // Without the output option nothing can be overwritten.
    if (!output)
        return {};
    std::vector<std::string> inputs = args.positional();
    for (const char* option : { "ts", "ini" })
        if (auto path = args.value(option))
            inputs.push_back(*path);
    inputs.insert(inputs.end(), extraInputs.begin(), extraInputs.end());
    namespace fs = std::filesystem;
    for (const std::string& input : inputs) {
        std::error_code error;
        // An existing output is compared by file identity, so another spelling of the path, a
        // symbolic link or a hard link to an input is found as well. An output not yet created has
        // no identity, so the resolved paths are compared instead.
        const bool same = fs::exists(*output, error)
                              ? fs::equivalent(*output, input, error)
                              : fs::weakly_canonical(*output, error) == fs::weakly_canonical(input, error);
        if (same && !error)
            return usageError(std::string(outputOption == "o" ? "-" : "--") + outputOption + " \"" + *output
                              + "\" is one of the inputs");
    }
    return {};
}

Result<int> jobsOption(const Arguments& args)
{
    const auto text = args.value("jobs");
    // hardware_concurrency may return 0 when the number is unknown; max keeps at least one job.
    if (!text)
        return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    const auto number = parseInteger(*text);
    if (!number || *number < 1 || *number > 1024)
        return makeError("usage", "--jobs needs a whole number from 1, was \"" + *text + "\"");
    return static_cast<int>(*number);
}

} // namespace kestrelon::cli
