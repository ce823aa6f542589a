// Broker-report reader and replay: bytes in as an .xls file, the first worksheet read through
// freexl, then every deal of it replayed into a fresh chart. Never crash: a file that is no
// workbook is an error value, a sheet that is no report ends the replay with its log line, and a
// replay always ends with its summary or its error line in the chart log.
//
// The reader runs in a child process (ReportSheet.h), which costs a fork per input; so that the
// replay itself is searched quickly too, an input starting with "T" is a sheet written as text
// instead: rows separated by line feeds, cells by tabs, a cell that reads as a number has that
// value (as a number cell of the workbook would).

#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/results/ReportReplay.h"
#include "core/results/ReportSheet.h"
#include "core/trading/TradeLog.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestrelon::core;

// One temporary file per fuzzing process, rewritten for every input.
const std::string& temporaryPath()
{
    static const std::string path = (std::filesystem::temp_directory_path()
                                     / ("kestrelon-broker-report-fuzz-" + std::to_string(::getpid()) + ".xls"))
                                        .string();
    return path;
}

bool writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

Chart freshChart()
{
    Chart chart;
    chart.currency = "EUR/USD";
    chart.period = "1 час";
    std::vector<TCandleRec> candles(4);
    for (int i = 1; i <= 3; ++i)
        candles[static_cast<std::size_t>(i)] = { 39817.0 + i, 0, 1.3, 1.31, 1.29, 1.3, 10, -1 };
    chart.setSeries(std::move(candles));
    chart.num = 1;
    return chart;
}

ReportSheet sheetFromText(std::string_view text)
{
    ReportSheet sheet;
    int row = 1;
    int column = 1;
    std::string cell;
    const auto flush = [&] {
        if (!cell.empty())
            sheet.setCell(row, column, { cell, parseReal(cell) });
        cell.clear();
    };
    for (char c : text) {
        if (c == '\t') {
            flush();
            if (++column > 256)
                return sheet; // wider than a worksheet
        } else if (c == '\n') {
            flush();
            column = 1;
            if (++row > 65536)
                return sheet;
        } else {
            cell += c;
        }
    }
    flush();
    return sheet;
}

void replayChecked(const ReportSheet& sheet)
{
    Chart chart = freshChart();
    DeskState desk;
    LogPrefix prefix;
    bool loopRunning = true;
    Dealer dealer(chart, desk, prefix, loopRunning);
    ReportReplayActions actions;
    actions.goToFirst = [&] {
        dealer.clearStatistic(0);
        chart.log.clear();
    };
    actions.clearAll = [&] {
        dealer.clearStatistic(0);
        chart.log.clear();
    };
    const ReportReplayOutcome outcome = replayReport(sheet, dealer, actions);
    if (loopRunning)
        std::abort(); // the replay always stops the loop first
    if (chart.log.shownLines().empty())
        std::abort(); // a replay always reports: the summary or the error line
    if (!outcome.completed && outcome.failedRow < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 'T') {
        replayChecked(sheetFromText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
        return 0;
    }
    const std::string& path = temporaryPath();
    if (!writeBytes(path, data, size))
        return 0;

    // The reader: an error names the file, a sheet has addressable cells.
    const auto sheet = readXlsFirstSheet(path);
    std::remove(path.c_str());
    if (!sheet) {
        if (sheet.error().message.empty())
            std::abort();
        return 0;
    }
    for (int row = 0; row <= sheet->rowCount() + 1; ++row)
        for (int column = 0; column <= 10; ++column)
            (void)sheet->value(row, column);

    // The replay as the action runs it after reading, on a fresh chart.
    replayChecked(sheet.value());
    return 0;
}
