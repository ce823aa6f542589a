#pragma once
// The history text format: a header line, skipped whatever it holds, then one candle per line,
// oldest first, nine comma-separated fields without quoting:
//
//   TICKER,PER,YYYYMMDD,HHMMSS,OPEN,HIGH,LOW,CLOSE,VOLUME
//   GBP_D,D,19890606,000000,1.5675,1.5760,1.5585,1.5760,0
//
// The first eight fields each end at the next ","; VOLUME is the rest of the line, a whole number.
// Prices use "." as the decimal point. The date must be eight digits and the time six digits, a
// valid calendar date and a time of day. The last line's TICKER and PER count.
//
// Lines end with LF, CR LF or CR; a final line break does not make an empty last line, but any
// other empty line is an error. Only the lines that are loaded are converted: with a loading limit
// N (LoadCandles) the oldest lines beyond the last N are skipped unread.
//
// A line that cannot be converted abandons the parse with an Error whose message names the file,
// the line number (the header is line 1) and the field, echoing at most 80 characters of it;
// nothing partial is returned. A price must be a finite number of at most 1e9 in size ("nan",
// "inf" and "1e308" are errors). The parser
// makes no allocation per line: prices and volume go through std::from_chars (with a slower,
// blank-tolerant fallback), and a date repeated from the previous line is not decoded again.

#include "core/common/Result.h"
#include "core/history/Candle.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

struct ParsedHistory {
    std::vector<TCandleRec> candles; // entry 0 is the zero entry; candleColor -1 for every candle
    int fileCandles = 0;             // candle lines in the file (lines after the header)
    int skipped = 0;                 // oldest lines left out by the loading limit
    bool limitAboveCount = false;    // the limit was above fileCandles (the box is set to the count)
    std::string ticker;              // upper-cased TICKER of the last line; empty without lines
    std::string periodCode;          // upper-cased PER of the last line; empty without lines

    int cnt() const { return static_cast<int>(candles.size()) - 1; }
};

// Number of lines as the program's line list counts them (a final line break adds none).
std::size_t countTextLines(std::string_view text);

// The whole text of a history file, mapped (no copy, no zero fill). Only a regular file is a
// history: a directory, a FIFO or a device is refused with a message (a FIFO would wait for a
// writer, /dev/zero would never end). The text lives as long as the object.
class HistoryFileText {
public:
    HistoryFileText() = default;
    HistoryFileText(const HistoryFileText&) = delete;
    HistoryFileText& operator=(const HistoryFileText&) = delete;
    ~HistoryFileText();

    // A file that cannot be opened or read gives an error naming it.
    Result<void> open(const std::string& path);
    std::string_view text() const;

private:
    std::string openFile(const std::string& path); // empty, or the system's reason
    void* m_mapped = nullptr;
    std::size_t m_size = 0;
    std::string m_buffer;
};

// Told while the lines are converted, about every 1 % of the text: the candles converted so far
// and the candles to convert (the count of ParsedHistory::cnt() once done).
using ParseProgress = std::function<void(int converted, int total)>;

// fileName is used in messages only. loadCandles < 1 loads every line. progress may be empty.
Result<ParsedHistory> parseHistoryText(std::string_view text, std::string_view fileName, long long loadCandles,
                                       const ParseProgress& progress = {});
// HistoryFileText::open, then parseHistoryText.
Result<ParsedHistory> readHistoryFile(const std::string& path, long long loadCandles);

} // namespace kestrelon::core
