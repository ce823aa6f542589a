/*
 * Derives a chart window's geometry from its view controls and converts between prices or candles
 * and pixels. calcLayout fills the structure in dependency order, and the mappings then only read
 * it. They need such a filled layout, because a default one has a zero candle step and a zero
 * price scale, both of which are used as divisors. The remaining functions read the scale text,
 * walk the price grid and turn a drag into scroll steps.
 */
#include "core/layout/ChartLayout.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/history/Periods.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

// Clamps in 64 bits before narrowing. The limit of 2^28 leaves room in an int for adding a few
// coordinates.
int saturated(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -ChartLayout::kFarAway, ChartLayout::kFarAway));
}

int rounded(double value)
{
    return saturated(roundUp(value));
}

} // namespace

int ChartLayout::priceY(double price) const
{
    return rounded(yOffset - price * pixelsPerPrice);
}

int ChartLayout::candleLeft(int i) const
{
    // The cast widens the whole product. With a margin of 46, first candle 10 and a step of 8,
    // candle 12 starts at 46 + 16 + 2 = 64.
    return saturated(leftMargin + (static_cast<std::int64_t>(i) - firstVisible) * candleStep + 2);
}

int ChartLayout::candleCentre(int i) const
{
    return saturated(candleLeft(i) + static_cast<std::int64_t>(rounded(bodyWidth / 2.0)));
}

int ChartLayout::markColumn(double index) const
{
    // Rounds the index before multiplying, so a mark lands on a candle's left edge and not between
    // two.
    return saturated(roundUp(index - firstVisible) * candleStep + leftMargin + 2);
}

int ChartLayout::candleAt(int x) const
{
    // The reverse of candleLeft: with the same numbers x = 64 gives -18 / 8 = -2.25, rounded to
    // -2, hence candle 12.
    return saturated(firstVisible - roundUp(static_cast<double>(leftMargin - x) / candleStep));
}

int ChartLayout::rightmostCandle(int cnt) const
{
    const std::int64_t right = roundUp(static_cast<double>(width - (leftMargin + 2)) / candleStep + firstVisible);
    return saturated(std::min<std::int64_t>(right, cnt));
}

double ChartLayout::priceAt(int y) const
{
    return simpleRoundTo((yOffset - (y + 1)) / pixelsPerPrice, yen ? -2 : -4);
}

std::string ChartLayout::gridStepText() const
{
    return floatToStr(gridStep);
}

double gridStepOf(int stepRates, bool yen)
{
    return stepRates * (yen ? 0.01 : 0.001);
}

ChartLayout calcLayout(const ChartControls& controls, int width, int height, std::string_view currency)
{
    ChartLayout layout;
    layout.width = width;
    layout.height = height;
    layout.yen = isYenPair(currency);
    layout.scale = std::max(1, controls.scale);
    layout.firstVisible = std::max(1, controls.horzScroll);
    layout.plotBottom = height - ChartLayout::kBottomStrip;
    layout.gridStep = gridStepOf(std::max(1, controls.stepRates), layout.yen);
    // One grid step covers scale / (ratesDelim + 1) pixels whatever its price: 100 / 6 = 16.67 by
    // default. The + 1 keeps the divisor above zero at position 0.
    layout.pixelsPerPrice = layout.scale / layout.gridStep / (std::max(0, controls.ratesDelim) + 1);
    layout.bodyWidth = rounded(layout.scale / 14.0);
    layout.candleStep = rounded((layout.scale / 1000.0 + 1) * layout.bodyWidth);
    layout.maxPrice = std::max(layout.yen ? 150.0 : 5.0, static_cast<double>(rounded(controls.highestPrice)));
    layout.totalHeight = rounded(layout.maxPrice * layout.pixelsPerPrice + 6);
    // Each scroll position subtracts one grid step in pixels, which moves the prices up the
    // picture.
    layout.yOffset = layout.totalHeight - controls.vertScroll * layout.pixelsPerPrice * layout.gridStep;
    layout.posFontSize = rounded(layout.scale / 13.0);
    layout.vertScrollMax = rounded(layout.maxPrice / layout.gridStep);
    return layout;
}

Result<ScaleReading> readScale(std::string_view text, int upDownPosition)
{
    ScaleReading reading;
    // Compares as text, not as a number, so "05" and "-5" are reset too, while "abc" passes and
    // fails in the conversion below.
    if (text < std::string_view("1")) {
        reading.reset = true;
        reading.text = std::to_string(upDownPosition);
        reading.scale = upDownPosition;
        return reading;
    }
    const std::optional<std::int64_t> number = parseInteger(text);
    if (!number)
        return makeError("chart.scale", "\"" + std::string(text) + "\" не является целым числом", "ScaleValue");
    reading.text = std::string(text);
    // Only the number is limited; the text keeps what was typed.
    reading.scale = static_cast<int>(std::clamp<std::int64_t>(*number, 1, 1000000));
    return reading;
}

std::vector<GridPrice> gridPrices(const ChartLayout& layout)
{
    std::vector<GridPrice> prices;
    double price = 0;
    while (layout.maxPrice + layout.gridStep > price) {
        const int y = layout.priceY(price);
        // y falls as the price rises, so the first negative y ends the walk. Prices below the plot
        // are skipped without ending it.
        if (y < 0)
            break;
        if (y < layout.plotBottom)
            prices.push_back({ price, y });
        // Rounding at every step keeps binary error from building up over thousands of additions.
        price = simpleRoundTo(price + layout.gridStep, -4);
    }
    return prices;
}

// A movement of one pixel is ignored. Each direction rounds a positive distance, so left and right
// behave alike: from x 100, dragging to 80 gives +2 and to 120 gives -2.
PanStep panStep(int originX, int originY, int x, int y)
{
    PanStep step;
    if (originX - x > 1)
        step.horizontal += rounded((originX - x) / 10.0);
    if (x - originX > 1)
        step.horizontal -= rounded((x - originX) / 10.0);
    if (originY - y > 1)
        step.vertical += rounded((originY - y) / 20.0);
    if (y - originY > 1)
        step.vertical -= rounded((y - originY) / 20.0);
    return step;
}

} // namespace kestrelon::core
