#pragma once
// One worksheet of a broker's report, as the replay reads it: cells addressed by row and column
// (both from 1), each with the text it shows and, for numbers and dates, its value.
//
// A cell outside the sheet, or an empty one, has an empty text and no value. A text cell has no
// value of its own; value() then reads the text as a number, as the spreadsheet's automation did
// when a number was stored as text.
//
// readXlsFirstSheet reads the first worksheet of an .xls workbook (BIFF, through freexl) into
// memory and closes the file; the workbook is never written. Dates and times show as the short
// date format and "hh:mm" ("05.01.2009 14:30"), numbers in the general format.
//
// freexl reads past its buffers on some damaged workbooks (a truncated or corrupted file, found by
// fuzzing), so the workbook is parsed in a child process that hands the cells back through a pipe:
// whatever the library does there, the program goes on and the file is reported as unreadable. A
// child that has not answered within 20 seconds (freexl loops on some damaged files) is stopped and
// reported the same way.

#include "core/common/OleDate.h"
#include "core/common/Result.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

struct ReportCell {
    std::string text;
    std::optional<double> number; // numbers, and dates as OLE dates
};

class ReportSheet {
public:
    ReportSheet() = default;
    explicit ReportSheet(std::vector<std::vector<ReportCell>> rows) : m_rows(std::move(rows)) { }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const ReportCell& cell(int row, int column) const;
    const std::string& text(int row, int column) const { return cell(row, column).text; }
    // The cell's number, or its text read as a number; none when neither works.
    std::optional<double> value(int row, int column) const;

    void setCell(int row, int column, ReportCell cell);

private:
    std::vector<std::vector<ReportCell>> m_rows;
};

// The first worksheet of an .xls file. Errors name the file and freexl's reason.
Result<ReportSheet> readXlsFirstSheet(const std::string& path, const DateTimeFormat& dates = {});

// Runs work in a child process and returns the bytes it produced; an error when the child fails
// (a signal, a non-zero exit), produces more than maxBytes or does not finish within timeoutMs.
// The child leaves with _exit: nothing of the caller's state is flushed or destroyed twice.
Result<std::string> runIsolated(const std::function<std::string()>& work, int timeoutMs = 20000,
                                std::size_t maxBytes = std::size_t(1) << 30);

} // namespace kestrelon::core
