#pragma once
// The workbench: the open charts, the current chart and the process-wide run state the main window
// keeps for all charts (loop-running, loader-run, start-up complete, period-changed), the log
// prefix, the desk values of the trading simulator and the program settings the history side uses.
//
// The workbench owns its charts. Exactly one chart is current while any is open; every action and
// every log line works on the current chart. Making a chart current, closing one and opening a
// history stop a running loop first. The GUI adds the windows through HistoryHooks.
//
// The desktop: saveDesktop writes one section "CH_<n>" per chart, n its position in the window list
// (by default its position among the charts), with the chart's window and history keys and then
// its profile; restoreDesktop reads the sections "CH_0" ... "CH_100" in order and reloads each
// chart's history. A failed reload is reported and ends the restore.

#include "core/common/IniFile.h"
#include "core/common/Result.h"
#include "core/history/Chart.h"
#include "core/history/HistoryHooks.h"
#include "core/settings/ProgramSettings.h"
#include "core/trading/DeskState.h"
#include "core/trading/TradeLog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

inline constexpr int kMaxDesktopSection = 100;

std::string chartSectionName(int number); // "CH_" + number

class Workbench {
public:
    Workbench() = default;
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Run state.
    bool loopRunning = false;
    bool loaderRun = false;
    bool startupComplete = false;
    // Loads read and write the binary history cache (core/history/HistoryCache.h).
    bool historyCache = false;
    // Seconds spent by the history loads since the counters were last zeroed: reading the
    // candles (text or cache, and a period conversion), compiling the trading system, and the
    // run the load starts.
    struct LoadTimes {
        double load = 0;
        double compile = 0;
        double run = 0;
    } loadTimes;
    bool periodChanged = false;
    bool closing = false; // the program is being closed ("Закрытие программы...")

    LogPrefix logPrefix;
    DeskState desk;
    ProgramSettings settings;
    std::string programFolder;     // folder of the executable; the default place of trading systems
    HistoryHooks hooks;            // the parts built on the history side (not owned; each may be absent)
    HistoryProfile defaultProfile; // the profile a chart opened by openHistory starts with

    // Charts.
    const std::vector<std::unique_ptr<Chart>>& charts() const { return m_charts; }
    Chart* currentChart() const { return m_current; }
    // CurrentCandle: Num of the current chart, 0 without one.
    int currentCandle() const { return m_current ? m_current->num : 0; }
    int chartIndex(const Chart& chart) const; // -1 when not open here
    // A fresh chart (caption "История", empty files, 5 layers); it is not made current.
    Chart& createChart();
    // Make current: nothing when chart already is current; else show the previous current chart,
    // stop the loop and the previous chart's optimisation, refresh the actions, switch.
    void makeCurrent(Chart& chart);
    // Close: stop the loop, offer to save the trading system, hand the focus to the last other
    // chart (it becomes current) or, when none is left, clear all and leave no current chart;
    // the chart is destroyed.
    void closeChart(Chart& chart);
    // Removes a chart without the closing steps (a load that could not recognise its history).
    // Another open chart, the last one, becomes current.
    void discardChart(Chart& chart);

    // ClearAll: clear the current chart's log and reset its run results.
    void clearAll();

    // WriteLog on the current chart (nothing without one, nothing while it is optimised).
    void writeLog(std::string_view text, bool withPrefix = false, LogColour colour = kLogBlack, bool highlight = false);
    // LogPrefix := date and time of the candle, in the desk's date formats.
    void setLogPrefix(const TCandleRec& candle);

    // Opens a history interactively into a new chart that becomes current. On failure the new
    // chart is removed again and the chart that was current before stays current.
    Result<Chart*> openHistory(const std::string& path);

    // Desktop.
    // sectionNumber gives a chart's position in the window list; default: its index among charts.
    void saveDesktop(IniFile& ini, const std::function<int(const Chart&)>& sectionNumber = {}) const;
    struct RestoreResult {
        int restored = 0;
        std::optional<Error> error;  // the failure that ended the restore
        bool launchIdLoader = false; // AutoRunIDLoader is on and the restore ran to its end
    };
    RestoreResult restoreDesktop(const IniFile& ini);

private:
    std::vector<std::unique_ptr<Chart>> m_charts;
    Chart* m_current = nullptr;
};

// One chart section's own keys (window, view, files, currency, periods); the profile keys are
// written by writeProfile into the same section.
void writeChartKeys(IniFile& ini, std::string_view section, const Chart& chart);
void readChartKeys(const IniFile& ini, std::string_view section, Chart& chart);

} // namespace kestrelon::core
