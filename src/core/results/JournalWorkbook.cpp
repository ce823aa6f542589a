/*
 * Lays out the statistics journal as a one-sheet workbook with libxlsxwriter. The public writer
 * passes replaceFileAtomically a callback that fills the replacement file, and the export opens
 * the result only once that has succeeded. Within the callback the formats come first, then the
 * title, the header and the data rows; each written row also updates the longest text per column,
 * so the column widths can be set only after the last row. Closing the workbook is the step that
 * produces the file.
 */
#include "core/results/JournalWorkbook.h"

#include "core/common/TextEncoding.h"
#include "core/results/ShellOpen.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace kestrelon::core {

namespace {

constexpr double kSideMarginInches = 0.393700787401575; // 1 cm
constexpr double kWidestColumn = 60.0;                  // wrapped parameter texts stay readable

// Counts code points by leaving out UTF-8 continuation bytes (binary 10xxxxxx): "Дата" has 8 bytes
// and counts as 4. Counting bytes would make Cyrillic columns about twice too wide.
std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The formats belong to the workbook, so these pointers are valid only until workbook_close and
// are not freed here.
struct SheetFormats {
    lxw_format* title;
    lxw_format* headerFirst;
    lxw_format* header;
    lxw_format* dataFirst;
    lxw_format* data;
};

// The settings shared by every cell; makeFormats adds what differs, so a change here reaches the
// title, the header and the data alike.
lxw_format* baseFormat(lxw_workbook* book, bool bold, bool bordered, uint8_t align)
{
    lxw_format* format = workbook_add_format(book);
    format_set_num_format(format, "@");
    format_set_align(format, align);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    format_set_font_size(format, 8);
    if (bold)
        format_set_bold(format);
    if (bordered)
        format_set_border(format, LXW_BORDER_THIN);
    return format;
}

SheetFormats makeFormats(lxw_workbook* book)
{
    SheetFormats formats {};
    formats.title = baseFormat(book, true, false, LXW_ALIGN_LEFT);
    // Replaces the size 8 set by baseFormat.
    format_set_font_size(formats.title, 14);
    // Equal to header in its settings; it exists so that writeRow can take one format for column A
    // and one for the rest in both kinds of row.
    formats.headerFirst = baseFormat(book, true, true, LXW_ALIGN_CENTER);
    formats.header = baseFormat(book, true, true, LXW_ALIGN_CENTER);
    formats.dataFirst = baseFormat(book, false, true, LXW_ALIGN_LEFT);
    format_set_text_wrap(formats.dataFirst);
    formats.data = baseFormat(book, false, true, LXW_ALIGN_CENTER);
    return formats;
}

Error workbookError(const std::string& path, std::string_view reason)
{
    return makeError("journal.workbook", "Не удалось записать файл " + path + ": " + std::string(reason), path);
}

// Writes the workbook of journal to the file fileName; the errors name path, the file the user chose.
Result<void> writeWorkbookFile(const StatisticsJournal& journal, std::string_view programName,
                               const std::string& fileName, const std::string& path)
{
    // Creates the workbook in memory only; a name that cannot be written shows up as an error at
    // workbook_close.
    lxw_workbook* book = workbook_new(fileName.c_str());
    if (!book)
        return workbookError(path, "файл не создан");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const SheetFormats formats = makeFormats(book);

    worksheet_set_landscape(sheet);
    // -1 keeps the library's default for the top and bottom margins.
    worksheet_set_margins(sheet, kSideMarginInches, kSideMarginInches, -1, -1);

    const std::string title = "Результаты тестирования ТС в системе " + std::string(programName);
    worksheet_write_string(sheet, 0, 0, title.c_str(), formats.title);

    // Longest text seen so far in each column, in characters. The title is not measured, so it may
    // run over its neighbours instead of stretching column A.
    std::vector<double> widths(kJournalColumns, 0.0);
    const auto writeRow = [&](lxw_row_t sheetRow, const JournalRow& row, lxw_format* first, lxw_format* other) {
        for (int column = 0; column < kJournalColumns; ++column) {
            const std::string& text = row[static_cast<std::size_t>(column)];
            worksheet_write_string(sheet, sheetRow, static_cast<lxw_col_t>(column), text.c_str(),
                                   column == 0 ? first : other);
            widths[static_cast<std::size_t>(column)]
                = std::max(widths[static_cast<std::size_t>(column)], static_cast<double>(characterCount(text)));
        }
    };
    // Library rows count from 0 and journal rows from 1: index 2 is sheet row 3, and journal row 1
    // goes to index 3, sheet row 4.
    writeRow(2, journalHeaderRow(), formats.headerFirst, formats.header);
    for (int number = 1; number <= journal.rowCount(); ++number)
        writeRow(static_cast<lxw_row_t>(number + 2), journal.row(number), formats.dataFirst, formats.data);

    // Size-8 text needs about 0.8 of a standard character per character, plus a little padding.
    for (int column = 0; column < kJournalColumns; ++column) {
        // 20 characters give 20 * 0.8 + 2 = 18; 100 characters would give 82 and are held at 60;
        // an empty column still gets 2.
        const double width = std::min(kWidestColumn, widths[static_cast<std::size_t>(column)] * 0.8 + 2.0);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr);
    }
    worksheet_freeze_panes(sheet, 3, 0);
    worksheet_activate(sheet);

    // Writes the file and frees the book with its sheet and formats, also when it fails, so none
    // of them may be used after this call.
    if (const lxw_error closed = workbook_close(book); closed != LXW_NO_ERROR)
        return workbookError(path, lxw_strerror(closed));
    return {};
}

} // namespace

Result<void> writeJournalWorkbook(const StatisticsJournal& journal, std::string_view programName, const std::string& path)
{
    // The library writes to a file name: the name of the file that is to replace path.
    return replaceFileAtomically(
        path, [&](const ReplacementFile& file) { return writeWorkbookFile(journal, programName, file.name, path); });
}

Result<void> exportJournalToSpreadsheet(const StatisticsJournal& journal, std::string_view programName,
                                        const std::string& path, ShellOpener& opener)
{
    // Returns before the open, so a failed write does not bring up an older file still at path.
    if (auto written = writeJournalWorkbook(journal, programName, path); !written)
        return written;
    (void)opener.open(path);
    return {};
}

} // namespace kestrelon::core
