/*
 * Turns a chart's closed position marks into comma-separated deal lines, writes them to a file and
 * then asks the desktop to open a fixed workbook. The small naming helpers shape the strategy,
 * ticker and date fields, and the line builder puts them together, so text can be checked without
 * touching the disk. Only a failed write is reported to the caller.
 */
#include "core/results/XpressAnalExport.h"

#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"
#include "core/history/Periods.h"
#include "core/results/ShellOpen.h"

#include <cstdio>
#include <filesystem>

namespace kestrelon::core {

namespace {

// The first count characters of a UTF-8 text.
std::string_view firstCharacters(std::string_view text, std::size_t count)
{
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The loop
    // stops at the first byte of the character after the last wanted one, and no character is
    // split: two characters of "ФВ1" take four bytes.
    std::size_t index = 0;
    std::size_t characters = 0;
    while (index < text.size()) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80) {
            if (characters == count)
                break;
            ++characters;
        }
        ++index;
    }
    return text.substr(0, index);
}

std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

double candleDate(const Chart& chart, double candle)
{
    // The cast drops a fraction, so 12.7 reads candle 12. An index outside the range gives date 0,
    // which appears in the line as 18991230, the OLE day zero.
    const auto index = static_cast<int>(candle);
    if (index < 0 || index > chart.cnt())
        return 0.0;
    return chart.candle(index).date;
}

std::string dealLine(const Chart& chart, const TPositionMarkRec& mark, std::string_view prefix)
{
    // The direction is inferred from price and result: a rise that lost pips or a fall that won
    // them is a short. Opening at 1.25 and closing at 1.20 with positive pips gives (0.96 - 1) *
    // -1 = 0.04. Equal prices or zero pips count as long.
    const bool short1 = mark.closePrice > mark.openPrice && mark.pips < 0.0;
    const bool short2 = mark.closePrice < mark.openPrice && mark.pips > 0.0;
    const int position = short1 || short2 ? -1 : 1;
    // A zero open price (a corrupt mark) would divide by zero: such a deal gains 0.
    const double gain = mark.openPrice != 0.0 ? (mark.closePrice / mark.openPrice - 1.0) * position : 0.0;
    return std::string(prefix) + std::to_string(position) + "," + xpressAnalDate(candleDate(chart, mark.openCandle))
           + "," + xpressAnalDate(candleDate(chart, mark.closeCandle)) + "," + formatFloat("0.0000####", gain);
}

} // namespace

std::string xpressAnalStrategy(std::string_view systemName)
{
    std::string strategy(firstCharacters(trimmed(systemName), 20));
    // A comma would split the field in the deal lines. Replacing byte by byte cannot damage UTF-8,
    // whose multi-byte characters contain no ASCII bytes.
    for (char& c : strategy) {
        if (c == ',' || c == '.')
            c = '_';
    }
    return strategy;
}

std::string xpressAnalTicker(std::string_view currency, std::string_view periodCode)
{
    return std::string(currency) + "_" + std::string(periodCode);
}

std::string xpressAnalFileName(std::string_view currency, std::string_view periodCode)
{
    std::string name = "Zemlo_" + std::string(currency);
    // A slash would be read as a folder separator: "EUR/USD" with code "H1" becomes
    // Zemlo_EUR_USD[H1].csv, while the ticker keeps its slash.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name + "[" + std::string(periodCode) + "].csv";
}

std::string xpressAnalDate(double oleDate)
{
    const CivilDate date = decodeDate(oleDate);
    // Month and day are padded to keep the fixed order readable: 5 January 2009 gives 20090105.
    return std::to_string(date.year) + twoDigits(date.month) + twoDigits(date.day);
}

std::vector<std::string> xpressAnalLines(const Chart& chart, const XpressAnalRequest& request)
{
    const std::string code = periodCode(chart.period);
    const std::string strategy = xpressAnalStrategy(request.systemName);
    const std::string ticker = xpressAnalTicker(chart.currency, code);
    std::vector<std::string> lines {
        "; The file is created " + request.dates.formatDate(request.createdAt) + " "
            + request.dates.formatTime(request.createdAt) + " with the " + request.programName + " Export to .CSV function",
        "; Kestrelon trading-system workbench; contact: the Kestrelon project maintainers",
        ";%A=Zemlo",
        ";%S=" + strategy,
        ";%T=" + ticker,
        ";%P=" + code,
        "<Strategy>,<Ticker>,<Position>,<EnterDate>,<ExitDate>,<Gain>",
    };
    const std::string prefix = strategy + "," + ticker + ",";
    for (const TPositionMarkRec& mark : chart.positionMarks()) {
        // Marks whose closeCandle is 0 are left out; with no other marks the result is just the
        // heading lines.
        if (mark.closeCandle != 0.0)
            lines.push_back(dealLine(chart, mark, prefix));
    }
    return lines;
}

Result<void> writeXpressAnalFile(const std::string& path, const std::vector<std::string>& lines, TextEncoding encoding)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return writeTextFile(path, text, encoding);
}

Result<void> exportXpressAnal(const Chart& chart, const XpressAnalRequest& request, const std::string& path,
                              const std::string& workingFolder, ShellOpener& opener)
{
    // The write comes first, so after a failure the workbook is not opened.
    if (auto written = writeXpressAnalFile(path, xpressAnalLines(chart, request)); !written)
        return written;
    const std::filesystem::path workbook
        = std::filesystem::path(workingFolder) / std::string(kXpressAnalFolder) / std::string(kXpressAnalWorkbook);
    (void)opener.open(workbook.string());
    return {};
}

} // namespace kestrelon::core
