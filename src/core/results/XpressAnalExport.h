#pragma once
// The deals of a chart's run as the CSV input of XpressAnal, an outside trade-analysis workbook.
//
// The file is seven header lines (creation note, maker line, author, strategy, ticker, period,
// column names) and one line per position mark whose close candle is not 0, in list order; a
// position still open is not exported. Deposits and withdrawals (both prices -1) give a line with
// position 1 and gain 0. Lines end with CR LF. The file is written in Windows-1251 by default, the
// code page the workbook reads (the strategy name may be Cyrillic), atomically: a failed write
// leaves a previous file intact and names the file and the system's reason.
//
// Creation time and program name are inputs: the core never reads the clock.

#include "core/common/OleDate.h"
#include "core/common/Result.h"
#include "core/common/TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

class Chart;
class ShellOpener;

inline constexpr std::string_view kXpressAnalDialogTitle = "Сохранение сделок в формате XpressAnal";
inline constexpr std::string_view kXpressAnalFilter = "Файлы XpressAnal|*.csv|Все файлы|*.*";
inline constexpr std::string_view kXpressAnalFolder = "XpressAnal";
inline constexpr std::string_view kXpressAnalWorkbook = "XpressAnal_v1.3_t1.31.xls";

// The trading system's name trimmed, cut to 20 characters, "," and "." replaced by "_".
std::string xpressAnalStrategy(std::string_view systemName);
// Currency + "_" + period code ("USD/JPY_D").
std::string xpressAnalTicker(std::string_view currency, std::string_view periodCode);
// "Zemlo_" + currency with "_" for "/" + "[" + period code + "].csv".
std::string xpressAnalFileName(std::string_view currency, std::string_view periodCode);
// A date as yyyymmdd.
std::string xpressAnalDate(double oleDate);

struct XpressAnalRequest {
    std::string systemName;  // caption of the chart's log panel
    std::string programName; // the executable's name without folder and extension
    double createdAt = 0.0;  // OLE date and time of the export
    DateTimeFormat dates;    // short date and long time format of line 1
};

// Every line of the file, without line ends.
std::vector<std::string> xpressAnalLines(const Chart& chart, const XpressAnalRequest& request);

Result<void> writeXpressAnalFile(const std::string& path, const std::vector<std::string>& lines,
                                 TextEncoding encoding = TextEncoding::Windows1251);

// CSVXpressAnalClick after the dialog: writes the file, then asks the desktop to open the workbook
// in workingFolder/XpressAnal/ (its absence or a failed open is ignored).
Result<void> exportXpressAnal(const Chart& chart, const XpressAnalRequest& request, const std::string& path,
                              const std::string& workingFolder, ShellOpener& opener);

} // namespace kestrelon::core
