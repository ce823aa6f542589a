#pragma once
// The options of the commands that open a history with its trading system (optimize,
// export-xpressanal, replay-report): the same as those of `run`.

#include "cli/CommandRegistry.h"
#include "core/script/TradingSystemSession.h"

namespace kestrelon::cli {

// HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT] [--min-candle N]
// [--last-candle N]; a usage error comes back as its message. Checked: candle numbers of 1 or
// more, a deposit above 0, a lot text of the lot box ("10000", "Дх2", at most 8 characters), a
// period name, a readable INI file, an existing trading-system file.
core::Result<core::SessionOptions> sessionOptionsFrom(const Arguments& args);

// An output option (--journal, -o as "o") naming a file that is one of the inputs (the positional
// files, --ts, --ini and extraInputs) is a usage error.
core::Result<void> refuseInputAsOutput(const Arguments& args, const std::string& outputOption,
                                       const std::vector<std::string>& extraInputs = {});

// --jobs N, 1 .. 1024; without it the number of cores.
core::Result<int> jobsOption(const Arguments& args);

// The value options above followed by a command's own.
std::vector<std::string> withSessionOptions(std::vector<std::string> own);

// The help line of one of the options above: "ts" (the file rules' default), "ini", "period",
// "deposit", "lot", "min-candle", "last-candle".
OptionHelp sessionOptionHelp(const std::string& name);
// The help lines of the session options in the order of run's usage: --ts (when asked), --ini,
// --period, --deposit, --lot, --min-candle, --last-candle; then more, a command's own.
std::vector<OptionHelp> sessionOptionsHelp(bool withTradingSystem, std::vector<OptionHelp> more = {});

using core::TradingSystemSession;

// The session's notices on standard error, one "notice: " line each.
void printNotices(const TradingSystemSession& session, std::ostream& err);

} // namespace kestrelon::cli
