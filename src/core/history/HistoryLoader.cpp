/*
 * Turns one history source, a text or its cached copy, into the candles, labels and start position
 * of the current chart. Control runs through loadHistory in a fixed order: the trading system is
 * attached, the source is parsed into a separate series, that series replaces the chart's,
 * currency and period are settled, and only then are conversion, scroll, caption and run position
 * worked out. Those last values depend on the candle count, so they follow the step that may
 * shorten the series. The workbench supplies the chart, hooks and flags, and the chart log
 * collects the messages.
 */
#include "core/history/HistoryLoader.h"

#include "core/common/NumberFormat.h"
#include "core/history/CandleParams.h"
#include "core/history/HistoryCache.h"
#include "core/history/HistoryFile.h"
#include "core/history/PeriodConversion.h"
#include "core/history/Periods.h"
#include "core/history/Workbench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace kestrelon::core {

namespace {

constexpr const char* kOk = " ОК!";

bool endsWithSeparator(const std::string& folder)
{
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return endsWithSeparator(folder) ? folder + name : folder + "/" + name;
}

// Only the last extension is swapped, so "data/eur.h1.txt" gives "eur.h1.pas", and a name without
// one gets ".pas" added.
std::string pasNameOf(const std::string& historyFile)
{
    std::filesystem::path name = std::filesystem::path(historyFile).filename();
    name.replace_extension(".pas");
    return name.string();
}

void programMessage(Workbench& workbench, const std::string& text)
{
    workbench.writeLog(text, false, kLogBlack, true);
}

// Completes the message written last, so no other line may be logged between a step's message and
// this call; nothing is added while the chart is optimising.
void appendOk(Chart& chart)
{
    if (!chart.optimising)
        chart.log.appendToLastLine(kOk);
}

// The check depends on the candle count, so it has to be repeated whenever the series changes
// length.
void validateMinCandle(Chart& chart)
{
    const FieldCheck check = checkMinCandle(chart.profile.minCandle, chart.cnt());
    if (check.replaced)
        chart.profile.minCandle = check.text;
}

// The background period box refilled from Period upward: the text shown before is selected again,
// and when that is the first item or not in the list, the second item.
void refillBackgroundPeriod(Chart& chart)
{
    if (chart.bgPeriod.empty())
        return;
    const std::vector<std::string> periods = convertiblePeriods(chart.period);
    const auto found = std::find(periods.begin(), periods.end(), chart.bgPeriod);
    // The list starts with the chart's own period, so a match at its start is not larger than the
    // chart's. With "1 час" on the chart and "30 мин" selected before, the result is "2 часа";
    // "год" has no second item and leaves the selection empty.
    if (found == periods.end() || found == periods.begin())
        chart.bgPeriod = periods.size() > 1 ? periods[1] : std::string();
}

} // namespace

std::string tradingSystemFileFor(const std::string& historyFile, const std::string& currentScriptFile,
                                 const std::string& scriptsPath, const std::string& programFolder, bool interactive)
{
    std::string scriptFile = currentScriptFile;
    const std::string pasName = pasNameOf(historyFile);
    if (interactive && !scriptsPath.empty())
        scriptFile = joinPath(scriptsPath, pasName);
    if (scriptFile.empty())
        scriptFile = joinPath(programFolder, pasName);
    return scriptFile;
}

void setCurrentChartPeriod(Workbench& workbench, const std::string& name)
{
    Chart* chart = workbench.currentChart();
    if (!chart)
        return;
    chart->period = name;
    workbench.periodChanged = true;
}

// Reads the series as it stands, so it must run after conversion. An hourly EUR/USD history shown
// by day starts with "История по EUR (1 час >> день)".
std::string historyCaption(const Chart& chart, const Workbench& workbench)
{
    std::string caption = "История по " + shortCurrency(chart.currency) + " (";
    if (chart.period != chart.historyPeriod)
        caption += chart.historyPeriod + " >> ";
    caption += chart.period + ")";
    if (chart.cnt() < 1)
        return caption; // no candles: no period to name
    const DateTimeFormat& dates = workbench.desk.dates;
    caption += " за период с " + dates.formatDate(chart.candle(1).date) + "г. по "
               + dates.formatDate(chart.candle(chart.cnt()).date) + "г.";
    return caption;
}

Result<void> loadHistory(Workbench& workbench, LoadMode mode, const std::string& chosenFile)
{
    Chart* current = workbench.currentChart();
    if (!current)
        return makeError("history.no-chart", "Нет текущего графика для загрузки истории.");
    Chart& chart = *current;
    const HistoryHooks& hooks = workbench.hooks;
    const bool interactive = mode == LoadMode::Interactive;
    const bool likeInteractive = interactive || workbench.periodChanged;
    workbench.loopRunning = false;

    const std::string historyFile = interactive ? chosenFile : chart.historyFileName;

    chart.log.clear();
    programMessage(workbench, "- Настройки загружены.");

    chart.scriptFileName = tradingSystemFileFor(historyFile, chart.scriptFileName, workbench.settings.scriptsPath,
                                                workbench.programFolder, interactive);
    // The error_code overload does not throw, so a path that cannot be examined counts as a
    // missing script.
    std::error_code ec;
    if (std::filesystem::is_regular_file(chart.scriptFileName, ec)) {
        hooks.loadTradingSystem(chart);
        programMessage(workbench, "- Подключена ТС: " + chart.scriptFileName);
    } else {
        hooks.loadDefaultTradingSystem(chart);
        programMessage(workbench, "- ТС не найдена, будет использована ТС по умолчанию.");
    }

    // The lines are converted into a new series first: a file that cannot be read or a line that
    // does not convert leaves the chart's series, files, profile and caption as they were.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point loadStart = Clock::now();
    auto secondsSince = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    // With the binary cache on, a valid cached copy of the file stands in for the text (the same
    // candles, so the same log and results); the text is parsed otherwise and cached afterwards.
    std::optional<ParsedHistory> cached;
    if (workbench.historyCache)
        cached = loadCachedHistory(historyFile, chart.loadCandles());
    HistoryFileText file;
    if (!cached) {
        Result<void> opened = file.open(historyFile);
        if (!opened)
            return opened.error();
    }
    programMessage(workbench, "- Загрузка данных истории: " + historyFile + "...");
    // The progress bar follows the conversion of the lines (position k of the candles to load).
    const ParseProgress lineProgress
        = [&hooks](int converted, int total) { hooks.progress(LoadStage::Loading, std::max(1, converted), total); };
    // Moving out of the optional leaves it engaged, so the test of cached below still tells
    // whether the candles came from the cache.
    Result<ParsedHistory> parsed = cached ? Result<ParsedHistory>(std::move(*cached))
                                          : parseHistoryText(file.text(), historyFile, chart.loadCandles(), lineProgress);
    if (!parsed)
        return parsed.error();
    if (workbench.historyCache && !cached)
        storeCachedHistory(historyFile, file.text(), *parsed);

    if (parsed->limitAboveCount)
        chart.profile.loadCandles = intToStr(parsed->fileCandles);
    // The distance from the end must be taken before setSeries replaces the count. With 1000 old
    // candles and a scroll of 950 it is 50, and a new series of 1200 candles then puts the scroll
    // at 1150.
    const int oldCnt = chart.cnt();
    const int scrollDistance = oldCnt - chart.window.horzScroll;
    chart.historyFileName = historyFile;
    chart.setSeries(std::move(parsed->candles));
    validateMinCandle(chart);
    hooks.progress(LoadStage::Loading, chart.cnt(), chart.cnt());
    if (!parsed->periodCode.empty())
        chart.historyPeriod = parsed->periodCode; // a file without candle lines keeps the old one
    appendOk(chart);
    // Codes and names both become names here, so "60" turns into "1 час"; an unknown one becomes
    // empty, which the interactive check below rejects.
    chart.historyPeriod = periodName(chart.historyPeriod);

    if (interactive) {
        const std::string recognised = currencyFromTicker(parsed->ticker);
        // A ticker without a known code leaves the chart's earlier currency in force, so the check
        // below fails on currency only for a chart that had none.
        if (!recognised.empty())
            chart.currency = recognised;
        if (chart.currency.empty() || chart.historyPeriod.empty()) {
            // The chart must not be touched after this call; the error uses historyFile, which is
            // a local copy.
            workbench.discardChart(chart);
            return makeError("history.unrecognised", kUnrecognisedHistoryMessage, historyFile);
        }
        chart.period = chart.historyPeriod;
    }

    if (chart.period != chart.historyPeriod && !canConvert(chart.historyPeriod, chart.period))
        chart.period = chart.historyPeriod;
    if (chart.period != chart.historyPeriod) {
        programMessage(workbench,
                       "- Преобразование периода истории " + chart.historyPeriod + " >> " + chart.period + "...");
        hooks.progress(LoadStage::Converting, 1, chart.cnt());
        convertSeries(chart, chart.period);
        validateMinCandle(chart); // the converted series is shorter
        appendOk(chart);
    }
    hooks.progress(LoadStage::Done, 1, chart.cnt());

    if (likeInteractive) {
        chart.window.horzScroll = std::clamp(chart.cnt() - scrollDistance, 0, std::max(chart.cnt(), 0));
        refillBackgroundPeriod(chart);
        chart.window.stepRates = periodStep(chart.period, chart.currency);
    } else {
        chart.window.horzScroll = std::clamp(chart.window.horzScroll, 0, std::max(chart.cnt(), 0));
    }

    chart.caption = historyCaption(chart, workbench);
    hooks.resetRunResults(chart);
    chart.num = chart.profile.loopAfterHistoryLoaded ? chart.cnt() : chart.minCandle();
    // Keeps the position within the series, so an empty one cannot leave it at candle 1.
    chart.num = std::min(chart.num, chart.cnt());
    hooks.chartLoaded(chart);
    // Cleared only once the chart is loaded: an error return above leaves the flag set, so the
    // next reload still refreshes scroll, background period and price step.
    workbench.periodChanged = false;

    workbench.loadTimes.load += secondsSince(loadStart);
    if (!hooks.attachesTradingSystems())
        return {};
    programMessage(workbench, "- Компиляция скрипта ТС...");
    const Clock::time_point compileStart = Clock::now();
    const bool compiled = hooks.compileScript(chart);
    workbench.loadTimes.compile += secondsSince(compileStart);
    appendOk(chart);
    // A script that does not compile still counts as a loaded history: the editor opens and
    // success is returned without a run.
    if (!compiled) {
        hooks.openScriptEditor(chart);
        return {};
    }
    // The run starts from the minimum candle even when the position was set to the last candle
    // above.
    chart.num = std::min(chart.minCandle(), chart.cnt());
    workbench.loaderRun = true;
    const Clock::time_point runStart = Clock::now();
    if (chart.profile.loopAfterHistoryLoaded)
        hooks.runLoop(chart);
    else
        hooks.stepToCandle(chart, chart.num);
    workbench.loadTimes.run += secondsSince(runStart);
    workbench.loaderRun = false;
    return {};
}

} // namespace kestrelon::core
