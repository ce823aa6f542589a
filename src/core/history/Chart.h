#pragma once
// One chart: a currency pair's candle series in one period and everything the chart owns — its
// history profile, candle coding and signal map, trade log, trading state (order list, position,
// account, statistics), per-candle layer values and the deal and order marks.
//
// The series is numbered from 1; candles()[0] is a zero entry, so candles() has cnt() + 1 entries
// after every load. Layer values (20 layers x 5 reals per candle) and the marks (at most
// 10 x Cnt + 10 records each) are limits, not allocations: layer storage is created for the layers
// actually written, and the mark lists grow as records are added. Reading a layer that was never
// written gives 0, as the zero-filled arrays of the original did.
//
// Layer values are kept as one column per layer and attribute, created on the first value that is
// not 0. A column holds whole numbers (widths, colours, line and draw types) as 32-bit integers
// until a value arrives that is not one (a fraction, -0, out of range); it then turns into reals for
// good. So a chart whose system draws 5 layers with a width and a colour costs 5 x (8 + 4 + 4)
// bytes per candle instead of 5 x 5 reals, and every value reads back exactly as written.
//
// The chart's window and view keys (position, size, scale, scroll...) are kept here only so that a
// desktop section can be stored and read back; the GUI applies them.

#include "core/history/Candle.h"
#include "core/history/CandleCoding.h"
#include "core/settings/HistoryProfile.h"
#include "core/trading/Layers.h"
#include "core/trading/TradeLog.h"
#include "core/trading/TradingState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kestrelon::core {

// Window and view keys of a desktop section, with their defaults.
struct ChartWindowState {
    int left = 680;
    int top = 778;
    int height = 245;
    int width = 603;
    int scale = 100;    // chart scale up-down
    int ratesDelim = 5; // price-scale compression up-down
    int stepRates = 1;  // price-step up-down position
    int horzScroll = 0;
    int vertScroll = 0;
    bool vertAutoCorrect = true;
    int logHeight = 69;
};

struct EditorCaret {
    int line = 0;
    int column = 0;
};

inline constexpr int kLayerAttributes = 5;

// lrRate ... lrDrawType
enum class LayerAttribute { Rate = 1, Width = 2, Color = 3, LineType = 4, DrawType = 5 };

class Chart {
public:
    static constexpr const char* kFreshCaption = "История";

    Chart();

    // Identity and files.
    std::string name; // component name, "CH_n" for a restored chart
    std::string caption = kFreshCaption;
    std::string historyFileName;
    std::string scriptFileName;
    std::string currency;      // "GBP/USD"
    std::string historyPeriod; // period name of the file's candles
    std::string period;        // period name shown; differs when the series was converted
    std::string bgPeriod;      // text of the profile's background period box

    int num = 0;             // the current candle, the one processed last
    int layersCount = 5;     // layers in use, 0..20
    bool tsModified = false; // trading system changed and not saved
    bool optimising = false; // an optimisation of external parameters runs on this chart

    ChartWindowState window;
    EditorCaret editorCaret;
    int autoUpdateIntervalMs = 10000; // the AutoUpdate timer, off until the profile starts it
    bool autoUpdateEnabled = false;

    HistoryProfile profile;
    CandleCoding coding;
    SignalMap signals = SignalMap::withDefaults();
    TradingState trading;
    TradeLog log;

    // The series.
    int cnt() const { return static_cast<int>(m_candles.size()) - 1; }
    const std::vector<TCandleRec>& candles() const { return m_candles; }
    const TCandleRec& candle(int index) const { return m_candles[static_cast<std::size_t>(index)]; }
    TCandleRec& candle(int index) { return m_candles[static_cast<std::size_t>(index)]; }
    // Replaces the series; candles[0] must be the zero entry. Layer values and marks are dropped.
    void setSeries(std::vector<TCandleRec> candles);
    // Cuts the series to its first newCnt candles (after a period conversion); layers and marks
    // are dropped, as the re-allocated arrays of the original were.
    void truncateSeries(int newCnt);

    // The run range of the profile as numbers (see HistoryProfile for texts that are not numbers).
    int minCandle() const;
    int lastCandle() const;
    int loadCandles() const;

    // Layer values; layer 1..20, candle 0..cnt(). Reads outside the written layers give 0.
    double layerValue(int candle, int layer, LayerAttribute attribute) const;
    void setLayerValue(int candle, int layer, LayerAttribute attribute, double value);
    // The five attributes of one layer of one candle at once (lrRate first); the same as five
    // setLayerValue calls in attribute order.
    void setLayerRow(int candle, int layer, std::span<const double, kLayerAttributes> values);
    // Layers 1..rows.size() of one candle (rows[0] is layer 1), as setLayerRow for each; the
    // execution step stores the Layers array this way after every run.
    void setLayerRows(int candle, std::span<const std::array<double, kLayerAttributes>> rows);
    // The rate of layers 1..layers of every candle := 0 (the statistics reset).
    void clearLayerRates(int layers);
    int allocatedLayers() const { return m_layerStride; }

    // Deal list and order marks, numbered from 1 (element 0 of the vector is mark 1).
    std::size_t markCapacity() const { return 10 * static_cast<std::size_t>(cnt()) + 10; }
    std::vector<TPositionMarkRec>& positionMarks() { return m_positionMarks; }
    const std::vector<TPositionMarkRec>& positionMarks() const { return m_positionMarks; }
    std::vector<TOrderMarkRec>& orderMarks() { return m_orderMarks; }
    const std::vector<TOrderMarkRec>& orderMarks() const { return m_orderMarks; }
    int positionMarkCount() const { return static_cast<int>(m_positionMarks.size()); }
    int orderMarkCount() const { return static_cast<int>(m_orderMarks.size()); }
    // false (and nothing added) when the list already holds markCapacity() records.
    bool addPositionMark(const TPositionMarkRec& mark);
    // Inline: the execution step records an order mark for every live order on every candle.
    bool addOrderMark(const TOrderMarkRec& mark)
    {
        if (m_orderMarks.size() >= markCapacity())
            return false;
        m_orderMarks.push_back(mark);
        return true;
    }
    void clearMarks();

    // Bytes held by the series and its per-candle arrays (capacity, not size).
    std::size_t seriesBytes() const;

private:
    // One attribute of one layer for every candle 0..cnt(): empty (all 0), whole numbers, or reals.
    // realData and wholeData point into real and whole (null while that vector is empty) so the
    // row store tests and writes a column through one pointer; only storeLayerValue changes which
    // vector holds the column. Moving a column keeps its buffers; a copy points at its own.
    struct LayerColumn {
        LayerColumn() = default;
        LayerColumn(LayerColumn&& other) noexcept
            : lastBits(other.lastBits), lastWhole(other.lastWhole), whole(std::move(other.whole)),
              real(std::move(other.real))
        {
            pointAtData();
            other.pointAtData();
        }
        LayerColumn& operator=(LayerColumn&& other) noexcept
        {
            lastBits = other.lastBits;
            lastWhole = other.lastWhole;
            whole = std::move(other.whole);
            real = std::move(other.real);
            pointAtData();
            other.pointAtData();
            return *this;
        }
        LayerColumn(const LayerColumn& other)
            : lastBits(other.lastBits), lastWhole(other.lastWhole), whole(other.whole), real(other.real)
        {
            pointAtData();
        }
        LayerColumn& operator=(const LayerColumn& other)
        {
            if (this != &other) {
                lastBits = other.lastBits;
                lastWhole = other.lastWhole;
                whole = other.whole;
                real = other.real;
                pointAtData();
            }
            return *this;
        }
        void pointAtData()
        {
            realData = real.empty() ? nullptr : real.data();
            wholeData = whole.empty() ? nullptr : whole.data();
        }

        double* realData = nullptr;
        std::int32_t* wholeData = nullptr;
        // The last whole number stored and the bits of its real (widths and colours rarely change).
        std::uint64_t lastBits = 0;
        std::int32_t lastWhole = 0;
        std::vector<std::int32_t> whole;
        std::vector<double> real;
    };
    static std::size_t columnIndex(int layer, LayerAttribute attribute);
    void growLayers(int layer);
    void storeLayerValue(LayerColumn& column, std::size_t candle, double value);
    void storeLayerRow(LayerColumn* columns, std::size_t index, const double* values);
    void dropLayers();

    std::vector<TCandleRec> m_candles;
    std::vector<LayerColumn> m_layerColumns; // m_layerStride x 5, layer-major
    int m_layerStride = 0;                   // layers allocated: 5, 10, 20, or the layer written
    std::vector<TPositionMarkRec> m_positionMarks;
    std::vector<TOrderMarkRec> m_orderMarks;
};

} // namespace kestrelon::core
