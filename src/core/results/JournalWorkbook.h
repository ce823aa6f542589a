#pragma once
// The journal as an Excel workbook: our replacement of driving Excel through automation. The sheet
// holds what the program used to paste: the title in row 1 (bold, size 14), an empty row 2, the
// header in row 3 (bold) and the data rows from row 4, columns A to O. Every cell is text (format
// "@"), centred both ways in size 8, column A left-aligned (its header A3 centred) with wrapped
// text in the data rows, thin borders around A3:O<last>, panes frozen below row 3, landscape pages
// with 1 cm left and right margins, and column widths fitted to their texts.
//
// Writing is atomic: the workbook is built in a temporary file beside the target and renamed over
// it, so a failure leaves a previous file intact; the error names the file.

#include "core/common/Result.h"
#include "core/results/StatisticsJournal.h"

#include <string>
#include <string_view>

namespace kestrelon::core {

class ShellOpener;

Result<void> writeJournalWorkbook(const StatisticsJournal& journal, std::string_view programName, const std::string& path);

// PasteToExcel: writes the workbook and asks the desktop to open it (a failed open is ignored).
Result<void> exportJournalToSpreadsheet(const StatisticsJournal& journal, std::string_view programName,
                                        const std::string& path, ShellOpener& opener);

} // namespace kestrelon::core
