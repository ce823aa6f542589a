/*
 * Owns the open charts and tracks the current one through a raw pointer into that list, which has
 * to be moved or cleared whenever a chart goes away. Opening and restoring follow one path: create
 * a chart, make it current, fill it, then call the loader, which is handed the workbench and not a
 * chart. The loader may itself discard the chart, so the code after a load checks again what is
 * still open and current. Saving and restoring the desktop meet in the section names and the two
 * key functions.
 */
#include "core/history/Workbench.h"

#include "core/history/HistoryLoader.h"
#include "core/history/Periods.h"
#include "core/settings/HistoryProfile.h"

#include <algorithm>

namespace kestrelon::core {

std::string chartSectionName(int number)
{
    return "CH_" + std::to_string(number);
}

// Compares addresses only and does not read the chart, which matters to callers that ask after a
// load may have removed it.
int Workbench::chartIndex(const Chart& chart) const
{
    for (std::size_t i = 0; i < m_charts.size(); ++i) {
        if (m_charts[i].get() == &chart)
            return static_cast<int>(i);
    }
    return -1;
}

Chart& Workbench::createChart()
{
    // Charts are held by pointer, so references to them stay valid when the vector grows.
    m_charts.push_back(std::make_unique<Chart>());
    return *m_charts.back();
}

void Workbench::makeCurrent(Chart& chart)
{
    // With the chart already current nothing happens here: the loop keeps running and no hook is
    // called.
    if (m_current == &chart)
        return;
    loopRunning = false;
    if (m_current)
        m_current->optimising = false;
    // Called before the switch, so a handler that asks for the current chart still gets the
    // previous one. currentChartChanged below sees the new one.
    hooks.refreshActions();
    m_current = &chart;
    hooks.currentChartChanged(m_current);
}

void Workbench::closeChart(Chart& chart)
{
    // Needed here as well as in makeCurrent, which returns early when the successor is already
    // current.
    if (loopRunning)
        loopRunning = false;
    hooks.askSaveTradingSystem(chart);
    Chart* other = nullptr;
    // Searches from the back, so the last chart other than this one takes over, even if the closed
    // chart was not current: with A, B, C open and A current, closing B makes C current.
    for (auto it = m_charts.rbegin(); it != m_charts.rend(); ++it) {
        if (it->get() != &chart) {
            other = it->get();
            break;
        }
    }
    if (other) {
        makeCurrent(*other);
    } else {
        // Has to come before the pointer is cleared, since clearAll does nothing without a current
        // chart.
        clearAll();
        m_current = nullptr;
        hooks.currentChartChanged(nullptr);
    }
    // The chart is no longer current by now, so discardChart only erases it and does not announce
    // a second change. The caller's reference is dangling afterwards.
    discardChart(chart);
}

// A chart that is not in the list is ignored, so a second call for the same chart does nothing.
// Unlike makeCurrent, this leaves the loop flag alone.
void Workbench::discardChart(Chart& chart)
{
    const int index = chartIndex(chart);
    if (index < 0)
        return;
    // Recorded before the erase, which destroys the chart.
    const bool wasCurrent = m_current == &chart;
    m_charts.erase(m_charts.begin() + index);
    if (wasCurrent) {
        m_current = m_charts.empty() ? nullptr : m_charts.back().get();
        hooks.currentChartChanged(m_current);
    }
}

void Workbench::clearAll()
{
    if (!m_current)
        return;
    m_current->log.clear();
    hooks.resetRunResults(*m_current);
}

void Workbench::writeLog(std::string_view text, bool withPrefix, LogColour colour, bool highlight)
{
    if (!m_current)
        return;
    // The qualifier is required: inside the class the plain name would find this member instead of
    // the free function.
    core::writeLog(m_current->log, m_current->optimising, logPrefix, text, withPrefix, colour, highlight);
}

void Workbench::setLogPrefix(const TCandleRec& candle)
{
    logPrefix.setCandle(candle.date, candle.time, desk.dates);
}

Result<Chart*> Workbench::openHistory(const std::string& path)
{
    Chart* previous = m_current;
    Chart& chart = createChart();
    chart.profile = defaultProfile;
    makeCurrent(chart);
    Result<void> loaded = loadHistory(*this, LoadMode::Interactive, path);
    if (!loaded) {
        discardChart(chart); // nothing when the loader discarded it already
        // discardChart promotes the last chart, which need not be the earlier one: with A and B
        // open and A current, a failed load leaves B current and A has to be brought back. The
        // index test covers an earlier chart that is no longer open.
        if (previous && chartIndex(*previous) >= 0 && m_current != previous) {
            // Cleared first so that makeCurrent does not reset the optimising flag of the chart
            // that was promoted only in passing.
            m_current = nullptr;
            makeCurrent(*previous);
        }
        return loaded.error();
    }
    return &chart;
}

// Key names must match those in readChartKeys. The chart's name and auto-update state are not
// stored here; restoreDesktop derives them from the section name and the profile.
void writeChartKeys(IniFile& ini, std::string_view section, const Chart& chart)
{
    const ChartWindowState& w = chart.window;
    ini.writeInteger(section, "Left", w.left);
    ini.writeInteger(section, "Top", w.top);
    ini.writeInteger(section, "Height", w.height);
    ini.writeInteger(section, "Width", w.width);
    ini.writeString(section, "ScriptFileName", chart.scriptFileName);
    ini.writeInteger(section, "Scale", w.scale);
    ini.writeInteger(section, "RatesDelim", w.ratesDelim);
    ini.writeInteger(section, "StepRates", w.stepRates);
    ini.writeInteger(section, "HorzScroll", w.horzScroll);
    ini.writeInteger(section, "VertScroll", w.vertScroll);
    ini.writeBool(section, "VertAutoCorrect", w.vertAutoCorrect);
    ini.writeInteger(section, "Log_Height", w.logHeight);
    ini.writeString(section, "HistoryFileName", chart.historyFileName);
    ini.writeString(section, "Currency", chart.currency);
    ini.writeString(section, "Period", chart.period);
    ini.writeString(section, "BGPeriod", chart.bgPeriod);
}

void readChartKeys(const IniFile& ini, std::string_view section, Chart& chart)
{
    const auto integer = [&](std::string_view key, int fallback) {
        const std::int64_t value = ini.readInteger(section, key, fallback);
        // Clamped before narrowing, so a stored 5000000000 becomes 2147483647 instead of wrapping.
        return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    ChartWindowState& w = chart.window;
    w.left = integer("Left", 680);
    w.top = integer("Top", 778);
    w.height = integer("Height", 245);
    w.width = integer("Width", 603);
    w.scale = integer("Scale", 100);
    w.ratesDelim = integer("RatesDelim", 5);
    w.stepRates = integer("StepRates", 1);
    w.horzScroll = integer("HorzScroll", 0);
    w.vertScroll = integer("VertScroll", 0);
    w.vertAutoCorrect = ini.readBool(section, "VertAutoCorrect", true);
    w.logHeight = integer("Log_Height", 69);
    chart.historyFileName = ini.readString(section, "HistoryFileName", "");
    chart.scriptFileName = ini.readString(section, "ScriptFileName", "");
    chart.currency = ini.readString(section, "Currency", "");
    chart.period = ini.readString(section, "Period", "");
    // The background period box lists the periods from Period upward; a stored text that is not
    // one of them leaves nothing selected.
    const std::string bgPeriod = ini.readString(section, "BGPeriod", "");
    // Depends on the period read just above. An unknown period gives an empty list and so clears
    // the background period.
    const std::vector<std::string> periods = convertiblePeriods(chart.period);
    chart.bgPeriod = std::find(periods.begin(), periods.end(), bgPeriod) != periods.end() ? bgPeriod : std::string();
}

void Workbench::saveDesktop(IniFile& ini, const std::function<int(const Chart&)>& sectionNumber) const
{
    // Old sections are removed first; otherwise charts closed since the last save would come back
    // on restore.
    for (int i = 0; i <= kMaxDesktopSection; ++i)
        ini.eraseSection(chartSectionName(i));
    for (std::size_t i = 0; i < m_charts.size(); ++i) {
        const Chart& chart = *m_charts[i];
        // The numbers must differ between charts, or two charts would write into the same section.
        const int number = sectionNumber ? sectionNumber(chart) : static_cast<int>(i);
        const std::string section = chartSectionName(number);
        writeChartKeys(ini, section, chart);
        writeProfile(ini, section, chart.profile);
    }
}

Workbench::RestoreResult Workbench::restoreDesktop(const IniFile& ini)
{
    RestoreResult result;
    clearAll();
    for (int i = 0; i <= kMaxDesktopSection; ++i) {
        // Tested before each section, so a shutdown that begins during a load stops the restore at
        // the next chart.
        if (closing)
            break;
        const std::string section = chartSectionName(i);
        if (!ini.sectionExists(section))
            continue;
        Chart& chart = createChart();
        makeCurrent(chart);
        chart.name = section;
        readChartKeys(ini, section, chart);
        readProfile(ini, section, chart.profile);
        // No path is passed, so the keys and the profile have to be read before this call.
        Result<void> loaded = loadHistory(*this, LoadMode::Reload);
        if (!loaded) {
            result.error = loaded.error();
            break;
        }
        ++result.restored;
        // Checked anew because the load can change which chart is current, or leave none.
        if (m_current) {
            const auto seconds = m_current->profile.autoUpdatePeriod();
            m_current->autoUpdateEnabled = seconds.has_value();
            if (seconds)
                m_current->autoUpdateIntervalMs
                    = static_cast<int>(std::min<std::int64_t>(*seconds, INT32_MAX / 1000) * 1000);
        }
    }
    result.launchIdLoader = !result.error && !closing && settings.autoRunIdLoader;
    // Set after a failed or interrupted restore too.
    startupComplete = true;
    return result;
}

} // namespace kestrelon::core
