/*
 * Carries one lot change through to the chart's position, account, deal marks, statistics and log.
 * The manual close builds a change that flattens the position and hands it to the same path. The
 * data worked on belongs to the chart and is reached through the Dealer, so the position has to be
 * moved before the statistics, the log line and the remembered previous values read the new pips
 * and account.
 */
#include "core/dealer/PositionKeeper.h"

#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
#include "core/trading/FixedText.h"
#include "core/trading/PriceRules.h"

#include <algorithm>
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

std::string_view actionWord(PositionAction action)
{
    switch (action) {
    case PositionAction::Open: return "ОТКРЫТИЕ";
    case PositionAction::Close: return "ЗАКРЫТИЕ";
    case PositionAction::Reverse: return "ПЕРЕВОРОТ";
    case PositionAction::PartialClose: return "ЧАСТИЧНОЕ ЗАКРЫТИЕ";
    case PositionAction::Add: return "ДОЛИВКА";
    }
    return {};
}

// The signs decide the case. With 10000 open, +5000 is Add, -10000 is Close, -4000 leaves 6000 and
// is PartialClose, and -30000 leaves -20000 and is Reverse. A change of 0 on an open position
// would come out as PartialClose, so apply filters it out first.
PositionAction classifyLotChange(std::int64_t openLot, std::int64_t change)
{
    if (openLot == 0)
        return PositionAction::Open;
    if (signOf(change) == signOf(openLot))
        return PositionAction::Add;
    const std::int64_t after = openLot + change;
    if (after == 0)
        return PositionAction::Close;
    return signOf(after) != signOf(openLot) ? PositionAction::Reverse : PositionAction::PartialClose;
}

LogColour lotChangeColour(LotChangeReason reason)
{
    switch (reason) {
    case LotChangeReason::Script: return kLogBlack;
    case LotChangeReason::OrderExecuted: return kLogGreen;
    case LotChangeReason::MarginCall: return kLogRed;
    case LotChangeReason::Noted: return kLogGreen;
    }
    return kLogBlack;
}

void appendPositionLine(std::string& line, const LotChange& change, PositionAction action, double dealProfit,
                        double positionPips, const DateTimeFormat& dates)
{
    appendDate(line, change.date, dates);
    line += ' ';
    appendTime(line, change.time, dates);
    line += ' ';
    if (!change.reasonText.empty()) {
        line += change.reasonText;
        line += ' ';
    }
    line += actionWord(action);
    line += ' ';
    line += intToStr(change.lot);
    line += ' ';
    line += change.pair;
    line += ' ';
    line += formatRate(change.pair, change.rate);
    // A close that nets exactly 0 dollars gets no result part either, pips included.
    if (dealProfit != 0.0) {
        line += " Итог = ";
        line += moneyText(dealProfit);
        line += "$ (";
        line += moneyText(positionPips);
        line += "п.)";
    }
}

void PositionKeeper::appendMark(const TPositionMarkRec& mark)
{
    Chart& chart = m_dealer.chart();
    std::vector<TPositionMarkRec>& marks = chart.positionMarks();
    // A negative count is raised to 0 before the cast, since it would otherwise wrap to a huge
    // limit. With a limit of 0 and an empty list the mark is dropped.
    const std::size_t limit = 10 * static_cast<std::size_t>(std::max(chart.cnt(), 0));
    if (marks.size() < limit)
        chart.addPositionMark(mark);
    else if (!marks.empty())
        marks.back() = mark;
}

// A deposit or withdrawal while a position is open appends its own record (both prices -1) after
// the segment's; the segment's later changes (roll-over, close) must not overwrite it.
TPositionMarkRec* PositionKeeper::lastSegmentMark()
{
    // The returned pointer goes into the chart's own vector, so it must not be used after a later
    // appendMark, which may reallocate the list.
    std::vector<TPositionMarkRec>& marks = m_dealer.chart().positionMarks();
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
        if (!(mark->openPrice == -1.0 && mark->closePrice == -1.0))
            return &*mark;
    return nullptr;
}

void PositionKeeper::close()
{
    const PositionState& position = m_dealer.chart().trading.position;
    if (!position.isOpen())
        return;
    const TCandleRec& candle = m_dealer.currentCandle();
    // Negating the open lot makes the sum 0, so classifyLotChange answers Close.
    apply(LotChange { -position.openLot, m_dealer.pair(), candle.close, candle.time, candle.date });
}

double PositionKeeper::move(const LotChange& change, PositionAction action, int factor)
{
    Chart& chart = m_dealer.chart();
    PositionState& position = chart.trading.position;
    AccountState& account = chart.trading.account;
    const std::int64_t lot = position.openLot;
    const double num = chart.num;
    const double rate = change.rate;
    double dealProfit = 0.0;
    // The dates are set before the action is looked at, so an addition or a partial close restarts
    // them too; Close zeroes them again below.
    position.openDate = position.carryDate = change.date;
    position.openTime = position.carryTime = change.time;
    switch (action) {
    case PositionAction::Open:
        position.openRate = position.carryRate = rate;
        position.openLot = change.lot;
        position.positionPips = 0.0;
        appendMark(TPositionMarkRec { num, position.openRate, 0.0, 0.0, 0.0, 0.0 });
        break;
    case PositionAction::Close: {
        TPositionMarkRec* last = lastSegmentMark();
        if (last != nullptr) {
            last->closeCandle = num;
            last->closePrice = rate;
        }
        // Counted from carryRate and added to the pips already held. With factor 10000, carryRate
        // 1.2000 and rate 1.2050, a long position gains 50 and a short one loses 50.
        position.positionPips += factor * (rate - position.carryRate) * signOf(lot);
        if (last != nullptr)
            last->pips = position.positionPips;
        chart.trading.statistics.closingUpdate(position.positionPips);
        account.account += profit(position.carryRate, rate, lot, change.pair);
        dealProfit = profit(position.openRate, rate, lot, change.pair);
        if (last != nullptr)
            last->dollars = dealProfit;
        // Rates and lot are cleared after both profit calls have read them. positionPips stays,
        // because apply still passes it to the statistics and the log line; the next Open sets it
        // to 0.
        position.openDate = position.carryDate = position.openTime = position.carryTime = 0.0;
        position.openRate = position.carryRate = 0.0;
        position.openLot = 0;
        break;
    }
    case PositionAction::Reverse:
    case PositionAction::PartialClose:
    case PositionAction::Add: {
        if (TPositionMarkRec* last = lastSegmentMark()) {
            last->closeCandle = num;
            last->closePrice = rate;
            last->pips = 0.0;
        }
        const std::int64_t after = lot + change.lot;
        const double held = absLot(lot);
        const double moved = absLot(change.lot);
        if (action == PositionAction::Add) {
            // Average weighted by lot: 10000 at 1.2000 plus 10000 at 1.3000 gives 1.2500.
            position.openRate = (held * position.openRate + moved * rate) / absLot(after);
            position.carryRate = (held * position.carryRate + moved * rate) / absLot(after);
        } else {
            // Long 20000 at 1.2000, selling 10000 at 1.3000: (24000 - 13000) / 10000 = 1.1000.
            // Long 10000, selling 30000: (12000 - 39000) / -20000 = 1.3500 for the new short.
            // Equal lots were classified as Close, so the divisor is not 0 here.
            position.openRate = (held * position.openRate - moved * rate) / (held - moved);
            position.carryRate = (held * position.carryRate - moved * rate) / (held - moved);
        }
        position.openLot = after;
        // Recomputed rather than added to: the pips between the new open and carry rates, 0 while
        // the two are equal.
        position.positionPips = factor * (position.carryRate - position.openRate) * signOf(after);
        appendMark(TPositionMarkRec { num, position.openRate, 0.0, 0.0, 0.0, 0.0 });
        break;
    }
    }
    return dealProfit;
}

void PositionKeeper::apply(const LotChange& change)
{
    if (change.lot == 0)
        return;
    Chart& chart = m_dealer.chart();
    DeskState& desk = m_dealer.desk();
    const PositionAction action = classifyLotChange(chart.trading.position.openLot, change.lot);
    // RunDriver::runLoop compares this counter before and after a step to stop at the next
    // position change.
    ++chart.trading.positionChanges;
    const int factor = change.pair == m_dealer.pair() ? m_dealer.pipFactor() : pipFactor(change.pair);
    const double dealProfit = move(change, action, factor);
    const PositionState& position = chart.trading.position;
    chart.trading.statistics.changeUpdate(dealProfit, position.positionPips, chart.trading.account.account);
    if (desk.events != nullptr)
        desk.events->monitorRefresh();
    std::string line;
    appendPositionLine(line, change, action, dealProfit, position.positionPips, desk.dates);
    m_dealer.writeLog(line, false, lotChangeColour(change.reason), false);
    m_dealer.refreshStatusBar();
    desk.prevState.assign(actionWord(action));
    desk.prevItems = position.positionPips;
    desk.prevProfit = dealProfit;
}

} // namespace kestrelon::core
