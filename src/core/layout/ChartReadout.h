#pragma once
// The readout of the candle under the mouse: which candle the mouse points at and the lines of
// the hint that describe it (date, time, the price under the mouse, the candle's prices and volume,
// its shape code and parts, and its two signals under the chart's candle coding).

#include "core/common/OleDate.h"
#include "core/layout/ChartLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

class Chart;

// The candle under (x, y): only inside the plot (0 <= y < PlotBottom and LeftMargin < x < width)
// and only when it is not beyond the last candle (cnt).
std::optional<int> readoutCandle(const ChartLayout& layout, int x, int y, int cnt);

// The hint of candle i with the mouse at y, one entry per line.
std::vector<std::string> readoutLines(const Chart& chart, const ChartLayout& layout, int i, int y,
                                      const DateTimeFormat& dates);
// The same lines joined by CR LF, without a line break after the last.
std::string readoutText(const Chart& chart, const ChartLayout& layout, int i, int y, const DateTimeFormat& dates);

} // namespace kestrelon::core
