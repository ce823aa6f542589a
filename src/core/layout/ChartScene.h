#pragma once
// What the candle chart draws, as a list of drawing operations in drawing order: RepaintCandles
// without a canvas. The renderer (gui/render) only paints the list, so every decision of the
// picture - which candles, layers, marks and labels are drawn, where and in which pen - is made
// here and is tested without Qt.
//
// The order is: the background, then clipped to the plot (right of LeftMargin, above PlotBottom)
// the dotted price grid, the dotted date-group separators, the background-period candles and the
// candles with the layers of each candle, the order marks and the position marks; then unclipped
// the price-label column with its labels, the date strip, the trading-system caption, the date
// labels and the two axes.
//
// Coordinates follow the platform canvas the chart was designed on: a line from (x1, y1) to
// (x2, y2) covers its start and not its end point when its pen is 1 pixel wide, a rectangle
// (left, top, right, bottom) covers left ... right - 1 and top ... bottom - 1, and a text's
// position is the top left corner of its cell, whose background is filled with the text's brush.
// Pens wider than 1 pixel are solid whatever their style and have round ends.
//
// The loops stop at the first candle, mark or label whose column lies beyond the right edge, so
// the list grows with the width of the picture, not with the length of the history.

#include "core/common/OleDate.h"
#include "core/layout/ChartLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrelon::core {

class Chart;

// Colours are platform colour values 0x00BBGGRR.
namespace chart_colour {
inline constexpr std::int64_t kBlack = 0x000000;
inline constexpr std::int64_t kWhite = 0xFFFFFF;
inline constexpr std::int64_t kBlue = 0xFF0000;
inline constexpr std::int64_t kSilver = 0xC0C0C0;
inline constexpr std::int64_t kMedGray = 0xA4A0A0;
} // namespace chart_colour

// Pen styles as the script constants number them (psSolid = 0 ...).
enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };

struct ScenePen {
    std::int64_t colour = chart_colour::kBlack;
    int width = 1;
    PenStyle style = PenStyle::Solid;
};

enum class SceneBrush { Solid, Hollow, DiagonalCross };
enum class SceneFont { SansSerif, Serif }; // "MS Sans Serif", "TimesNewRoman"

struct SceneItem {
    enum class Kind {
        Line,      // (x1, y1) - (x2, y2) in pen
        Rectangle, // left x1, top y1, right x2, bottom y2: outline in pen, inside in brush
        Fill,      // the rectangle x1, y1, x2, y2 filled with brushColour, no outline
        Text,      // text at (x1, y1) in font of fontSize points, textColour on brushColour
        ClipToPlot,
        ClipOff,
    };
    Kind kind = Kind::Line;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    ScenePen pen;
    SceneBrush brush = SceneBrush::Solid;
    std::int64_t brushColour = chart_colour::kWhite;
    std::string text;
    SceneFont font = SceneFont::SansSerif;
    int fontSize = 8;
    std::int64_t textColour = chart_colour::kBlack;
    // A date label: left out where its cell would cover the last date label written (the labels of
    // a short period or a small scale would otherwise overwrite each other into one smear).
    bool clearOfPrevious = false;
};

struct ChartScene {
    int width = 0;
    int height = 0;
    std::int64_t background = chart_colour::kWhite;
    ChartLayout layout; // valid when drawn is true
    bool drawn = false; // false: the picture is the plain background
    std::vector<SceneItem> items;
    // The plot the items between ClipToPlot and ClipOff are clipped to.
    int plotLeft() const { return layout.leftMargin; }
    int plotBottom() const { return layout.plotBottom; }
};

struct ChartSceneOptions {
    std::int64_t background = 0xE1FFFF; // InfoBkColor
    bool showing = true;                // the window is showing
    DateTimeFormat dates;               // short date and long time formats of the date labels
};

// RepaintCandles: the whole picture of chart with layout (computed by calcLayout for the picture).
ChartScene buildChartScene(const Chart& chart, const ChartLayout& layout, const ChartSceneOptions& options);

// The y of a background or normal candle's four prices and its colours, as DrawCandle works them
// out (exposed for the tests and the readout of a drawn candle).
struct CandleGeometry {
    int left = 0; // e: the left edge of the first covered candle
    int half = 0; // Round(((count - 1) x CandleStep + BodyWidth) / 2)
    int yOpen = 0;
    int yHigh = 0;
    int yLow = 0;
    int yClose = 0;
};
CandleGeometry candleGeometry(const Chart& chart, const ChartLayout& layout, int last, int count);

} // namespace kestrelon::core
