// The account (ChangeAccount, SingleCourse_ON), the pair and lot rules on the chart's pair, and the
// log writer. The position itself is the position keeper's (PositionKeeper.cpp).

#include "core/dealer/Dealer.h"
#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
#include "core/trading/FixedText.h"
#include "core/trading/PriceRules.h"
#include "core/trading/TextCompare.h"
#include "core/trading/TradeLog.h"

#include <cmath>

namespace kestrelon::core {

// Pair rules are looked up again only when the chart's currency changes, which keeps making a
// dealer cheap. The spread is taken from the desk's conditions each time, so a new dealer sees
// changed conditions.
Dealer::Dealer(Chart& chart, DeskState& desk, LogPrefix& prefix, bool& loopRunning)
    : m_chart(chart), m_desk(desk), m_prefix(prefix), m_loopRunning(loopRunning)
{
    TradingState::PairCache& cache = chart.trading.pairCache;
    if (!cache.valid || !sameText(cache.currency, chart.currency)) {
        cache.currency = chart.currency;
        cache.pipFactor = core::pipFactor(chart.currency);
        cache.usdBased = core::usdIsBased(chart.currency);
        cache.row = pairRow(chart.currency);
        cache.valid = true;
    }
    m_minCandle = cachedMinCandle(chart);
    m_pipFactor = cache.pipFactor;
    m_usdBased = cache.usdBased;
    // A pair without a row has no spread. Otherwise pips become a price distance: 2 pips with a
    // factor of 10000 give 0.0002.
    const double pips = cache.row < 0 ? 0.0 : desk.conditions.pairs[static_cast<std::size_t>(cache.row)].spreadPips;
    m_spreadAmount = pips / m_pipFactor;
}

const std::string& Dealer::pair() const
{
    return m_chart.currency;
}

double Dealer::addItems(double rate, double items) const
{
    return core::addItems(rate, items, pair());
}

bool Dealer::usdIsBased(std::string_view currency) const
{
    return core::usdIsBased(currency);
}

double Dealer::profit(double openRate, double closeRate, std::int64_t lot, std::string_view currency) const
{
    if (!currency.empty())
        return core::profit(openRate, closeRate, lot, currency);
    double result = (closeRate - openRate) * static_cast<double>(lot);
    if (m_usdBased)
        result /= closeRate;
    return result;
}

// The lot is judged against the account and open lot at the moment of the call, so a result should
// not be kept across a trade or an account change.
std::int64_t Dealer::lotValid(std::int64_t lot) const
{
    const TradingState& trading = m_chart.trading;
    return core::lotValid(lot, trading.account.account, trading.position.openLot, conditions());
}

std::int64_t Dealer::trimLot(std::int64_t lot) const
{
    return core::trimLot(lot);
}

double Dealer::spread(double rate, bool convertTo, bool price) const
{
    return core::spread(rate, convertTo, price, pair(), conditions());
}

double Dealer::getMarginRate(double acc, double openRate, std::int64_t lot) const
{
    return core::marginRate(acc, openRate, lot, pair());
}

double Dealer::swapRate(bool isLong) const
{
    return core::swapRate(isLong, pair(), conditions());
}

std::string Dealer::formatRate(double rate) const
{
    return core::formatRate(pair(), rate);
}

double Dealer::currentPrice(std::int64_t lot) const
{
    return sidePrice(currentCandle().close, lot);
}

// The price of the lot's side: bid + spread for a buy, rounded to 8 decimals as Spread does.
double Dealer::sidePrice(double bid, std::int64_t lot) const
{
    // A sell, a zero lot or a zero spread returns the bid untouched, without rounding. For a buy,
    // 1.2345 with a spread of 0.0002 gives 1.2347.
    if (lot <= 0 || m_spreadAmount == 0.0)
        return bid;
    return roundTo8Decimals(bid + m_spreadAmount);
}

// Differs from positionProfit only in its starting rate: carryRate here, openRate there.
double Dealer::todayProfit() const
{
    const PositionState& position = m_chart.trading.position;
    if (!position.isOpen())
        return 0.0;
    return profit(position.carryRate, currentCandle().close, position.openLot);
}

double Dealer::positionProfit() const
{
    const PositionState& position = m_chart.trading.position;
    if (!position.isOpen())
        return 0.0;
    return profit(position.openRate, currentCandle().close, position.openLot);
}

// The candle is turned into a prefix only when a line needs it, and clearing the flag keeps later
// lines of the same candle from setting it again.
void flushLogPrefix(DeskState& desk, LogPrefix& prefix)
{
    if (!desk.pendingPrefix.pending)
        return;
    prefix.setCandle(desk.pendingPrefix.date, desk.pendingPrefix.time, desk.dates);
    desk.pendingPrefix.pending = false;
}

void Dealer::writeLog(std::string_view text, bool withPrefix, LogColour colour, bool highlight)
{
    // While optimising, or for a line without prefix, the pending candle is left in place for the
    // next prefixed line.
    if (withPrefix && !m_chart.optimising)
        flushLogPrefix(m_desk, m_prefix);
    core::writeLog(m_chart.log, m_chart.optimising, m_prefix, text, withPrefix, colour, highlight);
}

void Dealer::addToLog(std::string_view text)
{
    writeLog(text, true, kLogBlack, false);
}

void Dealer::notifyMonitor()
{
    if (m_desk.events != nullptr)
        m_desk.events->monitorRefresh();
}

// Without a trading system on the chart the new value is simply not published; the state itself is
// changed by the caller beforehand.
void Dealer::tellSystem(std::string_view name, double value)
{
    if (m_chart.trading.system)
        m_chart.trading.system->updateVariable(name, value);
}

void Dealer::tellSystem(std::string_view name, bool value)
{
    if (m_chart.trading.system)
        m_chart.trading.system->updateVariable(name, value);
}

// Positive values are deposits and negative ones withdrawals; zero, NaN and infinity are ignored
// before they can touch the totals.
void Dealer::changeAccount(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return;
    AccountState& account = m_chart.trading.account;
    // A withdrawal larger than a positive account is cut to what is there: 500 with -800 makes
    // value -500 and leaves 0. This must come first, because the mark, the totals and the log line
    // below all use the reduced value.
    if (account.account > 0.0 && account.account + value < 0.0)
        value = -account.account;
    account.account += value;
    tellSystem("Account", account.account);
    const double num = m_chart.num;
    positions().appendMark(TPositionMarkRec { num, -1.0, num, -1.0, 0.0, value });
    if (value > 0.0) {
        account.payment += value;
        tellSystem("Payment", account.payment);
        writeLog("ПОПОЛНИТЬ СЧЕТ: " + moneyText(value) + "$", true, kLogBlack, false);
    } else {
        // Removal is kept as a positive sum, hence the changed sign.
        account.removal += -value;
        tellSystem("Removal", account.removal);
        writeLog("СНЯТЬ СО СЧЕТА: " + moneyText(-value) + "$", true, kLogBlack, false);
    }
    notifyMonitor();
}

void Dealer::singleCourseOn(std::string_view note)
{
    // Makes a repeated call harmless: the position is closed, the orders deleted and the note
    // logged only on the first switch.
    if (m_desk.singleCourse)
        return;
    positions().close();
    orders().deleteOrders(0);
    // Set after the close and the deletion, so both still run with the flag off.
    m_desk.singleCourse = true;
    tellSystem("SingleCourse", true);
    if (!note.empty())
        writeLog(note, true, kLogBlue, true);
}

} // namespace kestrelon::core
