/*
 * Formats the trading state of one chart into the strings the monitor shows. monitorTexts gathers
 * them all, taking the position texts from the three public functions and the two tables from
 * countRows and statisticsRows. startDepositTexts fills the same structure without a chart by
 * sending default statistics through the same table builders, so captions and row order agree in
 * both cases. Nothing is kept between calls.
 */
#include "core/layout/MonitorTexts.h"

#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"
#include "core/trading/PriceRules.h"

namespace kestrelon::core {

namespace {

std::string money(double value)
{
    return formatFloat("0.##", value);
}

const TCandleRec& currentCandle(const Chart& chart)
{
    // Static because the function returns a reference, which must stay valid after the call. It
    // stands in when num lies outside 0 to cnt(), both ends included.
    static const TCandleRec none {};
    return chart.num >= 0 && chart.num <= chart.cnt() ? chart.candle(chart.num) : none;
}

// The captions are views of string literals, so they outlive any MonitorTexts that holds them. A
// new row needs kMonitorCountRows raised as well.
std::array<MonitorCount, kMonitorCountRows> countRows(const TradeStatistics& s)
{
    return { {
        { "Всего сделок", intToStr(s.tradeCount) },
        { "Выиграно", intToStr(s.winCount) },
        { "Проиграно", intToStr(s.lossCount) },
        { "Перевес", intToStr(s.advantage) },
        { "Выигр. подряд", intToStr(s.maxWinStreak) },
        { "Проиг. подряд", intToStr(s.maxLossStreak) },
    } };
}

std::array<MonitorStatisticsRow, kMonitorStatisticsRows> statisticsRows(const TradeStatistics& s)
{
    // The braces left empty are cells without a value in that unit. The last three rows hold plain
    // figures that are merely placed in the dollars column.
    return { {
        { "Валовая прибыль", money(s.grossProfitPips), money(s.grossProfitUSD), money(s.grossProfitPerc) },
        { "Валовый убыток", money(s.grossLossPips), money(s.grossLossUSD), money(s.grossLossPerc) },
        { "Чистая прибыль", money(s.pipsProfit), money(s.usdProfit), money(s.percProfit) },
        { "МИДД", money(s.pipsMIDD), money(s.usdMIDD), money(s.percMIDD) },
        { "МО", intToStr(s.expectedPips), {}, {} },
        { "Сред. выигрыш", intToStr(s.avgWinPips), {}, {} },
        { "Сред. проигрыш", intToStr(s.avgLossPips), {}, {} },
        { "Макс. выигрыш", money(s.maxWinPips), money(s.maxWinUSD), {} },
        { "Макс. проигрыш", money(s.maxLossPips), money(s.maxLossUSD), {} },
        { "ПФ", {}, money(s.pf), {} },
        { "ДПФ", {}, money(s.dpf), {} },
        { "ФВ", {}, money(s.fv), {} },
    } };
}

} // namespace

std::string positionInfo(const Chart& chart, const DateTimeFormat& dates)
{
    const PositionState& position = chart.trading.position;
    if (!position.isOpen())
        return {};
    return dates.formatDate(position.carryDate) + " " + dates.formatTime(position.carryTime) + " "
           + intToStr(position.openLot) + " " + chart.currency + " " + formatRate(chart.currency, position.carryRate);
}

std::string todayProfitText(const Chart& chart)
{
    const PositionState& position = chart.trading.position;
    if (!position.isOpen())
        return "0";
    // Differs from positionProfitText only in the rate it starts from; both value the whole open
    // lot at the same close, so a change to one usually belongs in the other.
    return money(profit(position.carryRate, currentCandle(chart).close, position.openLot, chart.currency));
}

std::string positionProfitText(const Chart& chart)
{
    const PositionState& position = chart.trading.position;
    if (!position.isOpen())
        return "0";
    return money(profit(position.openRate, currentCandle(chart).close, position.openLot, chart.currency));
}

MonitorTexts monitorTexts(const Chart& chart, const DateTimeFormat& dates)
{
    MonitorTexts texts;
    texts.posInfo = positionInfo(chart, dates);
    texts.todayProfit = todayProfitText(chart);
    texts.posProfit = positionProfitText(chart);
    texts.orders = chart.trading.orders.lines();
    const AccountState& account = chart.trading.account;
    texts.account = money(account.account);
    texts.removal = money(account.removal);
    texts.payment = money(account.payment);
    texts.counts = countRows(chart.trading.statistics);
    texts.statistics = statisticsRows(chart.trading.statistics);
    return texts;
}

MonitorTexts startDepositTexts(std::string_view startAccount)
{
    MonitorTexts texts;
    TradeStatistics zero;
    texts.counts = countRows(zero);
    texts.statistics = statisticsRows(zero);
    // The text goes in as given, without the number format that monitorTexts applies to the
    // account. Removal and both profits keep the "0" they are initialised with, while the position
    // line and the orders stay empty.
    texts.account = std::string(startAccount);
    texts.payment = std::string(startAccount);
    return texts;
}

} // namespace kestrelon::core
