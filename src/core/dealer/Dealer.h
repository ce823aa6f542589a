#pragma once
// The simulated dealer of one chart: every trading operation a trading system, the execution step,
// the run driver and the windows reach, over the current chart and the workbench's desk values.
// The order list is the order desk's (orders()), the position the position keeper's (positions()),
// the candle step ExecutionStep's, the script variables the publisher's (VariablePublisher.h); the
// dealer keeps the pair and lot rules, the account, the log writer and the statistics.
//
// A Dealer holds references only (the chart, the desk, the log prefix and the loop-running flag of
// the run driver) and is cheap to make; it sets a pending log prefix (DeskState::pendingPrefix)
// before it writes a prefixed line; all state lives in the chart (TradingState, marks, layer
// values, log) and in DeskState. It acts on the chart it was made for, which is the current chart.
//
// Who calls what:
//  - script functions: the order desk's SetOrder, GetOrder, DeleteOrders and ItemsBetween; addToLog,
//    lotValid, trimLot, spread, addItems, usdIsBased, profit, changeAccount, getMarginRate,
//    singleCourseOn;
//  - the execution step: processCandle (ExecutionStep.cpp);
//  - the position keeper, through which every trade passes;
//  - the windows: positions().close(), orders().deleteOrders(0), clearStatistic, checkStartDeposit.
//
// Every lot that reaches an order line, the position or the deal list has passed lotValid.
// Failures are values: a refused order is a coded OrderResult with its log line, a lot the account
// cannot carry is 0. Nothing here throws on user input.

#include "core/dealer/OrderDesk.h"
#include "core/dealer/PositionKeeper.h"
#include "core/history/Chart.h"
#include "core/trading/DeskState.h"
#include "core/trading/TradingState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::core {

class LogPrefix;

// The candle a dealer reads when Num lies outside the series: all zeros.
inline constexpr TCandleRec kNoCandle {};

class Dealer {
public:
    Dealer(Chart& chart, DeskState& desk, LogPrefix& prefix, bool& loopRunning);

    Chart& chart() { return m_chart; }
    DeskState& desk() { return m_desk; }
    const TradingConditions& conditions() const { return m_desk.conditions; }
    const std::string& pair() const;
    int pipFactor() const { return m_pipFactor; }
    // The chart's current candle (Num); read several times on every candle, so inline.
    const TCandleRec& currentCandle() const
    {
        const int num = m_chart.num;
        if (num < 0 || num > m_chart.cnt())
            return kNoCandle;
        return m_chart.candle(num);
    }

    // The order desk (SetOrder, GetOrder, DeleteOrders, SetOrderState).
    OrderDesk orders() { return OrderDesk(*this); }
    // The position keeper (ApplyLotChange, ClosePosition, the deal list).
    PositionKeeper positions() { return PositionKeeper(*this); }

    // Pair and lot rules (script functions) on the chart's pair; currency "" = the chart's pair.
    double addItems(double rate, double items = 0.0) const;
    bool usdIsBased(std::string_view currency) const;
    double profit(double openRate, double closeRate, std::int64_t lot = 10000, std::string_view currency = {}) const;
    std::int64_t lotValid(std::int64_t lot = 255) const;
    std::int64_t trimLot(std::int64_t lot) const;
    double spread(double rate, bool convertTo = false, bool price = true) const;
    double getMarginRate(double acc, double openRate, std::int64_t lot = 10000) const;
    double swapRate(bool isLong) const;
    std::string formatRate(double rate) const;
    // The current price of a side: the close of Num, + spread for a buy.
    double currentPrice(std::int64_t lot) const;
    // A bid price on the side of lot: + spread for a buy (lot > 0), unchanged for a sell.
    double sidePrice(double bid, std::int64_t lot) const;

    // Account and position.
    void changeAccount(double value);
    void singleCourseOn(std::string_view note);
    double todayProfit() const;    // Profit(CarryRate, Close, OpenLot); 0 when flat
    double positionProfit() const; // Profit(OpenRate, Close, OpenLot); 0 when flat

    // Log.
    void addToLog(std::string_view text);
    void writeLog(std::string_view text, bool withPrefix, LogColour colour, bool highlight);

    // Statistics: mode 0 resets the run, mode 1 drops it to the journal first.
    void clearStatistic(int mode);
    void refreshStatusBar();
    JournalRow journalRow() const;

    // The profile's MinCandle as the dealer was made.
    int minCandle() const { return m_minCandle; }
    // The execution step for candle Num (ExecutionStep).
    void processCandle();
    // Stop the run: clear the loop-running flag.
    void stopRun() { m_loopRunning = false; }

private:
    void notifyMonitor();
    void tellSystem(std::string_view name, double value);
    void tellSystem(std::string_view name, bool value);

    Chart& m_chart;
    DeskState& m_desk;
    LogPrefix& m_prefix;
    bool& m_loopRunning;
    int m_minCandle = 1; // the profile's MinCandle, read once per step
    // The chart pair's rules, looked up once.
    int m_pipFactor = 10000;
    bool m_usdBased = false;
    double m_spreadAmount = 0.0;
};

// ClearStatistic without a current chart: only the open monitor is told to show the start deposit.
void clearStatisticWithoutChart(DeskState& desk);

// The start deposit as a real: the StartAccount text, or minDeposit when it is empty or no number.
double startDepositValue(const DeskState& desk);
// The profile's MinCandle as a number (Chart::minCandle), converted again only when its text changed.
int cachedMinCandle(Chart& chart);
// Sets the log prefix to the pending candle, if one is pending.
void flushLogPrefix(DeskState& desk, LogPrefix& prefix);
// The check when the focus leaves StartAccount: an empty text, no number or a value below
// MinDeposit becomes MinDeposit. Returns true when the text was replaced (the field selects it).
bool checkStartDeposit(DeskState& desk);
// The check on every change of LotParam: an empty text becomes the minimum lot's text.
bool checkLotParam(DeskState& desk);

} // namespace kestrelon::core
