// The run's statistics on the chart: the reset (ClearStatistic) with its journal row, the status
// bar texts and the start-deposit and lot-setting checks of the main window.

#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/FixedText.h"
#include "core/trading/TextCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelon::core {

namespace {

std::string money(double value)
{
    return moneyText(value);
}

} // namespace

// Parses the start-deposit text only when it differs from the cached text. Text that gives no
// finite number is cached as NaN, and minDeposit is looked up on return, so a changed minDeposit
// takes effect without a new parse. No lower limit applies here: "50" with a minDeposit of 100
// gives 50.
double startDepositValue(const DeskState& desk)
{
    DeskState::StartDepositCache& cache = desk.startDepositCache;
    if (!cache.valid || !sameText(cache.text, desk.startAccount)) {
        const std::optional<double> value = parseReal(desk.startAccount);
        cache.text = desk.startAccount;
        cache.value = value && std::isfinite(*value) ? *value : std::numeric_limits<double>::quiet_NaN();
        cache.valid = true;
    }
    return std::isnan(cache.value) ? static_cast<double>(desk.minDeposit) : cache.value;
}

// The profile's text is the only key: chart.minCandle() is asked again only after that text
// changes.
int cachedMinCandle(Chart& chart)
{
    TradingState::MinCandleCache& cache = chart.trading.minCandleCache;
    if (!cache.valid || !sameText(cache.text, chart.profile.minCandle)) {
        cache.text = chart.profile.minCandle;
        cache.value = chart.minCandle();
        cache.valid = true;
    }
    return cache.value;
}

// Returns true when the text had to be replaced. With a minDeposit of 100, "50" and "abc" both
// become "100", while "100" stays as typed and gives false. A replaced text differs from the one
// cached by startDepositValue, so the next call there parses it again.
bool checkStartDeposit(DeskState& desk)
{
    const std::optional<double> value = parseReal(desk.startAccount);
    if (value && std::isfinite(*value) && *value >= static_cast<double>(desk.minDeposit))
        return false;
    desk.startAccount = intToStr(desk.minDeposit);
    return true;
}

// Fills in the minimum lot only when the text is empty and returns true if it did; any other text
// is left unchecked.
bool checkLotParam(DeskState& desk)
{
    if (!desk.lotParam.empty())
        return false;
    desk.lotParam = intToStr(desk.conditions.minLot);
    return true;
}

void clearStatisticWithoutChart(DeskState& desk)
{
    if (desk.events != nullptr)
        desk.events->monitorShowsStartDeposit(desk.startAccount);
}

void Dealer::refreshStatusBar()
{
    const TradeStatistics& statistics = m_chart.trading.statistics;
    StatusBarTexts& bar = m_chart.trading.statusBar;
    // Written over the previous texts in place (a refresh follows every trade).
    const auto setMoney = [](std::string& text, double value, std::string_view unit) {
        // appendFixed adds to the end of the string, so the previous text has to go first.
        text.clear();
        appendFixed(text, value, 0, 2, "0.##");
        text += unit;
    };
    bar[0] = intToStr(statistics.tradeCount);
    bar[1] = intToStr(statistics.advantage);
    setMoney(bar[2], statistics.pipsProfit, "п.");
    setMoney(bar[3], statistics.usdProfit, "$");
    setMoney(bar[4], statistics.percProfit, "%");
    setMoney(bar[5], statistics.usdMIDD, "$");
    setMoney(bar[6], statistics.dpf, {});
    setMoney(bar[7], statistics.fv, {});
    if (m_desk.events != nullptr)
        m_desk.events->statusBarChanged();
}

// Reads the live statistics, so it has to be called before they are reset. A moment outside the
// chart's candles becomes an empty text.
JournalRow Dealer::journalRow() const
{
    const TradeStatistics& statistics = m_chart.trading.statistics;
    const auto moment = [this](int index) {
        if (index < 0 || index > m_chart.cnt())
            return std::string();
        const TCandleRec& candle = m_chart.candle(index);
        return m_desk.dates.formatDate(candle.date) + " " + m_desk.dates.formatTime(candle.time);
    };
    JournalRow row;
    if (m_chart.trading.parametersForJournal)
        row[0] = m_chart.trading.parametersForJournal(m_chart.optimising);
    row[1] = m_chart.currency;
    row[2] = m_chart.period;
    // std::clamp needs an upper bound no lower than its lower one, hence the max. On a chart with
    // cnt 0 the index becomes 1, which moment() then turns into an empty text.
    row[3] = moment(std::clamp(m_chart.minCandle(), 1, std::max(m_chart.cnt(), 1)));
    row[4] = moment(m_chart.num);
    row[5] = m_desk.startAccount;
    row[6] = m_desk.lotParam;
    row[7] = intToStr(statistics.tradeCount);
    row[8] = intToStr(statistics.advantage);
    row[9] = money(statistics.pipsProfit);
    row[10] = money(statistics.usdProfit);
    row[11] = money(statistics.percProfit);
    row[12] = money(statistics.usdMIDD);
    row[13] = money(statistics.dpf);
    row[14] = money(statistics.fv);
    return row;
}

void Dealer::clearStatistic(int mode)
{
    TradingState& trading = m_chart.trading;
    // The row is written before the reset below wipes the figures it reads. With profitOnly() set,
    // a run whose fv is exactly 0 leaves no row.
    if (mode == 1 && trading.statistics.tradeCount > 0 && m_desk.journal != nullptr
        && (!m_desk.journal->profitOnly() || trading.statistics.fv > 0.0))
        m_desk.journal->appendRun(journalRow());
    const double start = startDepositValue(m_desk);
    trading.statistics.reset(start);
    trading.orders.clear();
    trading.position = PositionState {};
    // Same slots and units as refreshStatusBar writes, so both must change together.
    trading.statusBar = StatusBarTexts { "0", "0", "0п.", "0$", "0%", "0$", "0", "0" };
    trading.account = AccountState { start, 0.0, start };
    for (int index = 1; index <= m_chart.cnt(); ++index)
        m_chart.candle(index).candleColor = -1.0;
    m_chart.clearLayerRates(m_chart.layersCount);
    m_chart.clearMarks();
    // OrderDesk::setOrder refuses orders while this flag is set.
    m_desk.singleCourse = false;
    // Subscribers are told last, so whatever they read back is already in its reset state.
    if (m_desk.events != nullptr) {
        m_desk.events->ordersChanged();
        m_desk.events->statusBarChanged();
        m_desk.events->chartReset();
        m_desk.events->monitorRefresh();
    }
}

} // namespace kestrelon::core
