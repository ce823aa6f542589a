// Intrabar-path sensitivity on a history of five candles. On candle 2 the system places a buy stop
// at 1.1050 with a take profit at 1.1100 and a stop loss at 1.1000, both linked to it and
// cancelling each other. Candle 3 is white (O 1.1020, L 1.0990, H 1.1110, C 1.1080): on the
// program's path O-L-H-C the price rises through 1.1050 after the low and goes on to 1.1100, so
// the take profit executes (+50 pips); on the opposite path O-H-L-C it rises through 1.1050 and
// 1.1110 first and falls to 1.1000 after, so the stop loss executes (-50 pips).

#include "core/analysis/PathSensitivity.h"
#include "AnalysisTestFiles.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::Bar;
using testing::TempFolder;

const char* kBracketSystem = R"(begin
  if Num = 2 then
  begin
    SetOrder(1.1050, 10000, 0, '');
    SetOrder(1.1100, -10000, 0, 'П/И/1 В/О/3 ');
    SetOrder(1.1000, -10000, 0, 'П/И/1 В/О/2 ');
  end;
end.
[Config]
SyntaxType=PascalScript
LayersCount=0
LoadCandles=0
Code_Candles=1
)";

class PathReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("EURUSD.txt", testing::hourlyHistory({ { 1.1000, 1.1010, 1.0990, 1.1000 },
                                                            { 1.1000, 1.1025, 1.0995, 1.1020 },
                                                            { 1.1020, 1.1110, 1.0990, 1.1080 },
                                                            { 1.1080, 1.1090, 1.1070, 1.1080 },
                                                            { 1.1080, 1.1090, 1.1070, 1.1085 } }));
        folder.write("bracket.pas", kBracketSystem);
        folder.write("program.ini", "[Config]\nEUR/USD_Spread=0\n");
        options.history = folder.file("EURUSD.txt");
        options.tradingSystem = folder.file("bracket.pas");
        options.ini = folder.file("program.ini");
    }
    TempFolder folder;
    SessionOptions options;
};

TEST_F(PathReportTest, FindsTheCandleWhereTheAssumptionChangesTheExit)
{
    auto report = comparePaths(options);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->candles, std::vector<int> { 3 });
    // the program's path: the take profit (order 2) executes
    ASSERT_EQ(report->program.decisions.size(), 1U);
    EXPECT_EQ(report->program.decisions[0].decision.order, 2);
    EXPECT_EQ(report->program.decisions[0].decision.parent, 1);
    EXPECT_TRUE(report->program.decisions[0].decision.executes);
    // the opposite path: the take profit waits, then the stop loss (order 3) executes
    ASSERT_EQ(report->opposite.decisions.size(), 2U);
    EXPECT_EQ(report->opposite.decisions[0].decision.order, 2);
    EXPECT_FALSE(report->opposite.decisions[0].decision.executes);
    EXPECT_EQ(report->opposite.decisions[1].decision.order, 3);
    EXPECT_TRUE(report->opposite.decisions[1].decision.executes);
    // (1.1100 - 1.1050) * 10000 = +50 pips against (1.1000 - 1.1050) * 10000 = -50 pips
    ASSERT_EQ(report->onlyProgram.size(), 1U);
    ASSERT_EQ(report->onlyOpposite.size(), 1U);
    EXPECT_NEAR(report->onlyProgram[0].pips, 50, 1e-9);
    EXPECT_NEAR(report->onlyOpposite[0].pips, -50, 1e-9);
    EXPECT_EQ(report->onlyProgram[0].closeCandle, 3);
    EXPECT_NEAR(report->program.statistics.usdProfit, 50, 1e-9);
    EXPECT_NEAR(report->opposite.statistics.usdProfit, -50, 1e-9);
}

TEST_F(PathReportTest, ProgramPathRunIsThePlainRun)
{
    auto report = comparePaths(options);
    ASSERT_TRUE(report) << report.error().message;
    auto plain = TradingSystemSession::open(options);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(report->program.deals, closedDeals((*plain)->chart()));
    EXPECT_EQ(report->program.account, (*plain)->chart().trading.account.account);
}

TEST_F(PathReportTest, DecisionsAreThoseOfTheLastRun)
{
    // a worker session runs combination after combination: the decisions do not pile up
    options.runAfterLoad = false;
    auto session = TradingSystemSession::open(options);
    ASSERT_TRUE(session) << session.error().message;
    const ExternalParameterTable table = (*session)->document().settings.parameters;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE((*session)->runParameters(table));
        EXPECT_EQ((*session)->pathDecisions().size(), 1U) << run;
    }
}

TEST(DealsMissingFrom, EachDealMatchesOnce)
{
    const Deal a { 1, 2, 1.1, 1.2, 10, 10 };
    const Deal b { 3, 4, 1.1, 1.0, -10, -10 };
    EXPECT_EQ(dealsMissingFrom({ a, a, b }, { a }), (std::vector<Deal> { a, b }));
    EXPECT_TRUE(dealsMissingFrom({ a, b }, { b, a }).empty());
}

} // namespace
} // namespace kestrelon::core
