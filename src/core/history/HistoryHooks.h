#pragma once
// What the history side of the workbench asks of the parts built on top of it, as three small
// interfaces that whoever owns the workbench composes:
//  - ChartSystemHooks, the trading system of a chart: attach it from its file or the template,
//    compile it, offer to save it (the script host implements it, the windows add their boxes);
//  - ChartRunHooks, the run: reset the run results, step to a candle, run the loop (the run
//    driver implements it; a window wraps it to keep itself answering during a loop);
//  - ChartViewHooks, the windows: progress, action refresh, current-chart display, the editor
//    after a compile error.
// HistoryHooks holds one optional pointer to each (not owned); an absent part does nothing.
// Without a trading-system host a load ends once the series is in place: it does not compile and
// does not run the first candle or the loop.

#include <string>

namespace kestrelon::core {

class Chart;

enum class LoadStage { Loading, Converting, Done };

class ChartSystemHooks {
public:
    virtual ~ChartSystemHooks() = default;
    // loadTradingSystem reads chart.scriptFileName (it exists); loadDefaultTradingSystem takes the
    // default settings of the program INI and the template.
    virtual void loadTradingSystem(Chart& chart) = 0;
    virtual void loadDefaultTradingSystem(Chart& chart) = 0;
    // Compiles the chart's script; false when the engine holds a compile error.
    virtual bool compileScript(Chart& chart) = 0;
    // AskSaveTS: offered before a chart is closed.
    virtual void askSaveTradingSystem(Chart&) { }
};

class ChartRunHooks {
public:
    virtual ~ChartRunHooks() = default;
    // ClearStatistic: reset the chart's run results.
    virtual void resetRunResults(Chart& chart) = 0;
    // acLoop, or StepToCandle(num) and a repaint.
    virtual void runLoop(Chart& chart) = 0;
    virtual void stepToCandle(Chart& chart, int num) = 0;
};

class ChartViewHooks {
public:
    virtual ~ChartViewHooks() = default;
    virtual void progress(LoadStage, int /*position*/, int /*maximum*/) { }
    virtual void refreshActions() { }
    virtual void currentChartChanged(Chart*) { }
    virtual void chartLoaded(Chart&) { }      // repaint, PositionChart, focus
    virtual void openScriptEditor(Chart&) { } // acTS after a compile error
};

// The parts a workbench is given; each call does nothing when its part is absent.
struct HistoryHooks {
    ChartSystemHooks* system = nullptr;
    ChartRunHooks* run = nullptr;
    ChartViewHooks* view = nullptr;

    bool attachesTradingSystems() const { return system != nullptr; }
    void loadTradingSystem(Chart& chart) const
    {
        if (system)
            system->loadTradingSystem(chart);
    }
    void loadDefaultTradingSystem(Chart& chart) const
    {
        if (system)
            system->loadDefaultTradingSystem(chart);
    }
    bool compileScript(Chart& chart) const { return system ? system->compileScript(chart) : true; }
    void askSaveTradingSystem(Chart& chart) const
    {
        if (system)
            system->askSaveTradingSystem(chart);
    }
    void resetRunResults(Chart& chart) const
    {
        if (run)
            run->resetRunResults(chart);
    }
    void runLoop(Chart& chart) const
    {
        if (run)
            run->runLoop(chart);
    }
    void stepToCandle(Chart& chart, int num) const
    {
        if (run)
            run->stepToCandle(chart, num);
    }
    void progress(LoadStage stage, int position, int maximum) const
    {
        if (view)
            view->progress(stage, position, maximum);
    }
    void refreshActions() const
    {
        if (view)
            view->refreshActions();
    }
    void currentChartChanged(Chart* chart) const
    {
        if (view)
            view->currentChartChanged(chart);
    }
    void chartLoaded(Chart& chart) const
    {
        if (view)
            view->chartLoaded(chart);
    }
    void openScriptEditor(Chart& chart) const
    {
        if (view)
            view->openScriptEditor(chart);
    }
};

} // namespace kestrelon::core
