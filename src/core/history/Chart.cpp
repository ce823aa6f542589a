#include "core/history/Chart.h"


#include <algorithm>
#include <limits>

namespace kestrelon::core {

namespace {

int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::size_t layerSlot(int candle, int layer, LayerAttribute attribute, int stride)
{
    return (static_cast<std::size_t>(candle) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(layer - 1))
        * kLayerAttributes
        + static_cast<std::size_t>(static_cast<int>(attribute) - 1);
}

} // namespace

Chart::Chart() : m_candles(1) { }

void Chart::setSeries(std::vector<TCandleRec> candles)
{
    if (candles.empty())
        candles.emplace_back();
    candles[0] = TCandleRec {};
    m_candles = std::move(candles);
    m_layerValues = {};
    m_layerStride = 0;
    clearMarks();
}

void Chart::truncateSeries(int newCnt)
{
    newCnt = std::clamp(newCnt, 0, cnt());
    m_candles.resize(static_cast<std::size_t>(newCnt) + 1);
    m_candles.shrink_to_fit();
    m_layerValues = {};
    m_layerStride = 0;
    clearMarks();
}

int Chart::minCandle() const { return clampToInt(profile.minCandleValue()); }
int Chart::lastCandle() const { return clampToInt(profile.lastCandleValue()); }
int Chart::loadCandles() const { return clampToInt(profile.loadCandlesValue()); }

double Chart::layerValue(int candle, int layer, LayerAttribute attribute) const
{
    if (layer < 1 || layer > m_layerStride || candle < 0 || candle > cnt())
        return 0;
    return m_layerValues[layerSlot(candle, layer, attribute, m_layerStride)];
}

void Chart::setLayerValue(int candle, int layer, LayerAttribute attribute, double value)
{
    if (layer < 1 || layer > kMaxLayers || candle < 0 || candle > cnt())
        return;
    if (layer > m_layerStride) {
        if (value == 0)
            return; // an unwritten layer already reads 0
        const int stride = std::max(layer, std::min(kMaxLayers, std::max(m_layerStride * 2, 5)));
        std::vector<double> grown(m_candles.size() * static_cast<std::size_t>(stride) * kLayerAttributes, 0.0);
        for (int c = 0; c <= cnt() && m_layerStride > 0; ++c) {
            std::copy_n(m_layerValues.begin() + static_cast<std::ptrdiff_t>(layerSlot(c, 1, LayerAttribute::Rate, m_layerStride)),
                        m_layerStride * kLayerAttributes,
                        grown.begin() + static_cast<std::ptrdiff_t>(layerSlot(c, 1, LayerAttribute::Rate, stride)));
        }
        m_layerValues = std::move(grown);
        m_layerStride = stride;
    }
    m_layerValues[layerSlot(candle, layer, attribute, m_layerStride)] = value;
}

void Chart::clearLayerRates(int layers)
{
    layers = std::min(layers, m_layerStride);
    for (int c = 1; c <= cnt(); ++c) {
        for (int layer = 1; layer <= layers; ++layer)
            m_layerValues[layerSlot(c, layer, LayerAttribute::Rate, m_layerStride)] = 0;
    }
}

bool Chart::addPositionMark(const TPositionMarkRec& mark)
{
    if (m_positionMarks.size() >= markCapacity())
        return false;
    m_positionMarks.push_back(mark);
    return true;
}

bool Chart::addOrderMark(const TOrderMarkRec& mark)
{
    if (m_orderMarks.size() >= markCapacity())
        return false;
    m_orderMarks.push_back(mark);
    return true;
}

void Chart::clearMarks()
{
    m_positionMarks = {};
    m_orderMarks = {};
}

std::size_t Chart::seriesBytes() const
{
    return m_candles.capacity() * sizeof(TCandleRec) + m_layerValues.capacity() * sizeof(double)
        + m_positionMarks.capacity() * sizeof(TPositionMarkRec) + m_orderMarks.capacity() * sizeof(TOrderMarkRec);
}

} // namespace kestrelon::core
