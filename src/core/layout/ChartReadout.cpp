/*
 * Turns a mouse position over the chart into a candle number and that number into the text of a
 * hint. readoutCandle rejects points outside the plot or past the history; the number it returns
 * goes to readoutText, which joins the lines that readoutLines builds. Those lines index the chart
 * with the number directly, so it must be a valid candle.
 */
#include "core/layout/ChartReadout.h"

#include "core/common/NumberFormat.h"
#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/trading/PriceRules.h"

namespace kestrelon::core {

namespace {

constexpr const char* kRule = "______________";

// A coded parameter of the one candle i with Param0 and Range 0 and the chart's coding settings.
std::string coded(const Chart& chart, int i, int param, double param0 = 0)
{
    CandleParamArgs args;
    args.param = param;
    args.candlesCnt = 1;
    args.candle = i;
    args.param0 = param0;
    args.range = 0;
    return formatFloat("0", candleParam(chart, args));
}

} // namespace

std::optional<int> readoutCandle(const ChartLayout& layout, int x, int y, int cnt)
{
    if (y < 0 || y >= layout.plotBottom || x <= layout.leftMargin || x >= layout.width)
        return std::nullopt;
    // The layout knows the columns but not how many candles exist, so empty columns at the right
    // are rejected here: with cnt 50, candle 50 is returned and 51 is not.
    const int i = layout.candleAt(x);
    if (i > cnt)
        return std::nullopt;
    return i;
}

std::vector<std::string> readoutLines(const Chart& chart, const ChartLayout& layout, int i, int y,
                                      const DateTimeFormat& dates)
{
    const TCandleRec& candle = chart.candle(i);
    const std::string& pair = chart.currency;
    // The price line comes from y, so it changes while the mouse moves up and down over one
    // candle.
    return {
        "Дата " + dates.formatDate(candle.date),
        "Время " + dates.formatTime(candle.time),
        "Цена " + formatRate(pair, layout.priceAt(y)),
        kRule,
        "Open " + formatRate(pair, candle.open),
        "High " + formatRate(pair, candle.high),
        "Low " + formatRate(pair, candle.low),
        "Close " + formatRate(pair, candle.close),
        "Volume " + formatFloat("0", candle.volume),
        kRule,
        "Код " + coded(chart, i, kParamCode),
        "Тип " + coded(chart, i, kParamType),
        "Тело " + coded(chart, i, kParamBody),
        "Верхняя тень " + coded(chart, i, kParamShadowUp),
        "Нижняя тень " + coded(chart, i, kParamShadowDown),
        kRule,
        "Сигналы " + coded(chart, i, kParamSignal, 0) + "/" + coded(chart, i, kParamSignal, 1),
    };
}

std::string readoutText(const Chart& chart, const ChartLayout& layout, int i, int y, const DateTimeFormat& dates)
{
    std::string text;
    for (const std::string& line : readoutLines(chart, layout, i, y, dates)) {
        // The break goes before each line but the first, so three lines get two breaks.
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

} // namespace kestrelon::core
