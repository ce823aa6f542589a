#pragma once
// kestrelon-cli run ... --path-report: the trading system run twice, with the program's path
// inside a candle and with the opposite one (core/analysis/PathSensitivity.h), and the report of
// the candles where the assumption decided an execution, the deals that differ and both sets of
// statistics.

#include "core/script/TradingSystemSession.h"

#include <ostream>

namespace kestrelon::cli {

int runPathReport(const core::SessionOptions& options, bool json, std::ostream& out, std::ostream& err);

} // namespace kestrelon::cli
