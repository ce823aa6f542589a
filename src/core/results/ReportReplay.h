#pragma once
// Real-trade statistics: the deals of a broker's short report (Rumus2) replayed through the
// current chart's position and account logic, so that the chart's statistics, monitor and journal
// show the real trading of the period.
//
// Layout the replay relies on: a header row whose first cell, trimmed, is "Дата" (searched in rows
// 1 to 100); data rows below it up to the first row whose fifth cell is empty. Columns: 1 date and
// time ("dd.MM.yyyy hh:mm"), 2 instrument, 3 signed lot, 4 price, 5 operation ("Открыли позицию",
// "Закрыть позицию", "Сообщение"), 6 amount of a message row, 8 deposit (first data row only),
// 9 note ("Swap Open at Rate <price>" replaces the price).
//
// A "Закрыть позицию" row replays its whole position: every row of the same instrument from the
// nearest "Открыли позицию" row above it down to the closing row, each through ApplyLotChange with
// the report's date, time, price and note; the replayed segment is marked as ended (its close
// candle set to 1). A "Сообщение" row pays money in or out with ChangeAccount. Rows of other
// instruments in between are skipped while a position is replayed.
//
// Any failure (no header row, a date, time or number that does not read) ends the replay with
// "Ошибка при обработке строки N: <reason>" in the chart log; what was replayed stays in the
// statistics. All log lines of the replay are written without the time prefix and highlighted.
// The report itself is only read, never written.
//
// The summary's last figure: the label " ПФ: " is followed by the profit factor PF (the label's
// own measure; the recovery factor FV stays visible in the monitor and the journal).

#include "core/results/ReportSheet.h"

#include <functional>
#include <string>

namespace kestrelon::core {

class Dealer;

// What the replay asks of the run driver and the monitor; empty functions are skipped.
struct ReportReplayActions {
    std::function<void()> goToFirst;      // acFirst: the chart starts again at MinCandle
    std::function<void()> clearAll;       // acClearAll: log and run results reset (new start deposit)
    std::function<void()> refreshMonitor; // UpdateMonitor, when the debug monitor exists
    // After each data row: the sheet row reached and the sheet's row count (a progress display).
    std::function<void(int row, int rows)> progress;
};

struct ReportReplayOutcome {
    bool completed = false;  // false: the error line was written
    int failedRow = 0;       // the row s of the error
    std::string periodStart; // trimmed cell (first data row, 1)
    std::string periodEnd;   // trimmed cell (last data row, 1)
};

// Steps 4 to 10 on a sheet already read; the loop-running flag is cleared and goToFirst runs first.
ReportReplayOutcome replayReport(const ReportSheet& sheet, Dealer& dealer, const ReportReplayActions& actions);

// The whole operation after the file dialog: read the first worksheet of the .xls report, then
// replay it. A report that cannot be read is reported as row 0.
ReportReplayOutcome replayReportFile(const std::string& path, Dealer& dealer, const ReportReplayActions& actions);

} // namespace kestrelon::core
