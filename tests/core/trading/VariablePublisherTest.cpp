// The publisher of the script variables: what a system is given from the chart and the desk.

#include "TradingTestSupport.h"

#include "core/dealer/VariablePublisher.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

using testing::DealerBench;
using testing::setCandles;

// Gives each test a two-candle chart that stands on its last candle, with a start deposit of 2500.
// A test adds parameters or trades and then calls publish.
class VariablePublisherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Candles are numbered from 1, because setCandles puts an empty record at index 0.
        setCandles(bench.chart, { { 2026, 12, 18, 0, 0, 1.4880, 1.5220, 1.4850, 1.5000 },
                                  { 2026, 12, 21, 0, 0, 1.5000, 1.5250, 1.4900, 1.5100 } });
        bench.desk.startAccount = "2500";
        bench.desk.lotParam = "Дх2";
        // This has to come after the candles and the deposit are set: it resets the run and reads
        // candle 2 for the log prefix.
        bench.start(2);
    }
    ScriptVariables publish(const PublishInputs& inputs)
    {
        ScriptVariables variables;
        variables.setLot = 77; // a read-back value: not the publisher's
        publishVariables(variables, views, bench.chart, bench.desk, inputs);
        return variables;
    }

    DealerBench bench;
    // Handed to every publishVariables call and held by the fixture, so it outlives the
    // ScriptVariables that publish returns.
    std::vector<ExternalParameter> views;
};

TEST_F(VariablePublisherTest, FlatPositionPublishesZerosAndTheDeskValues)
{
    bench.chart.trading.parameterNames = { "Period1", "Level" };
    bench.chart.trading.parameterValues = { 14.0, 0.5 };
    // The inputs are minCandle 2, layersCount 3 and two profits. The profits are not zero, so that
    // publishing them without a position would be noticed.
    const ScriptVariables v = publish(PublishInputs { 2, 3, 9.0, 9.0 });
    EXPECT_EQ(v.lotParam, "Дх2");
    EXPECT_DOUBLE_EQ(v.startAccount, 2500.0);
    EXPECT_EQ(v.currency, "EUR/USD");
    EXPECT_EQ(v.period, "день");
    EXPECT_EQ(v.minCandle, 2);
    EXPECT_EQ(v.cnt, 2);
    EXPECT_EQ(v.num, 2);
    EXPECT_EQ(v.layersCount, 3);
    EXPECT_DOUBLE_EQ(v.account, 2500.0);
    EXPECT_DOUBLE_EQ(v.payment, 2500.0);
    EXPECT_EQ(v.openLot, 0);
    EXPECT_DOUBLE_EQ(v.todayProfit, 0.0); // no position: the profits given are not published
    EXPECT_DOUBLE_EQ(v.posProfit, 0.0);
    EXPECT_EQ(v.setLot, 77);
    ASSERT_EQ(v.parameters.size(), 2U);
    EXPECT_EQ(v.parameters[1].name, "Level");
    EXPECT_DOUBLE_EQ(v.parameters[1].value, 0.5);
}

TEST_F(VariablePublisherTest, OpenPositionAndTheLastChange)
{
    bench.trade(10000, 1.5);
    bench.trade(10000, 1.51); // ДОЛИВКА: OpenRate (1.5 + 1.51) / 2 = 1.505
    const ScriptVariables v = publish(PublishInputs { 1, 0, 12.5, -3.0 });
    EXPECT_EQ(v.openLot, 20000);
    EXPECT_DOUBLE_EQ(v.openRate, 1.505);
    EXPECT_DOUBLE_EQ(v.carryRate, 1.505);
    // Both changes were made while the bench stood on candle 2, so the position carries that
    // candle's date.
    EXPECT_DOUBLE_EQ(v.openDate, bench.chart.candle(2).date);
    EXPECT_DOUBLE_EQ(v.todayProfit, 12.5);
    EXPECT_DOUBLE_EQ(v.posProfit, -3.0);
    EXPECT_EQ(v.prevState, "ДОЛИВКА");
}

} // namespace
} // namespace kestrelon::core
