#pragma once
// The candle chart's geometry: the layout values a chart window recomputes at the start of every
// draw, hover and positioning (CalcLayout), and the mappings from prices to y and from candles to x
// that the drawing, the readout and the positioning share.
//
// Every coordinate is computed in reals and turned into a whole number with the program's upward
// Round at the points named here; nothing else rounds. Prices far outside the price range (a
// layer rate of 1e12, the -1 of an account-change mark) give coordinates beyond the picture; they
// are saturated to +-kFarAway so that the arithmetic on them cannot overflow, and the drawing
// clips them.
//
// The price range runs from 0 to MaxPrice (5, or 150 for "USD/JPY"; a history that trades higher,
// as the yen has above 150, raises it to its highest high rounded up to a whole price, so its
// candles stay within reach of the scroll bar). The vertical scroll position
// counts grid steps scrolled down from the top of that range: at position 0 the price MaxPrice lies
// at y 6. The horizontal scroll position is the leftmost drawn candle.

#include "core/common/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

// The positions of the chart window's view controls, which CalcLayout reads.
struct ChartControls {
    int scale = 100;         // the number in ScaleValue (see readScale)
    int stepRates = 1;       // UpDownStepRates position, 1..1000
    int ratesDelim = 5;      // UpDownRatesDelim position, 0..99
    int horzScroll = 1;      // HorzScroll position: the leftmost candle
    int vertScroll = 0;      // VertScroll position: grid steps below the top of the price range
    double highestPrice = 0; // the history's highest high (0: none)
};

struct ChartLayout {
    static constexpr int kLeftMargin = 46;   // width of the price-label column
    static constexpr int kBottomStrip = 17;  // height of the date-label strip
    static constexpr int kFarAway = 1 << 28; // saturation of coordinates far off the picture

    int width = 0; // the picture
    int height = 0;
    bool yen = false; // "USD/JPY": grid base 0.01, prices up to 150, 2 decimals

    int scale = 100;
    int firstVisible = 1;
    int leftMargin = kLeftMargin;
    int plotBottom = 0;      // y of the time axis
    double gridStep = 0.001; // price step of the grid and of VertScroll
    double pixelsPerPrice = 0;
    int bodyWidth = 0;
    int candleStep = 0;
    double maxPrice = 5;
    int totalHeight = 0;
    double yOffset = 0;    // y of price 0
    int posFontSize = 0;   // font size of the position result labels
    int vertScrollMax = 0; // Round(MaxPrice / GridStep)

    // Round(YOffset - price x PixelsPerPrice).
    int priceY(double price) const;
    // The left edge of candle i: LeftMargin + (i - FirstVisible) x CandleStep + 2.
    int candleLeft(int i) const;
    // Its centre: left edge + Round(BodyWidth / 2).
    int candleCentre(int i) const;
    // The column of a mark whose candle index is a real: Round(index - FirstVisible) x CandleStep +
    // LeftMargin + 2.
    int markColumn(double index) const;
    // The candle under x for the readout: FirstVisible - Round((LeftMargin - x) / CandleStep).
    int candleAt(int x) const;
    // The rightmost candle of the view for positioning: the smaller of
    // Round((width - (LeftMargin + 2)) / CandleStep + FirstVisible) and cnt.
    int rightmostCandle(int cnt) const;
    // The price under y for the readout: (YOffset - (y + 1)) / PixelsPerPrice, rounded to 4
    // decimals (2 for the yen) with halves away from zero.
    double priceAt(int y) const;
    // The price grid's step as the step box shows it (general number format).
    std::string gridStepText() const;
};

// CalcLayout for a picture of width x height and the chart's currency. Scale values below 1 count
// as 1 (the scale box never gives one).
ChartLayout calcLayout(const ChartControls& controls, int width, int height, std::string_view currency);

// The scale CalcLayout reads from the text of ScaleValue: a text that compares below "1" (empty,
// or starting with "0") is first reset to the up-down position (reset is then true and text the
// position as text); a text that is not a whole number is the conversion error the operation that
// needed the scale ends with.
struct ScaleReading {
    int scale = 100;
    bool reset = false;
    std::string text;
};
Result<ScaleReading> readScale(std::string_view text, int upDownPosition);

// The grid step of an UpDownStepRates position: position x 0.001, x 0.01 for "USD/JPY".
double gridStepOf(int stepRates, bool yen);

// The price grid (the lines and the labels use the same walk): from price 0 upward in grid steps,
// each next price rounded to 4 decimals with halves away from zero, while MaxPrice + GridStep > p
// and until the first y above the picture. Only the prices with 0 <= y < PlotBottom are returned.
struct GridPrice {
    double price = 0;
    int y = 0;
};
std::vector<GridPrice> gridPrices(const ChartLayout& layout);

// Panning by dragging: the change of the scroll positions for one mouse move from the drag origin.
struct PanStep {
    int horizontal = 0; // added to the HorzScroll position
    int vertical = 0;   // added to the VertScroll position
};
PanStep panStep(int originX, int originY, int x, int y);

} // namespace kestrelon::core
