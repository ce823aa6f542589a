#pragma once
// The history loader: reads a history text file into the current chart's series, attaches the
// trading system that belongs to it, recognises currency and period, converts the series to the
// chart's period, and starts the first run. Every step is reported in the chart log.
//
// Modes: Interactive (the user opened a file: the trading system is looked up in the scripts
// folder, currency and period are recognised from the file) and Reload (restore at start, history
// update, period change: the stored files, Currency and Period are used). The workbench's
// period-changed flag makes a reload also refill the background period, the price step and the
// scroll position as an interactive load does; the loader clears the flag.
//
// Failures:
// - a file that cannot be read or a line that cannot be converted: the error (naming the file,
//   the line with the header as line 1, and the field) is returned after the trading system was
//   attached (its settings, such as LoadCandles, apply to the load); the chart keeps its series,
//   HistoryFileName, Currency, periods, MinCandle and caption, and its log shows the lines written
//   up to the failure (the loading line without " ОК!"); it is never run on a partly read series;
// - an interactive load whose currency or period is not recognised returns
//   "Сведения по валюте / периоду не распознаны..." and the chart is discarded from the workbench
//   (the caller must not use it afterwards).
// A stored Period into which the history's period cannot be converted (empty, unknown or smaller)
// is not converted: the chart shows the history in its own period (Period := HistoryPeriod).

#include "core/common/Result.h"

#include <string>

namespace kestrelon::core {

class Workbench;
class Chart;

enum class LoadMode { Interactive, Reload };

inline constexpr const char* kUnrecognisedHistoryMessage = "Сведения по валюте / периоду не распознаны...";

// Loads into the workbench's current chart. For an interactive load, chosenFile is the file the
// user chose; it becomes the chart's HistoryFileName when the load succeeds. A reload reads the
// chart's HistoryFileName.
Result<void> loadHistory(Workbench& workbench, LoadMode mode, const std::string& chosenFile = {});

// CurrencyPeriodChange (the main window's period box): the current chart's Period := name and the
// period-changed flag is set; the caller then runs acHistoryUpdate, whose reload converts the
// history and refreshes the view. Nothing happens without a current chart.
void setCurrentChartPeriod(Workbench& workbench, const std::string& name);

// The trading-system file rule: with a scripts folder (interactive loads only) that folder + the
// history's file name with extension ".pas"; otherwise the current name, or when that is empty the
// program folder + the same name.
std::string tradingSystemFileFor(const std::string& historyFile, const std::string& currentScriptFile,
                                 const std::string& scriptsPath, const std::string& programFolder, bool interactive);

// "История по GBP (день) за период с 06.06.1989г. по 07.06.1989г." (see the caption rule).
std::string historyCaption(const Chart& chart, const Workbench& workbench);

} // namespace kestrelon::core
