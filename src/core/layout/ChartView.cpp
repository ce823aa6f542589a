/*
 * Keeps the state of the chart window's controls and decides what the chart shows after each
 * change. A control handler limits the new value, stores it, calls changed to carry it into the
 * chart's keys, and then calls doVertAutoCorrect, which either repositions the chart or just
 * repaints it. calcLayout turns the state into a layout and may itself adjust the scale text and
 * the vertical bar. setHorzScroll and positionChart call each other, and the chain ends when a
 * position no longer changes.
 */
#include "core/layout/ChartView.h"

#include "core/common/NumberFormat.h"
#include "core/common/Rounding.h"
#include "core/history/CandleParams.h"
#include "core/history/Periods.h"
#include "core/layout/ChartReadout.h"

#include <algorithm>

namespace kestrelon::core {

namespace {

// These limits are applied both when a state is loaded and when a control is used, so stored
// values obey the same ranges as typed or clicked ones.
constexpr int kScaleMaximum = 10000;
constexpr int kStepRatesMaximum = 1000;
constexpr int kRatesDelimMaximum = 99;

int rounded(double value)
{
    return static_cast<int>(std::clamp<std::int64_t>(roundUp(value), -ChartLayout::kFarAway, ChartLayout::kFarAway));
}

} // namespace

ChartView::ChartView(Chart& chart) : m_chart(chart)
{
    load(chart.window);
}

void ChartView::changed()
{
    // Only what the view changed goes into the chart's keys: a desktop restore writes them while
    // the window already exists, and reload() takes them over after the load.
    ChartWindowState now = m_stored;
    // Starting from a copy of m_stored, store overwrites just the fields the view owns, and the
    // comparisons below find the changed ones. If a restore has put 50 into the scale key and the
    // user then scrolls, only the scroll key is written and the 50 survives.
    store(now);
    ChartWindowState& keys = m_chart.window;
    if (now.scale != m_stored.scale)
        keys.scale = now.scale;
    if (now.ratesDelim != m_stored.ratesDelim)
        keys.ratesDelim = now.ratesDelim;
    if (now.stepRates != m_stored.stepRates)
        keys.stepRates = now.stepRates;
    if (now.horzScroll != m_stored.horzScroll)
        keys.horzScroll = now.horzScroll;
    if (now.vertScroll != m_stored.vertScroll)
        keys.vertScroll = now.vertScroll;
    if (now.vertAutoCorrect != m_stored.vertAutoCorrect)
        keys.vertAutoCorrect = now.vertAutoCorrect;
    // Updated before the hook runs, so a call back into the view finds these changes already
    // settled.
    m_stored = now;
    if (m_hooks.controlsChanged)
        m_hooks.controlsChanged();
}

// std::clamp is undefined when its upper bound is below the lower one, so an empty range is
// treated as holding only its minimum.
int ChartView::clamped(const ScrollRange& range, int position)
{
    return std::clamp(position, range.minimum, std::max(range.minimum, range.maximum));
}

void ChartView::resize(int width, int height)
{
    m_width = width;
    m_height = height;
    doVertAutoCorrect(true);
}

// The maximum is kept for as long as the address of the data and the count stay the same, so
// calcLayout can ask for it on every mouse move without going through the history. Candles count
// from 1, and an empty chart gives 0.
double ChartView::highestPrice()
{
    const std::vector<TCandleRec>& candles = m_chart.candles();
    if (m_highestOf != candles.data() || m_highestCount != m_chart.cnt()) {
        m_highestOf = candles.data();
        m_highestCount = m_chart.cnt();
        m_highest = 0;
        for (int i = 1; i <= m_chart.cnt(); ++i)
            m_highest = std::max(m_highest, candles[static_cast<std::size_t>(i)].high);
    }
    return m_highest;
}

Result<ChartLayout> ChartView::calcLayout()
{
    Result<ScaleReading> reading = readScale(m_scaleText, m_upDownScale);
    if (!reading)
        return reading.error();
    // The reading can replace the typed text; the new text is then taken over and reported, so the
    // control shows what the layout uses.
    if (reading->reset) {
        m_scaleText = reading->text;
        changed();
    }
    ChartControls controls { reading->scale, m_stepRates, m_ratesDelim, m_horz.position, m_vert.position, highestPrice() };
    ChartLayout layout = core::calcLayout(controls, m_width, m_height, m_chart.currency);
    // The vertical range is itself a result of the layout. If the position is 80 and the new
    // maximum is 60, the position becomes 60 and the layout is computed again; if the position
    // still fits, the first layout stands.
    if (m_vert.maximum != layout.vertScrollMax) {
        m_vert.maximum = layout.vertScrollMax;
        // A smaller range pulls the position in; the layout then uses the position the bar shows.
        if (m_vert.position > m_vert.maximum) {
            m_vert.position = m_vert.maximum;
            controls.vertScroll = m_vert.position;
            layout = core::calcLayout(controls, m_width, m_height, m_chart.currency);
        }
        changed();
    }
    return layout;
}

void ChartView::repaint()
{
    if (m_hooks.repaint)
        m_hooks.repaint();
}

// Brings a target candle into view, first horizontally and then vertically. The target is the
// chart's current candle if toCurrent is set, otherwise the middle of the visible range. Without a
// history, or when the layout fails, it returns without repainting.
void ChartView::positionChart(bool stepOne, bool toCurrent)
{
    if (m_chart.historyFileName.empty())
        return;
    const Result<ChartLayout> result = calcLayout();
    if (!result) {
        if (m_hooks.error)
            m_hooks.error(result.error().message);
        return;
    }
    const ChartLayout& layout = *result;
    const int cnt = m_chart.cnt();
    const int first = layout.firstVisible;
    const int rightmost = layout.rightmostCandle(cnt);
    int target = toCurrent ? m_chart.num : rounded((rightmost - first) / 2.0) + m_horz.position;
    target = std::min(target, cnt);
    const double half = (rightmost - first) / 2.0;
    // A target in the left half or past the right edge is moved to the middle: with 100 to 140
    // visible, target 300 gives position 280. In the right half the chart stays put unless stepOne
    // moves it on by one.
    if (target <= first + half || layout.candleLeft(target) > layout.width)
        setHorzScroll(target - rounded(half));
    else if (stepOne)
        setHorzScroll(m_horz.position + 1);
    if (cnt >= 1) {
        // Three candles decide the vertical position: the target and the two after it, or the
        // three ending at the target near the end of the history. With cnt 100, target 50 uses 50
        // to 52 and target 99 uses 97 to 99.
        const int ahead = target < cnt - 1 ? 2 : 0;
        CandleParamArgs args;
        args.candlesCnt = cnt > 2 ? 3 : cnt;
        args.candle = std::max(1, target + ahead);
        args.param = kParamHigh;
        const double high = candleParam(m_chart, args);
        args.param = kParamLow;
        const double low = candleParam(m_chart, args);
        // The bar moves only if the high or low leaves the plot, and then puts their middle price
        // at half height. With a total height of 2000, a plot of 400, 1000 pixels per price unit,
        // middle price 1.5 and grid step 0.01, the position is (2000 - 200 - 1500) / 1000 / 0.01 =
        // 30.
        if (layout.priceY(high) < 0 || layout.priceY(low) >= layout.plotBottom)
            setVertScroll(rounded((layout.totalHeight - layout.plotBottom / 2.0 - layout.pixelsPerPrice * (high + low) / 2)
                                  / layout.pixelsPerPrice / layout.gridStep));
    }
    repaint();
}

void ChartView::doVertAutoCorrect(bool withSender)
{
    // During a drag the correction is left out, as it would pull the chart away from where the
    // mouse moves it.
    if (withSender && m_vertAutoCorrect && !m_dragging)
        positionChart(false, false);
    else
        repaint();
}

void ChartView::setHorzScroll(int position)
{
    position = clamped(m_horz, position);
    // This return ends the chain through doVertAutoCorrect and positionChart back to here; without
    // it the calls would not stop.
    if (position == m_horz.position)
        return;
    m_horz.position = position;
    changed();
    doVertAutoCorrect(true);
}

void ChartView::setVertScroll(int position)
{
    position = clamped(m_vert, position);
    if (position == m_vert.position)
        return;
    m_vert.position = position;
    changed();
    // Only a repaint, because a correction here could undo a scroll made by hand.
    repaint();
}

void ChartView::setHorzRange(int cnt)
{
    m_horz.maximum = std::max(1, cnt);
    // Called here as well because setHorzScroll returns early when the position still fits, and
    // the controls would then not learn of the new maximum.
    changed();
    setHorzScroll(m_horz.position);
}

std::string ChartView::stepRatesText() const
{
    // The same setting stands for a different step in yen pairs, so the text depends on the
    // chart's currency.
    return floatToStr(gridStepOf(m_stepRates, isYenPair(m_chart.currency)));
}

void ChartView::scaleTextChanged(const std::string& text)
{
    m_scaleText = text;
    // This compares strings, not numbers: an empty text or 0.5 sorts before 1 and is kept without
    // being applied, so a half-typed scale raises no error.
    if (text < std::string("1"))
        return;
    const Result<ScaleReading> reading = readScale(text, m_upDownScale);
    if (!reading) {
        if (m_hooks.error)
            m_hooks.error(reading.error().message);
        return;
    }
    m_upDownScale = std::clamp(reading->scale, 1, kScaleMaximum);
    changed();
    doVertAutoCorrect(true);
}

void ChartView::scaleClicked(int position)
{
    m_upDownScale = std::clamp(position, 1, kScaleMaximum);
    // calcLayout reads the scale from the text, so the text has to follow the clicked number.
    m_scaleText = std::to_string(m_upDownScale);
    changed();
    doVertAutoCorrect(true);
}

void ChartView::stepRatesClicked(int position)
{
    m_stepRates = std::clamp(position, 1, kStepRatesMaximum);
    changed();
    doVertAutoCorrect(true);
}

void ChartView::ratesDelimClicked(int position)
{
    m_ratesDelim = std::clamp(position, 0, kRatesDelimMaximum);
    changed();
    doVertAutoCorrect(true);
}

void ChartView::vertAutoCorrectClicked(bool down)
{
    // Set before the correction runs, so switching it on takes effect at once.
    m_vertAutoCorrect = down;
    changed();
    doVertAutoCorrect(true);
}

void ChartView::vertAutoCorrectAction(bool checked)
{
    doVertAutoCorrect(true);
    m_vertAutoCorrect = checked;
    changed();
}

void ChartView::mouseDown(int x, int y)
{
    m_dragging = true;
    m_originX = x;
    m_originY = y;
}

ChartView::Readout ChartView::mouseMove(int x, int y, const DateTimeFormat& dates)
{
    Readout readout;
    if (m_dragging) {
        const PanStep step = panStep(m_originX, m_originY, x, y);
        if (step.horizontal != 0)
            setHorzScroll(m_horz.position + step.horizontal);
        if (step.vertical != 0)
            setVertScroll(m_vert.position + step.vertical);
        // The origin follows the mouse, so each step is measured from the previous point and not
        // from where the button went down.
        m_originX = x;
        m_originY = y;
        return readout;
    }
    if (m_chart.historyFileName.empty() || m_chart.cnt() < 1)
        return readout;
    const Result<ChartLayout> layout = calcLayout();
    if (!layout) {
        if (m_hooks.error)
            m_hooks.error(layout.error().message);
        return readout;
    }
    const std::optional<int> candle = readoutCandle(*layout, x, y, m_chart.cnt());
    if (!candle)
        return readout;
    readout.hint = true;
    readout.candle = *candle;
    readout.text = readoutText(m_chart, *layout, *candle, y, dates);
    // Moving within one candle renews the text, but only a different candle asks for the hint to
    // be shown anew.
    if (*candle != m_hoverCandle) {
        m_hoverCandle = *candle;
        readout.reshow = true;
    }
    return readout;
}

void ChartView::load(const ChartWindowState& state)
{
    m_upDownScale = std::clamp(state.scale, 1, kScaleMaximum);
    m_scaleText = std::to_string(m_upDownScale);
    m_ratesDelim = std::clamp(state.ratesDelim, 0, kRatesDelimMaximum);
    m_stepRates = std::clamp(state.stepRates, 1, kStepRatesMaximum);
    m_vertAutoCorrect = state.vertAutoCorrect;
    // Both maximums must be set before their positions, because clamped reads them.
    m_horz.maximum = std::max(1, m_chart.cnt());
    m_horz.position = clamped(m_horz, state.horzScroll);
    // A first estimate, a price range of 150 for yen pairs or 5 for others in grid steps: 5 / 0.01
    // gives 500. calcLayout replaces it with the layout's own maximum.
    m_vert.maximum
        = rounded(isYenPair(m_chart.currency) ? 150 / gridStepOf(m_stepRates, true) : 5 / gridStepOf(m_stepRates, false));
    m_vert.position = clamped(m_vert, state.vertScroll);
    // Recording the loaded state first means that changed finds no difference, leaves the keys as
    // they are and only informs the controls. A value limited during loading is therefore not
    // written back.
    store(m_stored);
    changed();
}

// These fields must match the comparisons in changed; one added only here would never reach the
// chart's keys.
void ChartView::store(ChartWindowState& state) const
{
    state.scale = m_upDownScale;
    state.ratesDelim = m_ratesDelim;
    state.stepRates = m_stepRates;
    state.horzScroll = m_horz.position;
    state.vertScroll = m_vert.position;
    state.vertAutoCorrect = m_vertAutoCorrect;
}

} // namespace kestrelon::core
