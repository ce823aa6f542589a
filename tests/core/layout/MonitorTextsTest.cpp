/*
 * Checks the display strings that monitorTexts builds from a chart's current candle, account,
 * position, orders and trading statistics, and those startDepositTexts builds from a deposit
 * alone. The chart tests start from a one-candle chart, fill in the trading state they need and
 * compare the finished strings, so rounding, captions and row order are all pinned. Statistics are
 * fed through their own update calls rather than set directly.
 */
#include "core/layout/MonitorTexts.h"

#include "core/common/OleDate.h"
#include "core/history/Chart.h"

#include <gtest/gtest.h>

namespace kestrelon::core {
namespace {

// Candles count from 1: element 0 is only a placeholder, and num = 1 makes the dated candle the
// current one. Its close is the price at which an open position is valued.
Chart chartWithCandle(double close)
{
    Chart chart;
    chart.currency = "EUR/USD";
    std::vector<TCandleRec> candles(2);
    candles[1].date = *encodeDate(2009, 1, 5);
    candles[1].close = close;
    chart.setSeries(std::move(candles));
    chart.num = 1;
    return chart;
}

TEST(MonitorTexts, FlatPositionShowsNothingAndZeros)
{
    Chart chart = chartWithCandle(1.25);
    // The third amount has three decimals, so the payment text shows the rounding to two: 1334.567
    // becomes 1334.57, while 1234.5 gets no padding zero.
    chart.trading.account = { 1234.5, 100, 1334.567 };
    const MonitorTexts texts = monitorTexts(chart, DateTimeFormat {});
    EXPECT_EQ(texts.posInfo, "");
    EXPECT_EQ(texts.todayProfit, "0");
    EXPECT_EQ(texts.posProfit, "0");
    EXPECT_EQ(texts.account, "1234.5");
    EXPECT_EQ(texts.removal, "100");
    EXPECT_EQ(texts.payment, "1334.57");
}

TEST(MonitorTexts, OpenPositionLineAndResults)
{
    Chart chart = chartWithCandle(1.2400);
    PositionState& position = chart.trading.position;
    // A negative lot is a short position, which gains when the close lies below its rate.
    position.openLot = -10000;
    position.carryDate = *encodeDate(2009, 1, 5);
    position.carryTime = *encodeTime(10, 30, 0);
    // The two rates differ so that the results can be told apart: today's profit counts from
    // carryRate, the whole position's from openRate.
    position.openRate = 1.2500;
    position.carryRate = 1.2450;
    chart.trading.orders.append("1 05.01.2009 10:30:00 EUR/USD 10000 1.2300 0 Активен BL");
    const MonitorTexts texts = monitorTexts(chart, DateTimeFormat {});
    EXPECT_EQ(texts.posInfo, "05.01.2009 10:30:00 -10000 EUR/USD 1.2450"); // FormatRate "0.0000##"
    // Short 10000 from 1.2450 to 1.2400: 50 pips = 50 dollars; from 1.2500: 100 dollars.
    EXPECT_EQ(texts.todayProfit, "50");
    EXPECT_EQ(texts.posProfit, "100");
    ASSERT_EQ(texts.orders.size(), 1U);
    EXPECT_EQ(texts.orders[0], chart.trading.orders.line(0));
}

TEST(MonitorTexts, StatisticsTableOfFourLongDeals)
{
    // Deals of +30, 0, +20 and -10 pips, EUR/USD lot 10000: dollars equal pips.
    Chart chart = chartWithCandle(1.25);
    TradeStatistics& s = chart.trading.statistics;
    // The 1000 here is the base of the percent column: a gross profit of 50 is 5 percent of it.
    s.reset(1000);
    double account = 1000;
    for (double pips : { 30.0, 0.0, 20.0, -10.0 }) {
        account += pips;
        s.closingUpdate(pips);
        s.changeUpdate(pips, pips, account);
    }
    const MonitorTexts texts = monitorTexts(chart, DateTimeFormat {});
    EXPECT_EQ(texts.counts[0].caption, "Всего сделок");
    EXPECT_EQ(texts.counts[0].value, "4");
    EXPECT_EQ(texts.counts[1].value, "2");
    EXPECT_EQ(texts.counts[2].value, "1");
    EXPECT_EQ(texts.counts[3].value, "1");
    EXPECT_EQ(texts.counts[4].caption, "Выигр. подряд");
    EXPECT_EQ(texts.counts[4].value, "2"); // the 0 deal does not break the streak
    EXPECT_EQ(texts.counts[5].value, "1");
    const auto& rows = texts.statistics;
    EXPECT_EQ(rows[0].caption, "Валовая прибыль");
    EXPECT_EQ(rows[0].pips, "50");
    EXPECT_EQ(rows[0].dollars, "50");
    EXPECT_EQ(rows[0].percent, "5"); // 50 / 10
    EXPECT_EQ(rows[1].dollars, "10");
    EXPECT_EQ(rows[2].caption, "Чистая прибыль");
    EXPECT_EQ(rows[2].pips, "40");
    EXPECT_EQ(rows[5].caption, "Сред. выигрыш");
    // Averages divide by the deals of their own kind: 50 over two winners gives 25, and the zero
    // deal is not counted.
    EXPECT_EQ(rows[5].pips, "25");
    EXPECT_EQ(rows[5].dollars, "");
    EXPECT_EQ(rows[6].pips, "10");
    EXPECT_EQ(rows[7].pips, "30");
    EXPECT_EQ(rows[9].caption, "ПФ");
    EXPECT_EQ(rows[9].pips, "");
    EXPECT_EQ(rows[9].dollars, "5");
    EXPECT_EQ(rows[10].dollars, "2"); // (50 - 30) / 10
    EXPECT_EQ(rows[11].caption, "ФВ");
}

TEST(MonitorTexts, WithoutAChartTheStartDepositShows)
{
    // The deposit stands as both account and payment, since nothing has been removed or traded
    // yet.
    const MonitorTexts texts = startDepositTexts("1500");
    EXPECT_EQ(texts.account, "1500");
    EXPECT_EQ(texts.payment, "1500");
    EXPECT_EQ(texts.removal, "0");
    EXPECT_EQ(texts.todayProfit, "0");
    EXPECT_EQ(texts.counts[0].value, "0");
    EXPECT_EQ(texts.statistics[3].caption, "МИДД");
    EXPECT_EQ(texts.statistics[3].percent, "0");
    EXPECT_EQ(texts.statistics[4].pips, "0");
}

} // namespace
} // namespace kestrelon::core
