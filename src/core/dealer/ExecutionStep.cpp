// The candle execution step (ProcessCandle): everything that happens on one candle, in this order:
//   1. the candle is shown; the start of the range is logged;
//   2. margin call of an open position (closes it at the margin rate, cancels every open order);
//   3. active orders tested against the candle's range and executed in list order - each through
//      the position worker before the next is tested; a parent's execution activates its linked
//      orders ("П/И/n ") and restarts the scan, cancels the orders that name it ("В/О/n ");
//   4. roll-over to a new date with swap;
//   5. the trading system: variables published, one run, Terminate / Layers / CandleColor read
//      back, order marks recorded, the system's lot change applied at the close;
//   6. end-of-range checks (LastCandle, end of history).
//
// Trigger rule: an unlinked order triggers when its rate lies between the previous close and the
// candle's high or low (so a gap over the rate triggers it), on the order's side of the spread; a
// linked order triggers inside the candle's range and, when its parent executed earlier in this
// step, only if the candle's assumed path (white: O-L-H-C, black: O-H-L-C) reaches the parent
// first. Orders execute at their own rate, also after a gap. The program setting
// OppositeCandlePath swaps the two assumed paths (white: O-H-L-C, black: O-L-H-C); wherever the
// two paths disagree on a linked order, the subscriber is told (intrabarPathDecided), so a report
// can show the candles on which the assumption decides an execution.
//
// Nothing here allocates on a candle without events: the order scan reads the book's parsed
// mirror and the variables are handed over as views.

#include "core/dealer/ExecutionStep.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
#include "core/trading/FixedText.h"
#include "core/trading/PriceRules.h"
#include "core/trading/TextCompare.h"
#include "core/trading/TradeLog.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrelon::core {

namespace {

int signOf(std::int64_t value)
{
    return (value > 0) - (value < 0);
}

bool contains(std::string_view text, std::string_view part)
{
    return containsText(text, part);
}

// The number written after a link code, up to the next space.
std::optional<std::int64_t> linkedNumber(std::string_view line, std::string_view code)
{
    const std::size_t at = line.find(code);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = line.substr(at + code.size());
    const std::size_t space = rest.find(' ');
    return parseInteger(rest.substr(0, space));
}

// Leg of a white candle (O-L-H-C) in which a falling price crosses rate.
int fallingLeg(double rate, double open, double high, double low, double close)
{
    if (high >= rate && rate >= close)
        return 3;
    if (open >= rate && rate >= low)
        return 1;
    return 2;
}

// Leg of a black candle (O-H-L-C) in which a rising price crosses rate.
int risingLeg(double rate, double open, double high, double low, double close)
{
    if (low <= rate && rate <= close)
        return 3;
    if (open <= rate && rate <= high)
        return 1;
    return 2;
}

const std::string kExecutedUpper = "ИСПОЛНЕН";

} // namespace

ExecutionStep::ExecutionStep(Dealer& dealer) : m_dealer(dealer), m_chart(dealer.chart()), m_desk(dealer.desk()) { }

const TCandleRec& ExecutionStep::currentCandle() const
{
    const int num = m_chart.num;
    if (num < 0 || num > m_chart.cnt())
        return kNoCandle;
    return m_chart.candle(num);
}

// Inline: its one caller is Dealer::processCandle below, which then costs no call of its own.
inline void ExecutionStep::run()
{
    const TCandleRec& candle = currentCandle();
    if (m_desk.events != nullptr)
        m_desk.events->candleShown(m_chart.num, candle.date, candle.time);
    showStartOfRange();
    checkMarginCall();
    executeOrders();
    rollOver();
    if (m_desk.events != nullptr)
        m_desk.events->candleProfits(m_dealer.todayProfit(), m_dealer.positionProfit());
    if (!runSystem())
        return;
    checkEndOfRange();
}

void Dealer::processCandle()
{
    ExecutionStep(*this).run();
}

void ExecutionStep::showStartOfRange()
{
    if (m_chart.num != m_dealer.minCandle())
        return;
    m_dealer.writeLog(m_chart.num == 1 ? "Переход к началу истории." : "Переход к точке начала обработки.", false,
                      kLogBlue, true);
}

void ExecutionStep::checkMarginCall()
{
    TradingState& trading = m_chart.trading;
    const PositionState& position = trading.position;
    if (!position.isOpen())
        return;
    TradingState::MarginRateCache& cache = trading.marginRateCache;
    if (!cache.valid || cache.account != trading.account.account || cache.carryRate != position.carryRate
        || cache.openLot != position.openLot) {
        cache.rate = m_dealer.getMarginRate(trading.account.account, position.carryRate, position.openLot);
        cache.account = trading.account.account;
        cache.carryRate = position.carryRate;
        cache.openLot = position.openLot;
        cache.valid = true;
    }
    const double rate = cache.rate;
    const bool isLong = position.openLot > 0;
    const double bidRate = isLong ? rate : m_dealer.spread(rate, true, false);
    const TCandleRec& candle = currentCandle();
    const bool called = isLong ? candle.low <= bidRate : candle.high >= bidRate;
    if (!called)
        return;
    const std::string reason = kExecutedUpper + " MARGIN CALL";
    m_dealer.positions().apply(LotChange { -position.openLot, m_dealer.pair(), rate, candle.time, candle.date,
                                           LotChangeReason::MarginCall, reason });
    OrderBook& orders = trading.orders;
    OrderDesk orderDesk = m_dealer.orders();
    for (std::size_t i = 0; i < orders.size(); ++i)
        orderDesk.setOrderState(orders.record(i).number, kOrderCanceled, CancelCause::MarginCall);
}

bool ExecutionStep::triggers(std::size_t index, std::int64_t lastParent) const
{
    const OrderRecord& order = m_chart.trading.orders.record(index);
    const int num = m_chart.num;
    const TCandleRec& candle = currentCandle();
    const double previousClose = m_dealer.sidePrice(num >= 1 ? m_chart.candle(num - 1).close : 0.0, order.lot);
    const double high = m_dealer.sidePrice(candle.high, order.lot);
    const double low = m_dealer.sidePrice(candle.low, order.lot);
    const double rate = order.rate;
    if (!order.containsParentLink)
        return (previousClose <= rate && rate <= high) || (low <= rate && rate <= previousClose);
    if (!(low <= rate && rate <= high))
        return false;
    return passesPathTest(index, rate, lastParent);
}

bool ExecutionStep::passesPathTest(std::size_t index, double rate, std::int64_t lastParent) const
{
    const std::string_view line = m_chart.trading.orders.line(index);
    // A parent number that is no whole number names no order: it is not the last parent.
    const std::optional<std::int64_t> parent = linkedNumber(line, kParentLink);
    if (!parent || *parent != lastParent)
        return true;
    const OrderBook& orders = m_chart.trading.orders;
    const std::size_t parentIndex = orders.find(*parent);
    const double parentRate = parentIndex == OrderBook::npos ? 0.0 : orders.record(parentIndex).rate;
    const std::int64_t parentLot = parentIndex == OrderBook::npos ? 0 : orders.record(parentIndex).lot;
    const TCandleRec& candle = currentCandle();
    const double open = m_dealer.sidePrice(candle.open, parentLot);
    const double high = m_dealer.sidePrice(candle.high, parentLot);
    const double low = m_dealer.sidePrice(candle.low, parentLot);
    const double close = m_dealer.sidePrice(candle.close, parentLot);
    CandleParamArgs type;
    type.param = kParamType;
    type.candlesCnt = 1;
    type.candle = m_chart.num;
    const bool white = candleParam(m_chart, type) == kCandleWhite;
    const auto reachesParentFirst = [&](bool lowFirst) {
        if (lowFirst) {
            if (parentRate <= rate)
                return true;
            const int leg = fallingLeg(rate, open, high, low, close);
            return leg != 2 && leg == fallingLeg(parentRate, open, high, low, close);
        }
        if (parentRate >= rate)
            return true;
        const int leg = risingLeg(rate, open, high, low, close);
        return leg != 2 && leg == risingLeg(parentRate, open, high, low, close);
    };
    const bool opposite = m_dealer.conditions().oppositeCandlePath;
    const bool executes = reachesParentFirst(white != opposite);
    if (m_desk.events != nullptr && executes != reachesParentFirst(white == opposite))
        m_desk.events->intrabarPathDecided(
            IntrabarPathDecision { m_chart.num, orders.record(index).number, *parent, executes });
    return executes;
}

// Executes the order at index (or cancels it for lack of money) and applies the consequences to
// the linked orders. True when linked orders were activated and the scan must restart.
bool ExecutionStep::executeOrder(std::size_t index, std::int64_t& lastParent)
{
    OrderBook& orders = m_chart.trading.orders;
    const OrderRecord order = orders.record(index);
    const TCandleRec& candle = currentCandle();
    OrderDesk orderDesk = m_dealer.orders();
    std::string_view newState;
    if (m_dealer.lotValid(order.lot) != order.lot) {
        orderDesk.setOrderState(order.number, kOrderCanceled, CancelCause::NoMoney);
        newState = kOrderCanceled;
    } else {
        std::string reason = kExecutedUpper + " ";
        appendMarkerLongForms(reason, orders.line(index));
        m_dealer.positions().apply(LotChange { order.lot, m_dealer.pair(), order.rate, candle.time, candle.date,
                                               LotChangeReason::OrderExecuted, reason });
        orderDesk.setOrderState(order.number, kOrderExecuted);
        newState = kOrderActive;
    }
    const std::string number = intToStr(order.number) + " ";
    const std::string cancelCode = std::string(kCancelLink) + number;
    const std::string parentCode = std::string(kParentLink) + number;
    bool restart = false;
    for (std::size_t j = 0; j < orders.size(); ++j) {
        const std::int64_t other = orders.record(j).number;
        if (contains(orders.line(j), cancelCode))
            orderDesk.setOrderState(other, kOrderCanceled);
        if (contains(orders.line(j), parentCode)) {
            orderDesk.setOrderState(other, newState);
            if (newState == kOrderActive) {
                restart = true;
                lastParent = order.number;
            }
        }
    }
    return restart;
}

void ExecutionStep::executeOrders()
{
    OrderBook& orders = m_chart.trading.orders;
    std::int64_t lastParent = -1;
    bool changed = false;
    // An order executes at most once per candle: a line whose type text names a final state keeps
    // "Активный" after its execution (the state change is refused), and a restart of the scan
    // would execute it again and again.
    std::vector<std::int64_t>& executed = m_chart.trading.scratch.executed;
    executed.clear();
    for (std::size_t i = 0; i < orders.size();) {
        const OrderRecord& order = orders.record(i);
        if (!order.containsActive || std::find(executed.begin(), executed.end(), order.number) != executed.end()
            || !triggers(i, lastParent)) {
            ++i;
            continue;
        }
        changed = true;
        executed.push_back(order.number);
        i = executeOrder(i, lastParent) ? 0 : i + 1;
    }
    if (changed && m_desk.events != nullptr)
        m_desk.events->ordersChanged();
}

void ExecutionStep::rollOver()
{
    PositionState& position = m_chart.trading.position;
    const int num = m_chart.num;
    if (!position.isOpen() || num >= m_chart.cnt() || num < 0)
        return;
    const TCandleRec& candle = currentCandle();
    const TCandleRec& next = m_chart.candle(num + 1);
    if (next.date == candle.date)
        return;
    const double days = std::trunc(next.date - candle.date);
    const int factor = m_dealer.pipFactor();
    const double pips = factor * (candle.close - position.carryRate) * signOf(position.openLot);
    const double dollars = m_dealer.profit(position.carryRate, candle.close, position.openLot);
    position.positionPips += pips;
    m_chart.trading.account.account += dollars;
    const bool toLog = m_dealer.conditions().swapToLog;
    if (toLog) {
        std::string line = "Swap ";
        line += days == 1.0 ? std::string("t/n") : formatFloat("0", days) + " days";
        line += " " + intToStr(position.openLot) + " " + m_dealer.pair() + " " + m_dealer.formatRate(candle.close);
        if (pips != 0.0)
            line += " Итог = " + moneyText(pips) + "п. (" + moneyText(dollars) + "$)";
        m_dealer.writeLog(line, true, kLogGreen, false);
    }
    position.carryDate = candle.date;
    position.carryTime = candle.time;
    const double shift = position.openLot > 0 ? -(m_dealer.swapRate(true) / factor) * days
                                              : (m_dealer.swapRate(false) / factor) * days;
    position.carryRate = candle.close + shift;
    position.openRate += shift;
    if (TPositionMarkRec* last = m_dealer.positions().lastSegmentMark())
        last->openPrice = position.openRate;
    if (toLog) {
        std::string line;
        appendDate(line, position.carryDate, m_desk.dates);
        line += ' ';
        appendTime(line, position.carryTime, m_desk.dates);
        line += " Swap Open " + intToStr(position.openLot) + " " + m_dealer.pair() + " "
                + m_dealer.formatRate(position.carryRate);
        m_dealer.writeLog(line, false, kLogGreen, false);
    }
    if (m_desk.events != nullptr)
        m_desk.events->rolledOver();
}

} // namespace kestrelon::core
