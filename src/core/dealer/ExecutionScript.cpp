// The trading-system part of the execution step: publishing the variables, the run, the read-back
// (Terminate, Layers, CandleColor, SetLot), the order marks and the lot change at the close, and
// the end-of-range checks.

#include "core/dealer/Dealer.h"
#include "core/dealer/ExecutionStep.h"
#include "core/dealer/VariablePublisher.h"
#include "core/history/Chart.h"
#include "core/trading/PriceRules.h"
#include "core/trading/TradeLog.h"

#include <algorithm>

namespace kestrelon::core {

// Returns false when the step ends here (Terminate, or a read-back that failed to convert).
bool ExecutionStep::runSystem()
{
    TradingState& trading = m_chart.trading;
    TradingSystem* system = trading.system.get();
    if (system == nullptr)
        return true;
    if (const CompileError* error = system->compileError()) {
        m_dealer.writeLog("Ошибка в скрипте ТС (" + error->position + "): " + error->message, true, kLogBlue, true);
        m_dealer.stopRun();
        return true;
    }
    const int layers = std::clamp(m_chart.layersCount, 0, kMaxLayers);
    if (m_desk.layers.layers() < layers)
        m_desk.layers.resize(layers);
    m_desk.layers.clearRates(layers);
    m_desk.setLot = 0;

    // The struct is kept instead of made afresh: the system reads the variables, never writes them.
    ScriptVariables& variables = trading.variables;
    const bool open = trading.position.isOpen(); // the profits are published only then
    publishVariables(variables, trading.parameterViews, m_chart, m_desk,
                     PublishInputs { m_dealer.minCandle(), layers, open ? m_dealer.todayProfit() : 0.0,
                                     open ? m_dealer.positionProfit() : 0.0 });
    system->writeVariables(variables, m_desk.layers);
    m_desk.prevState.clear();
    m_desk.prevItems = 0.0;
    m_desk.prevProfit = 0.0;

    const Result<void> run = system->run(m_dealer);
    if (!run.ok()) {
        m_dealer.stopRun();
        trading.lastRunError = run.error().message;
        trading.lastRunErrorPosition = run.error().where;
        if (m_desk.events != nullptr)
            m_desk.events->scriptRunFailed("Ошибка при выполнении скрипта ТС: " + run.error().message
                                           + "\nОткрыть редактор скрипта ТС?");
    } else if (!trading.lastRunError.empty()) {
        trading.lastRunError.clear();
        trading.lastRunErrorPosition.clear();
    }
    return readBack(*system, layers);
}

bool ExecutionStep::readBack(TradingSystem& system, int layers)
{
    const auto failed = [this](const Error& error) {
        m_dealer.stopRun();
        if (m_desk.events != nullptr)
            m_desk.events->generalError(error.message);
        return false;
    };
    const Result<bool> terminate = system.readTerminate();
    if (!terminate.ok())
        return failed(terminate.error());
    if (*terminate) {
        m_dealer.writeLog("Работа скрипта прервана...", true, kLogBlue, true);
        m_dealer.stopRun();
        return false;
    }
    const Result<void> layersRead = system.readLayers(m_desk.layers);
    if (!layersRead.ok())
        return failed(layersRead.error());
    storeLayers(std::min(layers, m_desk.layers.layers()));
    const int num = m_chart.num;
    const Result<double> colour = system.readCandleColor();
    if (!colour.ok())
        return failed(colour.error());
    m_chart.candle(num).candleColor = *colour;
    recordOrderMarks();
    const Result<std::int64_t> lot = system.readSetLot();
    if (!lot.ok())
        return failed(lot.error());
    m_desk.setLot = *lot == 0 ? 0 : m_dealer.lotValid(*lot); // LotValid(0) is 0 whatever the account
    const std::int64_t change = m_desk.setLot;
    if (!m_desk.singleCourse && change != 0) {
        const TCandleRec& candle = currentCandle();
        m_dealer.positions().apply(
            LotChange { change, m_dealer.pair(), m_dealer.sidePrice(candle.close, change), candle.time, candle.date });
    }
    return true;
}

// Layers 1..layers of the Layers array into the current candle's layer values. Layer storage the
// chart has not allocated reads 0, so a 0 there is not written (and allocates nothing).
void ExecutionStep::storeLayers(int layers)
{
    m_chart.setLayerRows(m_chart.num, m_desk.layers.rows(layers));
}

void ExecutionStep::recordOrderMarks()
{
    const OrderBook& orders = m_chart.trading.orders;
    const std::size_t limit = 10 * static_cast<std::size_t>(std::max(m_chart.cnt(), 0));
    if (orders.size() + static_cast<std::size_t>(m_chart.orderMarkCount()) > limit)
        return;
    const double num = m_chart.num;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const OrderRecord& order = orders.record(i);
        if (order.isFinal())
            continue;
        m_chart.addOrderMark(TOrderMarkRec { num, order.rate, order.containsWaiting ? 1.0 : 0.0,
                                             static_cast<double>(order.lot), static_cast<double>(order.number) });
    }
}

void ExecutionStep::checkEndOfRange()
{
    if (m_chart.profile.stopsAt(m_chart.num) && !m_desk.singleCourse) {
        m_dealer.stopRun();
        m_dealer.writeLog("Достигнута точка окончания обработки.", false, kLogBlue, true);
    }
    if (m_chart.num == m_chart.cnt()) {
        m_dealer.stopRun();
        m_dealer.writeLog("Достигнут конец истории.", false, kLogBlue, true);
    }
}

} // namespace kestrelon::core
