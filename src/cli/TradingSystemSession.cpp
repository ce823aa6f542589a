#include "cli/TradingSystemSession.h"

#include "core/common/NumberFormat.h"

#include <filesystem>

namespace kestrelon::cli {

using namespace kestrelon::core;

Result<SessionOptions> sessionOptionsFrom(const Arguments& args)
{
    if (!args.error().empty())
        return makeError("usage", args.error());
    if (args.positional().empty())
        return makeError("usage", "a history file expected");
    SessionOptions options;
    options.history = args.positional().front();
    options.tradingSystem = args.value("ts");
    options.ini = args.value("ini");
    options.period = args.value("period");
    options.deposit = args.value("deposit");
    options.lot = args.value("lot");
    options.minCandle = args.value("min-candle");
    options.lastCandle = args.value("last-candle");
    for (const auto* option : { &options.minCandle, &options.lastCandle })
        if (*option && !parseInteger(**option))
            return makeError("usage", "--" + std::string(option == &options.minCandle ? "min-candle" : "last-candle")
                                          + " needs a whole number, was \"" + **option + "\"");
    if (options.deposit && !parseReal(*options.deposit))
        return makeError("usage", "--deposit needs a number, was \"" + *options.deposit + "\"");
    if (options.tradingSystem && !std::filesystem::is_regular_file(*options.tradingSystem))
        return makeError("usage", "trading-system file not found: " + *options.tradingSystem);
    return options;
}

} // namespace kestrelon::cli
