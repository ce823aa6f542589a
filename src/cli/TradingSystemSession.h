#pragma once
// The options of the commands that open a history with its trading system (optimize,
// export-xpressanal, replay-report): the same as those of `run`.

#include "cli/CommandRegistry.h"
#include "core/script/TradingSystemSession.h"

namespace kestrelon::cli {

// HISTORY [--ts FILE] [--ini FILE] [--period NAME] [--deposit N] [--lot TEXT] [--min-candle N]
// [--last-candle N]; a usage error comes back as its message.
core::Result<core::SessionOptions> sessionOptionsFrom(const Arguments& args);

using core::TradingSystemSession;

} // namespace kestrelon::cli
