// The execution step stores the Layers array a row at a time into the chart's compact layer
// columns. Every value must read back bit for bit as if written one attribute at a time.
#include "core/history/Chart.h"
#include "core/trading/Layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestrelon::core {
namespace {

// Only a bit comparison can check this value, since NaN is unequal even to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RowWrite {
    int candle;
    int layer;
    // Zero-based, while attributes count from 1: values[0] is attribute 1 (the rate), values[4] is
    // attribute 5.
    LayerRecord values;
};

struct LayerStorageCase {
    const char* name;
    std::vector<RowWrite> writes;
};

// Writes run in order on fresh charts with candles 0 to 5, so a later row meets the storage the
// earlier ones left. The second case puts 2.5 between 2 and 3 in one attribute, and the limits
// case has 2147483648, one above the largest int32.
const LayerStorageCase kLayerStorageCases[] = {
    { "rates_and_whole_attributes", { { 1, 1, { 1.2345, 2, 255, 0, 1 } }, { 2, 1, { 1.2346, 2, 255, 0, 1 } } } },
    { "whole_column_turns_into_reals",
      { { 1, 2, { 0, 2, 0, 0, 0 } }, { 3, 2, { 0, 2.5, 0, 0, 0 } }, { 4, 2, { 0, 3, 0, 0, 0 } } } },
    { "negative_zero_kept_in_allocated_layer", { { 1, 1, { 1.0, 0, 0, 0, 0 } }, { 2, 1, { -0.0, -0.0, 0, 0, 0 } } } },
    { "negative_zero_dropped_before_growth", { { 1, 3, { -0.0, 7, -0.0, 0, 0 } } } },
    { "not_a_number_and_int32_limits", { { 1, 1, { kNaN, 2147483647.0, -2147483648.0, 2147483648.0, -1e300 } } } },
    { "zeros_into_unallocated_layer_allocate_nothing", { { 1, 7, { 0, 0, 0, 0, 0 } } } },
    { "growth_past_the_first_five_layers",
      { { 1, 2, { 1.5, 1, 0, 0, 0 } }, { 2, 12, { 0, 0, 0, 4, 0 } }, { 3, 2, { 1.6, 1, 0, 0, 0 } } } },
    { "overwrite_with_zero", { { 1, 1, { 1.5, 3, 9, 1, 1 } }, { 1, 1, { 0, 0, 0, 0, 0 } } } },
    { "out_of_range_candle_and_layer",
      { { 9, 1, { 1.5, 3, 9, 1, 1 } }, { 1, 21, { 1.5, 0, 0, 0, 0 } }, { -1, 1, { 1, 1, 1, 1, 1 } } } },
};

class LayerStorageTest : public ::testing::TestWithParam<LayerStorageCase> { };

// With ==, a lost minus sign would pass (0.0 equals -0.0) and a correctly kept NaN would fail; the
// raw 64 bits settle both.
std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TEST_P(LayerStorageTest, RowWritesReadBackAsSingleWrites)
{
    Chart rows;
    Chart single;
    rows.setSeries(std::vector<TCandleRec>(6));
    single.setSeries(std::vector<TCandleRec>(6));
    for (const RowWrite& write : GetParam().writes) {
        // The same values reach one chart as a whole row and the other through five calls in
        // attribute order, so a difference can come only from the way of writing.
        rows.setLayerRow(write.candle, write.layer, write.values);
        for (int attribute = 1; attribute <= kLayerAttributes; ++attribute)
            single.setLayerValue(write.candle, write.layer, static_cast<LayerAttribute>(attribute),
                                 write.values[static_cast<std::size_t>(attribute - 1)]);
    }
    // Values alone would not show a layer allocated for nothing, because it reads back as zeros.
    EXPECT_EQ(rows.allocatedLayers(), single.allocatedLayers());
    // Layers 0 and 21 lie just outside the valid 1 to 20, so reads beyond both ends are compared
    // too.
    for (int candle = 0; candle <= 5; ++candle)
        for (int layer = 0; layer <= 21; ++layer)
            for (int attribute = 1; attribute <= kLayerAttributes; ++attribute) {
                const auto at = static_cast<LayerAttribute>(attribute);
                EXPECT_EQ(bits(rows.layerValue(candle, layer, at)), bits(single.layerValue(candle, layer, at)))
                    << "candle " << candle << " layer " << layer << " attribute " << attribute;
            }
    // And both as plain arrays of reals would hold them: 20 layers x 5 reals per candle, a layer
    // taken into use by its first value that is not 0 (a 0 or -0 before that is not stored).
    std::vector<double> plain(6 * kMaxLayers * kLayerAttributes, 0.0);
    // Highest layer in use; every layer below it counts as used as well. With the row { -0.0, 7,
    // -0.0, 0, 0 } on layer 3, the first -0.0 is dropped, 7 raises this to 3, and the second -0.0
    // is then stored with its sign.
    int used = 0;
    for (const RowWrite& write : GetParam().writes) {
        for (int attribute = 0; attribute < kLayerAttributes; ++attribute) {
            const double value = write.values[static_cast<std::size_t>(attribute)];
            // Must come before the index is computed: candle -1 cast to size_t would wrap to a
            // huge number, and layer 21 would raise the used count.
            if (write.candle < 0 || write.candle > 5 || write.layer < 1 || write.layer > kMaxLayers)
                continue;
            // True for -0.0 as well, but false for NaN, which therefore takes a layer into use.
            if (write.layer > used && value == 0)
                continue;
            used = std::max(used, write.layer);
            // Candle 2, layer 12, attribute index 3 lands at (2 x 20 + 11) x 5 + 3 = 258 of 600.
            plain[(static_cast<std::size_t>(write.candle) * kMaxLayers + static_cast<std::size_t>(write.layer - 1)) * kLayerAttributes
                  + static_cast<std::size_t>(attribute)]
                = value;
        }
    }
    // Checks against a model independent of Chart; the comparison above would miss an error that
    // both ways of writing share.
    for (int candle = 0; candle <= 5; ++candle)
        for (int layer = 1; layer <= kMaxLayers; ++layer)
            for (int attribute = 1; attribute <= kLayerAttributes; ++attribute) {
                const double expected
                    = plain[(static_cast<std::size_t>(candle) * kMaxLayers + static_cast<std::size_t>(layer - 1)) * kLayerAttributes
                            + static_cast<std::size_t>(attribute - 1)];
                EXPECT_EQ(bits(rows.layerValue(candle, layer, static_cast<LayerAttribute>(attribute))), bits(expected))
                    << "candle " << candle << " layer " << layer << " attribute " << attribute;
            }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LayerStorageTest, ::testing::ValuesIn(kLayerStorageCases),
                         [](const ::testing::TestParamInfo<LayerStorageCase>& row) { return row.param.name; });

TEST(LayerStorageTest, WholeAttributesCostFourBytesAndRatesEight)
{
    Chart chart;
    chart.setSeries(std::vector<TCandleRec>(1001));
    // Taken before any layer is written, so that subtracting it leaves the cost of the layers
    // alone.
    const std::size_t bare = chart.seriesBytes();
    LayersArray layers(5);
    for (int candle = 1; candle <= 1000; ++candle) {
        for (int layer = 1; layer <= 5; ++layer) {
            layers.setValue(layer, 1, 1.1 + candle * 0.0001);
            layers.setValue(layer, 2, 2);
            layers.setValue(layer, 3, 255.0 * layer);
        }
        chart.setLayerRows(candle, layers.rows(5));
    }
    EXPECT_DOUBLE_EQ(chart.layerValue(500, 3, LayerAttribute::Color), 765);
    EXPECT_DOUBLE_EQ(chart.layerValue(500, 3, LayerAttribute::Rate), 1.1 + 500 * 0.0001);
    const std::size_t perCandle = (chart.seriesBytes() - bare) / 1001;
    // At most 81 bytes: five layers, each with an 8-byte rate and 4 bytes each for width and
    // colour, plus one spare. Attributes 4 and 5 are never set and have no room in this budget;
    // five reals for each layer would take 200.
    EXPECT_LE(perCandle, 5u * (8 + 4 + 4) + 1);
    chart.clearLayerRates(5);
    // Clearing the rates must leave the other attributes in place, hence the width check that
    // follows.
    EXPECT_EQ(chart.layerValue(500, 3, LayerAttribute::Rate), 0);
    EXPECT_DOUBLE_EQ(chart.layerValue(500, 3, LayerAttribute::Width), 2);
}

} // namespace
} // namespace kestrelon::core
