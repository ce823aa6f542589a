// Fuzz entry for the history text loader: bytes in, parse, never crash.
//
// The first byte chooses the loading limit (LoadCandles 0..15) and a target period; the rest is the
// history text. A text that parses is put into a chart and converted, and the period candle and a
// few candle parameters are taken over it, so the conversion rules meet odd dates too (Saturdays,
// month ends, equal or falling times).

#include "core/history/CandleParams.h"
#include "core/history/Chart.h"
#include "core/history/HistoryFile.h"
#include "core/history/PeriodConversion.h"
#include "core/history/Periods.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kestrelon::core;
    if (size == 0)
        return 0;
    const int choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    Result<ParsedHistory> parsed = parseHistoryText(text, "fuzz.txt", choice & 15);
    if (!parsed) {
        if (parsed.error().message.empty())
            std::abort(); // every rejection names its place
        return 0;
    }
    if (parsed->cnt() < 0 || parsed->cnt() > parsed->fileCandles)
        std::abort();
    Chart chart;
    chart.setSeries(std::move(parsed->candles));
    chart.num = chart.cnt();
    const auto& table = periodTable();
    const std::string_view target = table[static_cast<std::size_t>(choice >> 3) % table.size()].name;
    for (int field = 0; field <= 7; ++field)
        (void)periodCandle(chart, chart.cnt(), target, 0, field);
    for (int param : { kParamClose, kParamCode, kParamSignal, kParamLevel })
        (void)candleParam(chart, { .param = param, .candlesCnt = 3, .candlesN = 2, .clampToCurrent = true });
    const int before = chart.cnt();
    const int after = convertSeries(chart, target);
    if (after > before || (before > 0 && after < 1))
        std::abort();
    return 0;
}
