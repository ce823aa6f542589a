/*
 * Drives the replay-report command in process: a helper hands the arguments to runCli with two
 * string streams and returns the exit status together with both texts. One test replays a report
 * over the daily EUR/USD history and looks for a closing deal and the totals; the other covers the
 * JSON form and the two failing statuses, 1 for a replay that breaks off and 2 for a command line
 * without its report.
 */
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrelon::cli {
namespace {

const std::string kHistory = std::string(KESTRELON_SHARED_DATA) + "/EURUSD_D.txt";
const std::string kReport = std::string(KESTRELON_SOURCE_DIR) + "/tests/core/results/fixtures/rumus2_short_report.xls";

int cli(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    std::ostringstream o;
    std::ostringstream e;
    const int status = runCli(args, o, e);
    out = o.str();
    err = e.str();
    return status;
}

TEST(ReplayReportCommand, ReplaysTheReportsDealsOnTheHistory)
{
    std::string out;
    std::string err;
    ASSERT_EQ(cli({ "replay-report", kHistory, kReport }, out, err), 0) << err;
    // Two EUR/USD positions (the GBP/USD row between them is skipped): 30 + 72 pips.
    EXPECT_NE(out.find("ЗАКРЫТИЕ -10000 EUR/USD 1.3530 Итог = 30$ (30п.)"), std::string::npos) << out;
    EXPECT_EQ(out.find("GBP/USD"), std::string::npos);
    EXPECT_NE(out.find("\nTradeCount: 2\n"), std::string::npos);
    EXPECT_NE(out.find("\nPipsProfit: 102\n"), std::string::npos);
}

TEST(ReplayReportCommand, JsonAndFailures)
{
    std::string out;
    std::string err;
    ASSERT_EQ(cli({ "replay-report", kHistory, kReport, "--json" }, out, err), 0) << err;
    // rfind with position 0 can match only at the very start, so this checks the prefix of the
    // JSON.
    EXPECT_EQ(out.rfind("{\"completed\":true,\"failedRow\":0,", 0), 0U) << out.substr(0, 200);
    EXPECT_NE(out.find("\"TradeCount\":2"), std::string::npos);

    // A file that is no report: the replay stops at row 0 with its error line.
    EXPECT_EQ(cli({ "replay-report", kHistory, kHistory }, out, err), 1);
    EXPECT_NE(out.find("Ошибка при обработке строки 0"), std::string::npos) << out;
    EXPECT_EQ(cli({ "replay-report", kHistory }, out, err), 2);
}

} // namespace
} // namespace kestrelon::cli
