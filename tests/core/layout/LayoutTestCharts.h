#pragma once
// Charts for the chart-drawing tests: n daily candles from Monday 2 January 2023 of a "EUR/USD"
// history with a trading system, the prices given per candle.

#include "core/common/OleDate.h"
#include "core/history/Chart.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace kestrelon::core::testing {

struct OpenClose {
    double open;
    double close;
    double shadow; // high = max(open, close) + shadow, low = min(open, close) - shadow
};

inline void setDailySeries(Chart& chart, int n, const std::function<OpenClose(int)>& prices, const char* period = "день")
{
    std::vector<TCandleRec> candles(1);
    for (int i = 1; i <= n; ++i) {
        const OpenClose p = prices(i);
        TCandleRec c;
        c.date = *encodeDate(2023, 1, 2) + i - 1;
        c.open = p.open;
        c.close = p.close;
        c.high = std::max(p.open, p.close) + p.shadow;
        c.low = std::min(p.open, p.close) - p.shadow;
        c.volume = 100 + i;
        c.candleColor = -1;
        candles.push_back(c);
    }
    chart.setSeries(std::move(candles));
    chart.historyFileName = "EURUSD.txt";
    chart.scriptFileName = "EURUSD.pas";
    chart.currency = "EUR/USD";
    chart.period = period;
    chart.historyPeriod = period;
    chart.num = n;
}

} // namespace kestrelon::core::testing
