#include "core/results/ReportSheet.h"

#include "core/common/NumberFormat.h"

#include <freexl.h>

#include <memory>

namespace kestrelon::core {

namespace {

const ReportCell kEmptyCell {};

struct HandleCloser {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using XlsHandle = std::unique_ptr<const void, HandleCloser>;

Error xlsError(const std::string& path, std::string_view what, int code)
{
    return makeError("report.xls", "Не удалось прочитать отчет " + path + ": " + std::string(what) + " (код freexl " + std::to_string(code) + ")",
                     path);
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as freexl gives dates and times.
std::optional<double> isoMoment(std::string_view text)
{
    double moment = 0.0;
    std::string_view time = text;
    if (text.size() >= 10 && text[4] == '-') {
        const auto year = parseInteger(text.substr(0, 4));
        const auto month = parseInteger(text.substr(5, 2));
        const auto day = parseInteger(text.substr(8, 2));
        if (!year || !month || !day)
            return std::nullopt;
        const auto date = encodeDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
        if (!date)
            return std::nullopt;
        moment = *date;
        time = text.size() > 11 ? text.substr(11) : std::string_view();
    }
    if (time.size() >= 8) {
        const auto hour = parseInteger(time.substr(0, 2));
        const auto minute = parseInteger(time.substr(3, 2));
        const auto second = parseInteger(time.substr(6, 2));
        if (!hour || !minute || !second)
            return std::nullopt;
        const auto clock = encodeTime(static_cast<int>(*hour), static_cast<int>(*minute), static_cast<int>(*second));
        if (!clock)
            return std::nullopt;
        moment += *clock;
    }
    return moment;
}

ReportCell cellFrom(const FreeXL_CellValue& value, const DateTimeFormat& dates)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return { intToStr(value.value.int_value), static_cast<double>(value.value.int_value) };
    case FREEXL_CELL_DOUBLE:
        return { floatToStr(value.value.double_value), value.value.double_value };
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return { value.value.text_value ? value.value.text_value : "", std::nullopt };
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const std::string iso = value.value.text_value ? value.value.text_value : "";
        const auto moment = isoMoment(iso);
        if (!moment)
            return { iso, std::nullopt };
        if (value.type == FREEXL_CELL_DATE)
            return { dates.formatDate(*moment), moment };
        if (value.type == FREEXL_CELL_TIME)
            return { DateTimeFormat::format("hh:mm", *moment), moment };
        return { dates.formatDate(*moment) + " " + DateTimeFormat::format("hh:mm", *moment), moment };
    }
    default:
        return {};
    }
}

} // namespace

const ReportCell& ReportSheet::cell(int row, int column) const
{
    if (row < 1 || column < 1 || row > rowCount())
        return kEmptyCell;
    const auto& cells = m_rows[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(cells.size()))
        return kEmptyCell;
    return cells[static_cast<std::size_t>(column - 1)];
}

std::optional<double> ReportSheet::value(int row, int column) const
{
    const ReportCell& found = cell(row, column);
    if (found.number)
        return found.number;
    return parseReal(found.text);
}

void ReportSheet::setCell(int row, int column, ReportCell value)
{
    if (row < 1 || column < 1)
        return;
    if (row > rowCount())
        m_rows.resize(static_cast<std::size_t>(row));
    auto& cells = m_rows[static_cast<std::size_t>(row - 1)];
    if (column > static_cast<int>(cells.size()))
        cells.resize(static_cast<std::size_t>(column));
    cells[static_cast<std::size_t>(column - 1)] = std::move(value);
}

Result<ReportSheet> readXlsFirstSheet(const std::string& path, const DateTimeFormat& dates)
{
    const void* raw = nullptr;
    const int opened = freexl_open(path.c_str(), &raw);
    XlsHandle handle(raw);
    if (opened != FREEXL_OK)
        return xlsError(path, "файл не открывается как книга Excel (.xls)", opened);
    unsigned int sheets = 0;
    if (const int code = freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets); code != FREEXL_OK || sheets == 0)
        return xlsError(path, "в книге нет листов", code);
    if (const int code = freexl_select_active_worksheet(raw, 0); code != FREEXL_OK)
        return xlsError(path, "первый лист не выбирается", code);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int code = freexl_worksheet_dimensions(raw, &rows, &columns); code != FREEXL_OK)
        return xlsError(path, "размеры листа не читаются", code);

    ReportSheet sheet;
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value {};
            if (const int code = freexl_get_cell_value(raw, row, column, &value); code != FREEXL_OK)
                return xlsError(path, "ячейка не читается", code);
            ReportCell cell = cellFrom(value, dates);
            if (!cell.text.empty() || cell.number)
                sheet.setCell(static_cast<int>(row) + 1, static_cast<int>(column) + 1, std::move(cell));
        }
    }
    return sheet;
}

} // namespace kestrelon::core
