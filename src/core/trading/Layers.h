#pragma once
// The program's Layers array: the drawing values a trading system hands back after each run.
//
// Rows are layers numbered from 1, columns the five attributes lrRate .. lrDrawType, also from 1.
// The array belongs to the workbench (one for all charts); it is sized at every compilation to the
// largest layer count of the open charts and lives on between runs, so a script that sets a
// layer's width or colour once keeps it. Before each run only the rate of layers 1..LayersCount
// is set back to 0.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace kestrelon::core {

// The most layers a chart has and a trading system may set (LayersCount, the Layers array, the
// chart's layer values).
inline constexpr int kMaxLayers = 20;

// lrRate, lrWidth, lrColor, lrLineType, lrDrawType (the chart's LayerAttribute numbers).
inline constexpr int kLayersArrayColumns = 5;

using LayerRecord = std::array<double, kLayersArrayColumns>;

class LayersArray {
public:
    LayersArray() = default;
    explicit LayersArray(int layers) { resize(layers); }

    int layers() const { return static_cast<int>(m_rows.size()); }
    // New rows are zero; a shrink drops the highest layers.
    void resize(int layers) { m_rows.resize(layers > 0 ? static_cast<std::size_t>(layers) : 0U, LayerRecord {}); }
    // Recreated empty (all zeros) with the given number of layers.
    void reset(int layers) { m_rows.assign(layers > 0 ? static_cast<std::size_t>(layers) : 0U, LayerRecord {}); }

    // 1-based layer and attribute; out of range reads 0 and writes nothing.
    double value(int layer, int attribute) const
    {
        return inRange(layer, attribute) ? m_rows[index(layer)][index(attribute)] : 0.0;
    }
    void setValue(int layer, int attribute, double value)
    {
        if (inRange(layer, attribute))
            m_rows[index(layer)][index(attribute)] = value;
    }
    const LayerRecord& row(int layer) const { return m_rows[index(layer)]; }
    // Rows of layers 1..count (fewer when the array is smaller).
    std::span<const LayerRecord> rows(int count) const
    {
        return std::span<const LayerRecord>(m_rows).first(static_cast<std::size_t>(std::clamp(count, 0, layers())));
    }
    LayerRecord& row(int layer) { return m_rows[index(layer)]; }

    // Sets the rate of layers 1..count to 0 (before every run).
    void clearRates(int count)
    {
        const int last = std::min(count, layers());
        for (int layer = 1; layer <= last; ++layer)
            m_rows[index(layer)][0] = 0.0;
    }

private:
    bool inRange(int layer, int attribute) const
    {
        return layer >= 1 && layer <= layers() && attribute >= 1 && attribute <= kLayersArrayColumns;
    }
    static std::size_t index(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

    std::vector<LayerRecord> m_rows;
};

} // namespace kestrelon::core
