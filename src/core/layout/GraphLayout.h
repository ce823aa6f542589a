#pragma once
// The debug monitor's equity graph as arithmetic: the layout values (CalcGraphLayout), the walk over
// the chart's deal list, and the picture as an ordered list of drawing operations that a renderer
// replays on a canvas of the image's size. Nothing here draws; the list is the picture.
//
// The graph draws the closed deals one after another along the horizontal axis (DealStep pixels per
// deal, the first shown deal from the horizontal scroll position) and the deposit along the vertical
// axis (one start deposit is DebugScale pixels high; the vertical scroll position shifts the view by
// whole start deposits). The walk stops at the first position still open; a deal whose dollar
// result is 0 is neither drawn nor counted, so deposits and withdrawals count as deals and zero
// results do not. Every pixel coordinate is rounded upward (Round), after the arithmetic's binary
// noise is dropped, so 26 - 1000 * 0.02 is 6 and not 7.
//
// The operations come in the order that makes the picture: the deal bars and curves first, then the
// label panel left of the axis painted over them, the axes, the grid with its dollar and percent
// labels, the strip below the horizontal axis, the year marks and the external-parameter captions.
// Texts are placed by their top-left corner.

#include "core/history/Candle.h"
#include "core/settings/HistoryProfile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kestrelon::core {

inline constexpr int kGraphLeft = 100;
inline constexpr int kGraphBottomMargin = 40;

// What CalcGraphLayout reads besides the profile.
struct GraphInputs {
    int imageWidth = 0;
    int imageHeight = 0;
    int horzPosition = 1; // HorzScroll position: the first deal shown
    int vertPosition = 0; // VertScroll position, in start deposits
    int dealCount = 0;    // DealCount of the last redraw
    double startDeposit = 1000.0;
    double maxAccount = 1000.0; // the run's highest deposit
    double onePercent = 10.0;   // one percent of the start deposit
};

struct GraphLayout {
    int dealStep = 1;
    int halfStep = 1;
    int firstDeal = 1;
    int graphLeft = kGraphLeft;
    int graphBottom = 0;
    double depositStep = 0.0;
    double pixelsPerDollar = 0.0;
    double maxDeposit = 0.0;
    int graphHeight = 0;
    double graphYOffset = 0.0;
    std::optional<int> horzMaximum; // set only when the last redraw counted deals
    int vertMaximum = 0;

    // Y(v) = Round(GraphYOffset - v * PixelsPerDollar).
    int y(double dollars) const;
    // X(n) = (n - FirstDeal) * DealStep + GraphLeft + HalfStep.
    int x(int deal) const;
};

GraphLayout calcGraphLayout(const GraphInputs& inputs, const HistoryProfile& profile);

// The text fonts of the picture: the grid labels, the year marks and the parameter captions.
enum class GraphFont { Label, Year, Caption };

struct GraphFill {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    std::int64_t colour = 0;
};
struct GraphLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width = 1;
    std::int64_t colour = 0;
};
struct GraphText {
    int x = 0, y = 0; // top-left corner
    std::string text;
    GraphFont font = GraphFont::Label;
    int size = 8; // points
    bool bold = false;
    std::int64_t colour = 0;
};
using GraphOperation = std::variant<GraphFill, GraphLine, GraphText>;

// One row of the external-parameter table as the captions read it.
struct GraphParameter {
    std::string name;
    std::string description;
    std::string working; // "рабочее"
    std::string test;    // "тест": "0" when an optimisation does not vary it
};

struct GraphSource {
    std::span<const TPositionMarkRec> marks;
    std::span<const TCandleRec> candles; // to find the year of a deal's opening candle
    std::vector<GraphParameter> parameters;
    bool optimising = false;
    std::int64_t background = 0; // InfoBkColor
    std::string thousandsSeparator = " ";
};

struct GraphPicture {
    GraphLayout layout;
    int dealCount = 0; // deals counted by this redraw (the window keeps it for the next one)
    std::vector<GraphOperation> operations;
};

GraphPicture buildGraph(const GraphInputs& inputs, const HistoryProfile& profile, const GraphSource& source);

// A grid label: g with thousands separators and no decimals, "$ (", the percent of the start
// deposit ("- 1" below the start deposit), "%)". With a start deposit of 1000: "0$ (-101%)".
std::string graphGridLabel(double dollars, double startDeposit, double onePercent,
                           const std::string& thousandsSeparator = " ");

} // namespace kestrelon::core
