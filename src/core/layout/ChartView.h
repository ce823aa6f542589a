#pragma once
// The view controls of one chart window and what they do, without widgets: the scale box and its
// up-down, the price-step and compression up-downs, the vertical auto-correction toggle, the two
// scroll bars, panning by dragging and the readout's hover state; PositionChart and
// DoVertAutoCorrect. The chart window mirrors these values in its controls and forwards the
// user's changes here; every change comes back through the hooks.
//
// The scroll bars behave as the chart relies on: setting a position, from code or by the user, is
// clamped to the bar's range and, when it changes the position, raises the bar's change handler at
// once - HorzScroll runs DoVertAutoCorrect with the bar as sender, VertScroll runs RepaintCandles.
// PositionChart therefore re-enters itself through HorzScroll when the auto-correction is on, and
// each level works with the layout it computed first.
//
// Errors: a scale text that is not a whole number (only pasting can put one there) ends the
// operation that needed the scale; hooks.error gets the message and a redraw shows the plain
// background.

#include "core/common/OleDate.h"
#include "core/history/Chart.h"
#include "core/layout/ChartLayout.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrelon::core {

struct ScrollRange {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};

class ChartView {
public:
    struct Hooks {
        std::function<void()> repaint;                 // RepaintCandles: redraw the picture
        std::function<void()> controlsChanged;         // a control's value changed from here
        std::function<void(const std::string&)> error; // the message of an abandoned operation
    };

    // The view writes what its controls change into the chart's window keys (Chart::window), so a
    // desktop save writes what the window shows; load() takes them back after a history load.
    explicit ChartView(Chart& chart);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Chart& chart() const { return m_chart; }

    // The picture's size (FormResize runs DoVertAutoCorrect with its sender).
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // CalcLayout: the scale from the box's text (a text below "1" is reset to the up-down
    // position first), the VertScroll maximum set, the layout for the picture.
    Result<ChartLayout> calcLayout();
    // RepaintCandles (through the hook).
    void repaint();
    void positionChart(bool stepOne, bool toCurrent);
    // DoVertAutoCorrect: with a sender, the toggle down and no drag in progress, PositionChart
    // (false, false); otherwise RepaintCandles.
    void doVertAutoCorrect(bool withSender);

    // The scroll bars.
    const ScrollRange& horzScroll() const { return m_horz; }
    const ScrollRange& vertScroll() const { return m_vert; }
    void setHorzScroll(int position);
    void setVertScroll(int position);
    // The loader: HorzScroll runs from 1 to cnt.
    void setHorzRange(int cnt);

    // The scale controls.
    const std::string& scaleText() const { return m_scaleText; }
    int upDownScale() const { return m_upDownScale; }
    int stepRates() const { return m_stepRates; }
    int ratesDelim() const { return m_ratesDelim; }
    bool vertAutoCorrect() const { return m_vertAutoCorrect; }
    // The text StepRatesValue shows: the grid step in the general number format.
    std::string stepRatesText() const;
    std::string ratesDelimText() const { return std::to_string(m_ratesDelim); }

    // ScaleValueChange: a text that compares not below "1" sets the up-down and runs
    // DoVertAutoCorrect.
    void scaleTextChanged(const std::string& text);
    // UpDownScaleClick, UpDownStepRatesClick, UpDownRatesDelimClick: the new position (clamped to
    // the up-down's range) is written into the box, then DoVertAutoCorrect.
    void scaleClicked(int position);
    void stepRatesClicked(int position);
    void ratesDelimClicked(int position);
    // VertAutoCorrectClick: the toggle has its new state, then DoVertAutoCorrect.
    void vertAutoCorrectClicked(bool down);
    // acVertAutoCorrect: DoVertAutoCorrect while the toggle still holds its previous state, then
    // the toggle takes the action's new checked state.
    void vertAutoCorrectAction(bool checked);

    // Panning and the readout.
    bool dragging() const { return m_dragging; }
    void mouseDown(int x, int y);
    void mouseUp() { m_dragging = false; }
    struct Readout {
        bool hint = false;   // the hint is switched on
        bool reshow = false; // another candle: hide the hint and show it again at the mouse
        int candle = 0;
        std::string text; // lines joined by CR LF
    };
    // MouseMove: while dragging pans (and shows no readout), otherwise the readout.
    Readout mouseMove(int x, int y, const DateTimeFormat& dates);
    int hoverCandle() const { return m_hoverCandle; }

    // The desktop keys of the view.
    void load(const ChartWindowState& state);
    void store(ChartWindowState& state) const;
    // load(chart().window): after a history load, which sets the scroll and step positions.
    void reload() { load(m_chart.window); }

private:
    void changed();
    static int clamped(const ScrollRange& range, int position);
    double highestPrice();

    Chart& m_chart;
    Hooks m_hooks;
    // The history's highest high, found once per loaded series (the series' storage and length).
    const void* m_highestOf = nullptr;
    int m_highestCount = -1;
    double m_highest = 0;
    int m_width = 0;
    int m_height = 0;
    ScrollRange m_horz { 1, 1, 1 };
    ScrollRange m_vert { 0, 5000, 0 };
    std::string m_scaleText = "100";
    int m_upDownScale = 100;
    int m_stepRates = 1;
    int m_ratesDelim = 5;
    bool m_vertAutoCorrect = false;
    bool m_dragging = false;
    int m_originX = 0;
    int m_originY = 0;
    int m_hoverCandle = 0;
    ChartWindowState m_stored; // the view's values as last written into the chart's keys
};

} // namespace kestrelon::core
