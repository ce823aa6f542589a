/*
 * Holds a chart's candles together with the layer values and marks that belong to them. A layer
 * column is either empty or exactly as long as the candle vector, so replacing or cutting the
 * series throws layers and marks away instead of resizing them. The public setters check layer and
 * candle ranges and allocate layers when needed; the store helpers below them rely on those
 * checks. Reads go by which vector of a column is filled, while writes go by its cached pointers,
 * so the two must agree after every change.
 */
#include "core/history/Chart.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kestrelon::core {

namespace {

// Saturates instead of wrapping: 3000000000 comes out as 2147483647.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A value a whole-number column can hold: a whole number in the 32-bit range, not -0.
bool isWholeValue(double value)
{
    // The range test has to come before the cast below, because converting a double outside the
    // integer's range is undefined.
    if (!(value >= static_cast<double>(std::numeric_limits<std::int32_t>::min())
          && value <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return false; // also NaN
    if (static_cast<double>(static_cast<std::int32_t>(value)) != value)
        return false;
    // An integer zero has no sign, so -0 must go to a column of reals to read back as written.
    return value != 0 || !std::signbit(value);
}

} // namespace

Chart::Chart() : m_candles(1) { }

void Chart::setSeries(std::vector<TCandleRec> candles)
{
    if (candles.empty())
        candles.emplace_back();
    // Element 0 is overwritten whatever the caller passed, since the series is counted from 1.
    candles[0] = TCandleRec {};
    m_candles = std::move(candles);
    dropLayers();
    clearMarks();
}

void Chart::truncateSeries(int newCnt)
{
    // With 100 candles, a request for 250 keeps all 100 and one for -5 leaves only the zero entry.
    // Layers and marks are dropped even when nothing is cut.
    newCnt = std::clamp(newCnt, 0, cnt());
    m_candles.resize(static_cast<std::size_t>(newCnt) + 1);
    m_candles.shrink_to_fit();
    dropLayers();
    clearMarks();
}

int Chart::minCandle() const
{
    return clampToInt(profile.minCandleValue());
}
int Chart::lastCandle() const
{
    return clampToInt(profile.lastCandleValue());
}
int Chart::loadCandles() const
{
    return clampToInt(profile.loadCandlesValue());
}

void Chart::dropLayers()
{
    m_layerColumns = {};
    m_layerStride = 0;
}

std::size_t Chart::columnIndex(int layer, LayerAttribute attribute)
{
    // Layer 2 with Color gives 1 * 5 + 2 = 7. The five columns of a layer lie side by side, which
    // lets storeLayerRow start at Rate and step through them.
    return static_cast<std::size_t>(layer - 1) * kLayerAttributes
           + static_cast<std::size_t>(static_cast<int>(attribute) - 1);
}

// Room for the columns of layers 1..layer (at least); the columns themselves stay empty.
void Chart::growLayers(int layer)
{
    // From no layers, layer 3 gives a stride of 5; from 5, layer 6 gives 10 and layer 12 gives 12.
    // The resize can move the columns, so a pointer or reference to one must be taken after
    // growing.
    const int stride = std::max(layer, std::min(kMaxLayers, std::max(m_layerStride * 2, 5)));
    m_layerColumns.resize(static_cast<std::size_t>(stride) * kLayerAttributes);
    m_layerStride = stride;
}

void Chart::storeLayerValue(LayerColumn& column, std::size_t candle, double value)
{
    if (column.realData != nullptr) {
        column.realData[candle] = value;
        return;
    }
    const bool whole = isWholeValue(value);
    if (column.wholeData != nullptr) {
        if (whole) {
            column.wholeData[candle] = static_cast<std::int32_t>(value);
            return;
        }
        // The first value that is not a whole number: the column turns into reals.
        column.real.assign(column.whole.begin(), column.whole.end());
        // Emptying the integers is part of the switch: pointAtData derives the pointers from which
        // vector is filled, so a leftover would bring wholeData back when the column is moved or
        // copied.
        column.whole = {};
        column.wholeData = nullptr;
        column.realData = column.real.data();
        column.real[candle] = value;
        return;
    }
    if (value == 0 && !std::signbit(value))
        return; // an empty column reads 0
    if (whole) {
        // The first nonzero value sizes the column for the whole series, so later writes need no
        // length check and candles not written read 0.
        column.whole.assign(m_candles.size(), 0);
        column.wholeData = column.whole.data();
        column.whole[candle] = static_cast<std::int32_t>(value);
    } else {
        column.real.assign(m_candles.size(), 0.0);
        column.realData = column.real.data();
        column.real[candle] = value;
    }
}

double Chart::layerValue(int candle, int layer, LayerAttribute attribute) const
{
    if (layer < 1 || layer > m_layerStride || candle < 0 || candle > cnt())
        return 0;
    const LayerColumn& column = m_layerColumns[columnIndex(layer, attribute)];
    const auto index = static_cast<std::size_t>(candle);
    if (!column.real.empty())
        return column.real[index];
    if (!column.whole.empty())
        return column.whole[index];
    return 0;
}

void Chart::setLayerValue(int candle, int layer, LayerAttribute attribute, double value)
{
    if (layer < 1 || layer > kMaxLayers || candle < 0 || candle > cnt())
        return;
    if (layer > m_layerStride) {
        if (value == 0)
            return; // an unwritten layer already reads 0
        growLayers(layer);
    }
    storeLayerValue(m_layerColumns[columnIndex(layer, attribute)], static_cast<std::size_t>(candle), value);
}

void Chart::setLayerRow(int candle, int layer, std::span<const double, kLayerAttributes> values)
{
    if (layer < 1 || layer > kMaxLayers || candle < 0 || candle > cnt())
        return;
    const auto index = static_cast<std::size_t>(candle);
    if (layer > m_layerStride) {
        for (int attribute = 0; attribute < kLayerAttributes; ++attribute) {
            const double value = values[static_cast<std::size_t>(attribute)];
            if (layer > m_layerStride) {
                if (value == 0)
                    continue; // as setLayerValue: an unwritten layer already reads 0
                growLayers(layer);
            }
            // The index is worked out on every pass because growLayers may have just moved the
            // columns. The + 1 is there because LayerAttribute counts from 1.
            storeLayerValue(m_layerColumns[columnIndex(layer, static_cast<LayerAttribute>(attribute + 1))], index, value);
        }
        return;
    }
    storeLayerRow(&m_layerColumns[columnIndex(layer, LayerAttribute::Rate)], index, values.data());
}

// The common cases inline: a column of reals, a whole number into a whole-number column, +0 into
// an empty column (nothing to do); everything else through storeLayerValue.
inline void Chart::storeLayerRow(LayerColumn* columns, std::size_t index, const double* values)
{
    for (int attribute = 0; attribute < kLayerAttributes; ++attribute) {
        LayerColumn& column = columns[attribute];
        const double value = values[attribute];
        if (double* real = column.realData) {
            real[index] = value;
            continue;
        }
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (std::int32_t* whole = column.wholeData) {
            // A repeated value skips the whole-number test: a width of 2 on 1000 candles in a row
            // is tested once. Bits are compared rather than values so that -0 does not pass for 0.
            // The starting pair, bits 0 and whole 0, is already a valid match for +0.
            if (bits != column.lastBits) {
                if (!isWholeValue(value)) {
                    storeLayerValue(column, index, value);
                    continue;
                }
                // Bits and integer must change together. Writes through storeLayerValue leave both
                // alone, which is harmless because the pair describes a conversion, not the
                // column's contents.
                column.lastBits = bits;
                column.lastWhole = static_cast<std::int32_t>(value);
            }
            whole[index] = column.lastWhole;
        } else if (bits != 0) {
            // Only +0 has all bits clear, so -0 also gets here and makes the column one of reals.
            storeLayerValue(column, index, value);
        }
    }
}

void Chart::setLayerRows(int candle, std::span<const std::array<double, kLayerAttributes>> rows)
{
    // Rows beyond kMaxLayers are ignored.
    const int layers = static_cast<int>(std::min<std::size_t>(rows.size(), kMaxLayers));
    if (layers == 0 || candle < 0 || candle > cnt())
        return;
    const auto index = static_cast<std::size_t>(candle);
    // Layers already allocated straight into their columns; the rest (growing) one by one.
    const int allocated = std::min(layers, m_layerStride);
    for (int layer = 1; layer <= allocated; ++layer)
        storeLayerRow(&m_layerColumns[columnIndex(layer, LayerAttribute::Rate)], index,
                      rows[static_cast<std::size_t>(layer - 1)].data());
    // Growth for one row may already cover the next layers, but their new columns are still empty,
    // so skipping a row of zeros remains right.
    for (int layer = allocated + 1; layer <= layers; ++layer) {
        const std::array<double, kLayerAttributes>& row = rows[static_cast<std::size_t>(layer - 1)];
        // A row of zeros for a layer not allocated yet writes nothing (it reads 0 already).
        if (std::all_of(row.begin(), row.end(), [](double value) { return value == 0; }))
            continue;
        setLayerRow(candle, layer, row);
    }
}

void Chart::clearLayerRates(int layers)
{
    // Layers beyond the allocated ones read 0 already; a zero or negative count clears nothing.
    layers = std::min(layers, m_layerStride);
    for (int layer = 1; layer <= layers; ++layer) {
        LayerColumn& column = m_layerColumns[columnIndex(layer, LayerAttribute::Rate)];
        // The fill starts at candle 1, so a value stored for candle 0 stays. The column also keeps
        // its kind: reals remain reals.
        if (!column.real.empty())
            std::fill(column.real.begin() + 1, column.real.end(), 0.0);
        if (!column.whole.empty())
            std::fill(column.whole.begin() + 1, column.whole.end(), 0);
    }
}

bool Chart::addPositionMark(const TPositionMarkRec& mark)
{
    // The limit follows the present series: 3 candles allow 40 marks, an empty chart 10.
    if (m_positionMarks.size() >= markCapacity())
        return false;
    m_positionMarks.push_back(mark);
    return true;
}

void Chart::clearMarks()
{
    m_positionMarks = {};
    m_orderMarks = {};
}

std::size_t Chart::seriesBytes() const
{
    std::size_t layers = m_layerColumns.capacity() * sizeof(LayerColumn);
    for (const LayerColumn& column : m_layerColumns)
        layers += column.whole.capacity() * sizeof(std::int32_t) + column.real.capacity() * sizeof(double);
    return m_candles.capacity() * sizeof(TCandleRec) + layers + m_positionMarks.capacity() * sizeof(TPositionMarkRec)
           + m_orderMarks.capacity() * sizeof(TOrderMarkRec);
}

} // namespace kestrelon::core
