// The position worker and the account: ApplyLotChange with its five actions, ClosePosition,
// ChangeAccount, SingleCourse_ON, the pair and lot rules on the chart's pair, and the log writer.
//
// Realisation: a deal's dollars reach Account in pieces - at every roll-over (from CarryRate to the
// close) and at the final close (from CarryRate to the closing rate). DealProfit, counted from
// OpenRate, is the deal's total for the statistics. Additions, partial closes and reversals realise
// nothing: the result of the closed part stays in the new OpenRate and CarryRate.

#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
#include "core/trading/Dealer.h"
#include "core/trading/FixedText.h"
#include "core/trading/PriceRules.h"
#include "core/trading/TextCompare.h"
#include "core/trading/TradeLog.h"

#include <cmath>

namespace kestrelon::core {

namespace {

int signOf(std::int64_t value)
{
    return (value > 0) - (value < 0);
}

double absLot(std::int64_t lot)
{
    return std::fabs(static_cast<double>(lot));
}

} // namespace

Dealer::Dealer(Chart& chart, DeskState& desk, LogPrefix& prefix, bool& loopRunning)
    : m_chart(chart), m_desk(desk), m_prefix(prefix), m_loopRunning(loopRunning)
{
    // The pair's values are kept in the chart, outside this object, and are looked up again when
    // the cache is not valid or the currency text has changed.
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
    // The cache holds the row number, not the spread, so changed conditions take effect with the
    // next Dealer. A negative row gives spread 0. With 3 pips and a factor of 10000 the amount is
    // 0.0003.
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
    // A short lot is negative, so a falling rate gives a positive result. For 10000 from 1.2000 to
    // 1.2500 the difference is 500; when the dollar is the base currency, that amount is in the
    // other currency and becomes 500 / 1.25 = 400 dollars.
    double result = (closeRate - openRate) * static_cast<double>(lot);
    if (m_usdBased)
        result /= closeRate;
    return result;
}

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
    if (lot <= 0 || m_spreadAmount == 0.0)
        return bid;
    return roundTo8Decimals(bid + m_spreadAmount);
}

double Dealer::todayProfit() const
{
    const PositionState& position = m_chart.trading.position;
    if (!position.isOpen())
        return 0.0;
    // Counts from carryRate, the same start applyLotChange uses for the account at the close, so
    // this is the part of the result not yet in the account.
    return profit(position.carryRate, currentCandle().close, position.openLot);
}

double Dealer::positionProfit() const
{
    const PositionState& position = m_chart.trading.position;
    if (!position.isOpen())
        return 0.0;
    return profit(position.openRate, currentCandle().close, position.openLot);
}

void flushLogPrefix(DeskState& desk, LogPrefix& prefix)
{
    if (!desk.pendingPrefix.pending)
        return;
    prefix.setCandle(desk.pendingPrefix.date, desk.pendingPrefix.time, desk.dates);
    desk.pendingPrefix.pending = false;
}

void Dealer::writeLog(std::string_view text, bool withPrefix, LogColour colour, bool highlight)
{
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

// The deal list takes records while it holds fewer than 10 x Cnt; a full list has its last record
// overwritten instead.
void Dealer::appendPositionMark(const TPositionMarkRec& mark)
{
    std::vector<TPositionMarkRec>& marks = m_chart.positionMarks();
    // A negative Cnt counts as 0. The limit is then 0, and an empty list drops the record because
    // it has no last one to overwrite.
    const std::size_t limit = 10 * static_cast<std::size_t>(std::max(m_chart.cnt(), 0));
    if (marks.size() < limit)
        m_chart.addPositionMark(mark);
    else if (!marks.empty())
        marks.back() = mark;
}

// The record of the current position segment: the last record that is not an account change
// (both prices -1). A deposit or withdrawal while a position is open appends its own record after
// the segment's; the segment's later changes (roll-over, close) must not overwrite it.
TPositionMarkRec* Dealer::lastPositionMark()
{
    std::vector<TPositionMarkRec>& marks = m_chart.positionMarks();
    // The pointer leads into the chart's list, so use it before the next appendPositionMark, which
    // may move the records. Callers must handle null, returned when the list is empty or holds
    // just account changes.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
        if (!(mark->openPrice == -1.0 && mark->closePrice == -1.0))
            return &*mark;
    return nullptr;
}

void Dealer::changeAccount(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return;
    AccountState& account = m_chart.trading.account;
    // A withdrawal larger than a positive balance is cut to it: with 500 in the account, -800
    // becomes -500 and the balance ends at 0. This comes before the booking so that the record,
    // the removal total and the log show the amount really taken.
    if (account.account > 0.0 && account.account + value < 0.0)
        value = -account.account;
    account.account += value;
    tellSystem("Account", account.account);
    const double num = m_chart.num;
    appendPositionMark(TPositionMarkRec { num, -1.0, num, -1.0, 0.0, value });
    if (value > 0.0) {
        account.payment += value;
        tellSystem("Payment", account.payment);
        writeLog("ПОПОЛНИТЬ СЧЕТ: " + moneyText(value) + "$", true, kLogBlack, false);
    } else {
        account.removal += -value;
        tellSystem("Removal", account.removal);
        writeLog("СНЯТЬ СО СЧЕТА: " + moneyText(-value) + "$", true, kLogBlack, false);
    }
    notifyMonitor();
}

void Dealer::singleCourseOn(std::string_view note)
{
    if (m_desk.singleCourse)
        return;
    closePosition();
    deleteOrders(0);
    m_desk.singleCourse = true;
    tellSystem("SingleCourse", true);
    if (!note.empty())
        writeLog(note, true, kLogBlue, true);
}

void Dealer::closePosition()
{
    const PositionState& position = m_chart.trading.position;
    if (!position.isOpen())
        return;
    const TCandleRec& candle = currentCandle();
    // Minus the open lot makes the new total 0, which leads applyLotChange into its closing
    // branch. The desk's setLot is overwritten and keeps this value afterwards.
    m_desk.setLot = -position.openLot;
    applyLotChange(pair(), {}, candle.close, candle.time, candle.date);
}

// Takes the signed change from the desk's setLot, which must be set before the call, and compares
// it with the open lot to choose the action. Then it updates the position, the deal list, the
// statistics, the log and the values for the next script run. A change of 0 does nothing, and the
// lot is not validated here.
void Dealer::applyLotChange(std::string_view changePair, std::string_view reason, double rate, double time, double date)
{
    PositionState& position = m_chart.trading.position;
    AccountState& account = m_chart.trading.account;
    const std::int64_t lot = position.openLot;
    const std::int64_t change = m_desk.setLot;
    if (change == 0)
        return;
    const std::int64_t after = lot + change;
    ++m_chart.trading.positionChanges;
    const double num = m_chart.num;
    const int factor = changePair == pair() ? m_pipFactor : pipFactor(changePair);
    double dealProfit = 0.0;
    position.openDate = position.carryDate = date;
    position.openTime = position.carryTime = time;
    std::string_view action;
    if (lot == 0) {
        action = kActionOpen;
        position.openRate = position.carryRate = rate;
        position.openLot = change;
        position.positionPips = 0.0;
        appendPositionMark(TPositionMarkRec { num, position.openRate, 0.0, 0.0, 0.0, 0.0 });
    } else if (signOf(change) != signOf(lot) && after == 0) {
        action = kActionClose;
        TPositionMarkRec* last = lastPositionMark();
        if (last != nullptr) {
            last->closeCandle = num;
            last->closePrice = rate;
        }
        // positionPips already holds the pips between openRate and carryRate, so the close adds
        // those from carryRate on. With a factor of 10000, a long deal opened at 1.1000, carried
        // at 1.1050 and closed at 1.1080 has 50 and gets 30 more.
        position.positionPips += factor * (rate - position.carryRate) * signOf(lot);
        if (last != nullptr)
            last->pips = position.positionPips;
        m_chart.trading.statistics.closingUpdate(position.positionPips);
        // With those rates, a lot of 10000 and a pair not based on the dollar, the account gets 30
        // while dealProfit is 80; the other 50 belong to the roll-over. Both lines need the old
        // rates, so they come before the reset.
        account.account += core::profit(position.carryRate, rate, lot, changePair);
        dealProfit = core::profit(position.openRate, rate, lot, changePair);
        if (last != nullptr)
            last->dollars = dealProfit;
        // positionPips is left alone here, because changeUpdate, the log line and prevItems below
        // still read it; the next opening sets it to 0.
        position.openDate = position.carryDate = position.openTime = position.carryTime = 0.0;
        position.openRate = position.carryRate = 0.0;
        position.openLot = 0;
    } else {
        // For an open lot of 10000, +5000 is an addition, -4000 a partial close and -15000 a
        // reversal to -5000. A total of 0 was handled above.
        if (signOf(change) == signOf(lot))
            action = kActionAdd;
        else
            action = signOf(after) != signOf(lot) ? kActionReverse : kActionPartialClose;
        if (TPositionMarkRec* last = lastPositionMark()) {
            last->closeCandle = num;
            last->closePrice = rate;
            last->pips = 0.0;
        }
        const double held = absLot(lot);
        const double moved = absLot(change);
        if (action == kActionAdd) {
            // Average weighted by lot size: 10000 at 1.1000 plus 5000 at 1.1300 gives 16650 /
            // 15000 = 1.1100.
            position.openRate = (held * position.openRate + moved * rate) / absLot(after);
            position.carryRate = (held * position.carryRate + moved * rate) / absLot(after);
        } else {
            // Moves the closed part's result into the rate of the rest. Closing 4000 of 10000 at
            // 1.1300, opened at 1.1000, gives 6480 / 6000 = 1.0800, so the remaining 6000 carry
            // the 120 gained. Reversing with 15000 gives -5950 / -5000 = 1.1900, a short 5000 that
            // carries the full 300. The divisor is not 0, because opposite lots of equal size go
            // to the closing branch.
            position.openRate = (held * position.openRate - moved * rate) / (held - moved);
            position.carryRate = (held * position.carryRate - moved * rate) / (held - moved);
        }
        position.openLot = after;
        // Recalculated for the new rates and sign; it is 0 while openRate and carryRate are equal.
        position.positionPips = factor * (position.carryRate - position.openRate) * signOf(after);
        appendPositionMark(TPositionMarkRec { num, position.openRate, 0.0, 0.0, 0.0, 0.0 });
    }
    m_chart.trading.statistics.changeUpdate(dealProfit, position.positionPips, account.account);
    notifyMonitor();
    std::string line;
    appendDate(line, date, m_desk.dates);
    line += ' ';
    appendTime(line, time, m_desk.dates);
    line += ' ';
    if (!reason.empty()) {
        line += reason;
        line += ' ';
    }
    line += action;
    line += ' ';
    line += intToStr(change);
    line += ' ';
    line += changePair;
    line += ' ';
    line += core::formatRate(changePair, rate);
    // A close at exactly openRate has a result of 0 and is logged without this part.
    if (dealProfit != 0.0) {
        line += " Итог = ";
        line += moneyText(dealProfit);
        line += "$ (";
        line += moneyText(position.positionPips);
        line += "п.)";
    }
    LogColour colour = kLogBlack;
    if (!reason.empty())
        colour = reason.find("MARGIN CALL") != std::string_view::npos ? kLogRed : kLogGreen;
    // Written without the prefix, because the line already starts with the date and time passed
    // in.
    writeLog(line, false, colour, false);
    refreshStatusBar();
    m_desk.prevState.assign(action);
    m_desk.prevItems = position.positionPips;
    m_desk.prevProfit = dealProfit;
}

} // namespace kestrelon::core
