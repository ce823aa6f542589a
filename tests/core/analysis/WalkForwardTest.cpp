// Walk-forward analysis: the windows over a range, the efficiency, and a whole analysis on a small
// history that falls for 100 candles and then rises: the in-sample searches over the fall find no
// row that qualifies, so those windows stay flat; the window that learns on the rise trades the
// rest of it. The report must not depend on the number of workers.

#include "core/analysis/WalkForward.h"
#include "AnalysisTestFiles.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::Bar;
using testing::TempFolder;

struct PlanCase {
    const char* name;
    int first, last, inSample, outOfSample, step;
    bool anchored;
    std::vector<WindowRange> windows;
};

const PlanCase kPlanCases[] = {
    { "rolling_step_is_the_out_of_sample", 1, 100, 40, 20, 0, false, { { 1, 40, 41, 60 }, { 21, 60, 61, 80 }, { 41, 80, 81, 100 } } },
    { "anchored_keeps_the_first_candle", 1, 100, 40, 20, 0, true, { { 1, 40, 41, 60 }, { 1, 60, 61, 80 }, { 1, 80, 81, 100 } } },
    { "rolling_with_a_step", 11, 80, 30, 20, 10, false, { { 11, 40, 41, 60 }, { 21, 50, 51, 70 }, { 31, 60, 61, 80 } } },
    // 95 candles: the fourth window would end at 110; only whole windows are made
    { "remainder_is_left_out", 1, 95, 40, 20, 0, false, { { 1, 40, 41, 60 }, { 21, 60, 61, 80 } } },
    { "exactly_one_window", 5, 64, 40, 20, 0, true, { { 5, 44, 45, 64 } } },
};

class PlanWindowsTest : public ::testing::TestWithParam<PlanCase> { };

TEST_P(PlanWindowsTest, WindowsCoverTheRange)
{
    const PlanCase& c = GetParam();
    WalkForwardOptions options;
    options.inSample = c.inSample;
    options.outOfSample = c.outOfSample;
    options.step = c.step;
    options.anchored = c.anchored;
    auto windows = planWindows(c.first, c.last, options);
    ASSERT_TRUE(windows) << windows.error().message;
    EXPECT_EQ(*windows, c.windows);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PlanWindowsTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PlanWindows, NoWindowOrNoSizeIsAnError)
{
    WalkForwardOptions options;
    options.inSample = 80;
    options.outOfSample = 30;
    auto none = planWindows(1, 100, options);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "the candles 1..100 (100) hold no window of 80 + 30 candles");
    options.outOfSample = 0;
    EXPECT_FALSE(planWindows(1, 100, options));
}

TEST(WalkForwardEfficiency, ProfitPerCandleOutOverIn)
{
    // in sample 600$ over 300 candles = 2 a candle; out of sample 50$ over 100 = 0.5: 0.25
    EXPECT_DOUBLE_EQ(*walkForwardEfficiency(600, 300, 50, 100), 0.25);
    EXPECT_DOUBLE_EQ(*walkForwardEfficiency(600, 300, -100, 100), -0.5);
    EXPECT_FALSE(walkForwardEfficiency(0, 300, 50, 100));
    EXPECT_FALSE(walkForwardEfficiency(-10, 300, 50, 100));
}

// Buys when flat and sells at the close of every candle whose number is a multiple of Hold.
const char* kHoldSystem = R"(begin
  if OpenLot = 0 then
    SetLot:= 10000
  else if Num mod Trunc(Hold) = 0 then
    SetLot:= -OpenLot;
end.
[Config]
SyntaxType=PascalScript
LayersCount=0
LoadCandles=0
[ForeignParams]
Hold=2, 1, 2, 3, 1, 2 // Свечей в позиции
)";

// 100 candles falling 10 pips each, then 100 rising 10 pips each.
std::string fallThenRise()
{
    std::vector<Bar> bars;
    double close = 1.3000;
    for (int i = 1; i <= 200; ++i) {
        const double open = close;
        close += i <= 100 ? -0.0010 : 0.0010;
        bars.push_back(Bar { open, std::max(open, close) + 0.0002, std::min(open, close) - 0.0002, close });
    }
    return testing::hourlyHistory(bars);
}

WalkForwardReport analyse(const TempFolder& folder, int jobs)
{
    SessionOptions session;
    session.history = folder.file("EURUSD.txt");
    session.tradingSystem = folder.file("hold.pas");
    SessionWorkers workers(session, jobs);
    EXPECT_TRUE(workers.open());
    WalkForwardOptions options;
    options.inSample = 50;
    options.outOfSample = 50;
    options.profitOnly = false; // every run is a row: the losing ones must not qualify
    auto report = runWalkForward(workers, options);
    EXPECT_TRUE(report) << (report ? "" : report.error().message);
    return report ? *report : WalkForwardReport {};
}

class WalkForwardRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("EURUSD.txt", fallThenRise());
        folder.write("hold.pas", kHoldSystem);
    }
    TempFolder folder;
};

TEST_F(WalkForwardRun, WindowWithoutAQualifyingRowStaysFlat)
{
    const WalkForwardReport report = analyse(folder, 1);
    ASSERT_EQ(report.windows.size(), 3U); // (1-50, 51-100), (51-100, 101-150), (101-150, 151-200)
    EXPECT_EQ(report.combinations, 2U);   // Hold 2 and 3
    for (std::size_t w = 0; w < 2; ++w) {
        const WalkForwardWindow& flat = report.windows[w];
        EXPECT_EQ(flat.rows, 2U) << w; // both combinations lost in the fall: rows, but none qualifies
        EXPECT_FALSE(flat.parameters) << w;
        EXPECT_EQ(flat.outOfSample.tradeCount, 0) << w;
        EXPECT_TRUE(flat.outOfSampleDeals.empty()) << w;
        EXPECT_FALSE(flat.efficiency) << w;
    }
    const WalkForwardWindow& traded = report.windows[2];
    ASSERT_TRUE(traded.parameters);
    EXPECT_GT(traded.inSample.usdProfit, 0);
    EXPECT_GT(traded.outOfSample.tradeCount, 0);
    EXPECT_GT(traded.outOfSample.usdProfit, 0);
    // from a fresh start on the out-of-sample candles only
    ASSERT_FALSE(traded.outOfSampleDeals.empty());
    EXPECT_GE(traded.outOfSampleDeals.front().openCandle, 151);
    EXPECT_LE(traded.outOfSampleDeals.back().closeCandle, 200);
    // the chained account holds exactly the deals of the traded window
    EXPECT_EQ(report.chained.tradeCount, traded.outOfSample.tradeCount);
    EXPECT_DOUBLE_EQ(report.chained.usdProfit, traded.outOfSample.usdProfit);
    ASSERT_TRUE(report.efficiency);
    EXPECT_GT(*report.efficiency, 0);
}

TEST_F(WalkForwardRun, ReportDoesNotDependOnTheWorkers)
{
    const WalkForwardReport one = analyse(folder, 1);
    const WalkForwardReport three = analyse(folder, 3);
    ASSERT_EQ(one.windows.size(), three.windows.size());
    for (std::size_t w = 0; w < one.windows.size(); ++w) {
        EXPECT_EQ(one.windows[w].parameters, three.windows[w].parameters);
        EXPECT_EQ(one.windows[w].status, three.windows[w].status);
        EXPECT_EQ(one.windows[w].outOfSampleDeals, three.windows[w].outOfSampleDeals);
        const auto a = namedMeasures(one.windows[w].inSample);
        const auto b = namedMeasures(three.windows[w].inSample);
        for (std::size_t m = 0; m < a.size(); ++m)
            EXPECT_EQ(a[m].value, b[m].value) << a[m].name;
    }
    EXPECT_EQ(one.chainedDeals, three.chainedDeals);
    EXPECT_EQ(one.efficiency, three.efficiency);
}

TEST_F(WalkForwardRun, SecondAnalysisOnTheSameWorkersCoversTheSameRange)
{
    // the first analysis leaves its last window's candles in the sessions' profiles
    SessionOptions session;
    session.history = folder.file("EURUSD.txt");
    session.tradingSystem = folder.file("hold.pas");
    SessionWorkers workers(session, 2);
    ASSERT_TRUE(workers.open());
    WalkForwardOptions options;
    options.inSample = 50;
    options.outOfSample = 50;
    options.profitOnly = false;
    auto first = runWalkForward(workers, options);
    auto second = runWalkForward(workers, options);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->first, 1);
    EXPECT_EQ(second->last, 200);
    EXPECT_EQ(second->windows.size(), first->windows.size());
    EXPECT_EQ(second->chainedDeals, first->chainedDeals);
}

} // namespace
} // namespace kestrelon::core
