#pragma once
// What the trading simulator tells the windows that show it. The core never draws: the main
// window, the chart and the debug monitor subscribe through this interface (the workbench's
// DeskState holds one optional pointer); headless runs leave it empty and nothing is told.
//
// Every notification comes in the main thread, inside a step or a user action; a subscriber must
// not change trading state from inside a notification.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::core {

// A linked order tested on the candle of its parent's execution whose outcome the assumed path
// inside the candle decides: under the opposite assumption it would have gone the other way.
struct IntrabarPathDecision {
    int candle = 0;          // Num
    std::int64_t order = 0;  // the linked order
    std::int64_t parent = 0; // the order it is linked to, executed earlier in the same step
    bool executes = false;   // the outcome under the path in force
};

class TradingEvents {
public:
    virtual ~TradingEvents() = default;

    // The execution step shows the candle it processes (candle number, date and time fields).
    virtual void candleShown(int num, double date, double time) { (void)num, (void)date, (void)time; }
    // Full refresh of the debug monitor after a position change, an account change or a reset.
    virtual void monitorRefresh() { }
    // The order list changed (the monitor's OrdersValue copy follows it).
    virtual void ordersChanged() { }
    // The per-candle refresh of the monitor's TodayProfit and PosProfit fields.
    virtual void candleProfits(double todayProfit, double positionProfit) { (void)todayProfit, (void)positionProfit; }
    // A roll-over changed Account and the position's carry values.
    virtual void rolledOver() { }
    // The chart's status bar texts changed.
    virtual void statusBarChanged() { }
    // The per-candle run data were reset; the chart should be repainted.
    virtual void chartReset() { }
    // A reset with no current chart: the open monitor shows startAccount in Account and Payment and
    // "0" elsewhere.
    virtual void monitorShowsStartDeposit(std::string_view startAccount) { (void)startAccount; }
    // A run-time error of the trading system: the subscriber asks question ("Ошибка при выполнении
    // скрипта ТС: " + text + line break + "Открыть редактор скрипта ТС?") with Yes and No, and on
    // Yes opens the trading-system editor. Headless nothing is asked.
    virtual void scriptRunFailed(std::string_view question) { (void)question; }
    // A read-back of the script's variables failed to convert (general error report).
    virtual void generalError(std::string_view message) { (void)message; }
    // The assumed path inside the candle decided whether a linked order executes.
    virtual void intrabarPathDecided(const IntrabarPathDecision& decision) { (void)decision; }
};

// One row of the statistics journal: columns 0 to 14 as texts (parameters, pair, period, first
// and current candle moment, start deposit, lot setting, deals, advantage, pips, dollars, percent,
// drawdown, DPF, FV).
using JournalRow = std::array<std::string, 15>;

// Where ClearStatistic(1) drops a run. The journal window implements it.
class StatisticJournalSink {
public:
    virtual ~StatisticJournalSink() = default;
    // The journal's "ProfitOnly" toggle ("Сохранять только прибыльную статистику (ФВ > 0)"),
    // down by default.
    virtual bool profitOnly() const { return true; }
    virtual void appendRun(const JournalRow& row) = 0;
};

} // namespace kestrelon::core
