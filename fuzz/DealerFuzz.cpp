// Fuzz entry for the dealer: bytes in, a history of arbitrary reals out (nan, inf, huge, negative,
// unsorted dates), run candle by candle through the execution step with fixed trading systems that
// place linked orders ("П/И/n"), cancel links ("В/О/n"), change and delete orders, trade lots of
// every size and call the price helpers. Never crash, never undefined behaviour.
//
// Layout: byte 0 chooses the pair, the system and the start deposit; then 33 bytes per candle: a
// signed day step (the dates may fall or repeat) and the open, high, low and close as raw reals.

#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/DeskState.h"
#include "core/trading/TradeLog.h"
#include "core/trading/TradingSystem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kestrelon::core;

constexpr std::array<const char*, 4> kPairs { "EUR/USD", "USD/JPY", "GBP/USD", "XAU/XAG" };
constexpr std::array<const char*, 4> kDeposits { "1000", "0.01", "1e300", "-5" };
constexpr std::size_t kCandleBytes = 33;
constexpr std::size_t kMaxCandles = 300;

double realAt(const std::uint8_t* p)
{
    double value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The trading systems, chosen by `kind`. Each reads the candle it stands on and acts on it.
class FuzzSystem final : public TradingSystem {
public:
    explicit FuzzSystem(int kind) : m_kind(kind) { }

    int lineCount() const override { return 10; }
    const CompileError* compileError() const override { return nullptr; }
    void writeVariables(const ScriptVariables& variables, const LayersArray& layers) override
    {
        m_num = variables.num;
        m_openLot = variables.openLot;
        m_account = variables.account;
        m_layers = layers;
        m_setLot = 0;
    }
    Result<void> run(Dealer& dealer) override
    {
        const TCandleRec& candle = dealer.currentCandle();
        const double close = candle.close;
        switch (m_kind) {
        case 0: { // a parent with a linked take profit and stop loss that cancel each other
            if (m_num % 3 == 1) {
                (void)dealer.orders().deleteOrders(0);
                if (Result<OrderResult> placed = dealer.orders().setOrder(dealer.addItems(close, 30), 10000, 0, "вход", 0);
                    !placed)
                    return placed.error();
                const std::int64_t parent = lastNumber(dealer);
                const std::string link = "П/И/" + std::to_string(parent) + " ";
                (void)dealer.orders().setOrder(dealer.addItems(close, 80), -10000, 0,
                                               link + "В/О/" + std::to_string(parent + 2) + " ", 0);
                (void)dealer.orders().setOrder(dealer.addItems(close, -20), -10000, 0,
                                               link + "В/О/" + std::to_string(parent + 1) + " ", 0);
            }
            break;
        }
        case 1: { // lots of every size, by the script's lot change and the helpers
            const std::int64_t lots[] = { 1000, -20000, 255, 9223372036854775807LL, -9223372036854775807LL - 1, 0 };
            m_setLot = lots[static_cast<std::size_t>(m_num) % 6];
            (void)dealer.lotValid(m_setLot);
            (void)dealer.orders().itemsBetween(close, candle.open, true);
            (void)dealer.getMarginRate(m_account, close, m_setLot == 0 ? 1000 : m_setLot);
            (void)dealer.profit(candle.open, close, m_setLot);
            (void)dealer.spread(close, m_num % 2 == 0, true);
            break;
        }
        case 2: { // orders at the price itself, items far away, changes of existing orders, deep links
            (void)dealer.orders().setOrder(0, 10000, 0, "П/И/" + std::to_string(m_num % 130) + " ", 0);
            (void)dealer.orders().setOrder(close, -10000, m_num * 1000, {}, 0);
            (void)dealer.orders().setOrder(dealer.addItems(close, -40), 10000, 0, "S/L",
                                           static_cast<std::int32_t>(m_num % 5));
            if (m_num % 7 == 0)
                (void)dealer.orders().deleteOrders(static_cast<std::int32_t>(m_num % 11));
            for (int param = 0; param <= 7; ++param)
                (void)dealer.orders().getOrder(param, static_cast<std::int32_t>(m_num % 9));
            break;
        }
        default: { // swings the position around and moves money
            m_setLot = m_openLot == 0 ? 50000 : -2 * m_openLot;
            if (m_num % 5 == 0)
                dealer.changeAccount(m_num % 10 == 0 ? -m_account : 1e6);
            if (m_num % 4 == 0)
                (void)dealer.orders().setOrder(dealer.addItems(close, m_openLot > 0 ? -15 : 15), -m_openLot, 0, "S/T", 0);
            break;
        }
        }
        return {};
    }
    Result<bool> readTerminate() override { return false; }
    Result<void> readLayers(LayersArray& layers) override
    {
        layers = m_layers;
        return {};
    }
    Result<double> readCandleColor() override { return -1.0; }
    Result<std::int64_t> readSetLot() override { return m_setLot; }

private:
    static std::int64_t lastNumber(Dealer& dealer)
    {
        const OrderValue number = dealer.orders().getOrder(0, 0);
        if (const double* value = std::get_if<double>(&number))
            return *value >= 1 && *value < 1e9 ? static_cast<std::int64_t>(*value) : 1;
        return 1;
    }

    int m_kind;
    int m_num = 0;
    std::int64_t m_openLot = 0;
    double m_account = 0;
    std::int64_t m_setLot = 0;
    LayersArray m_layers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + kCandleBytes)
        return 0;
    const int choice = data[0];
    std::vector<TCandleRec> candles(1);
    double date = 45000;
    for (std::size_t at = 1; at + kCandleBytes <= size && candles.size() <= kMaxCandles; at += kCandleBytes) {
        date += static_cast<std::int8_t>(data[at]) / 4.0;
        TCandleRec candle;
        candle.date = date;
        candle.time = (data[at] & 3) / 4.0;
        candle.open = realAt(data + at + 1);
        candle.high = realAt(data + at + 9);
        candle.low = realAt(data + at + 17);
        candle.close = realAt(data + at + 25);
        candle.volume = 1;
        candle.candleColor = -1;
        candles.push_back(candle);
    }
    Chart chart;
    chart.setSeries(std::move(candles));
    chart.currency = kPairs[static_cast<std::size_t>(choice & 3)];
    chart.period = chart.historyPeriod = "день";
    chart.layersCount = 2;
    chart.trading.system = std::make_unique<FuzzSystem>((choice >> 2) & 3);
    DeskState desk;
    desk.startAccount = kDeposits[static_cast<std::size_t>((choice >> 4) & 3)];
    LogPrefix prefix;
    bool loopRunning = true;
    Dealer dealer(chart, desk, prefix, loopRunning);
    chart.num = 1;
    dealer.clearStatistic(0);
    for (int num = 1; num <= chart.cnt(); ++num) {
        chart.num = num;
        prefix.setCandle(chart.candle(num).date, chart.candle(num).time);
        dealer.processCandle();
        loopRunning = true; // a stop (margin call, end of range) does not end the fuzz run
    }
    dealer.clearStatistic(1);
    return 0;
}
