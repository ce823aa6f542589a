#pragma once
// A chart's trade log: every line the chart log shows, in the order written.
//
// Trading events, the lines a trading system writes with AddToLog and the progress messages of the
// loader and the run driver all reach a chart log through one writer, writeLog (WriteLog). A line
// carries its text, its colour (0x00BBGGRR as the platform colour value), whether the date-time
// prefix of the current candle was asked for, and the highlight mark of program messages. The
// text as the log shows it is always built by shownText(): the prefix (when asked for), then "> "
// (when highlighted), then the text; a highlighted line is shown in blue whatever colour was given.
//
// The prefix (LogPrefix) belongs to the workbench, not to a chart: the run driver sets it to the
// date and time of each candle before the candle is processed, and it is empty until then. A line
// keeps the prefix text that was current when it was written.
//
// writeLog does nothing while the chart is optimised (no log lines during a parameter search).
// The log never fails; it grows until it is cleared (acClearAll, or the loader at its start).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

class DateTimeFormat;

using LogColour = std::uint32_t; // 0x00BBGGRR

inline constexpr LogColour kLogBlack = 0x000000;
inline constexpr LogColour kLogRed = 0x0000FF;
inline constexpr LogColour kLogGreen = 0x008000; // dark green, half intensity
inline constexpr LogColour kLogBlue = 0xFF0000;

struct LogEntry {
    std::string text;             // the text as written by the caller
    LogColour colour = kLogBlack; // the colour the caller gave
    bool prefixed = false;        // the caller asked for the date-time prefix
    bool highlighted = false;     // a program message: blue, after "> "
    std::string prefix;           // the LogPrefix at the time of writing (empty when not prefixed)

    // The line as the log shows it: prefix, then "> " when highlighted, then the text.
    std::string shownText() const;
    // Blue when highlighted, otherwise the given colour.
    LogColour shownColour() const { return highlighted ? kLogBlue : colour; }
};

// LogPrefix: the date of the current candle in the short date format, a space, its time in the
// long time format, and a space ("06.06.1989 00:00:00 "); empty until the first candle is processed.
class LogPrefix {
public:
    const std::string& text() const { return m_text; }
    void setCandle(double date, double time, const DateTimeFormat& format);
    void setCandle(double date, double time); // dd.MM.yyyy and hh:mm:ss
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};

class TradeLog {
public:
    // Appends one line unconditionally (writeLog is the checked entry; use it from program code).
    void append(std::string_view text, bool withPrefix, LogColour colour, bool highlight, const LogPrefix& prefix);
    // Appends text to the last line (" ОК!" after a loading step); nothing happens on an empty log.
    void appendToLastLine(std::string_view text);
    void clear()
    {
        m_entries.clear();
        ++m_clears;
    }
    // How often the log was cleared; a view that shows the log from a line count on compares it.
    std::uint64_t clears() const { return m_clears; }

    const std::vector<LogEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    // Every line as the log shows it, oldest first.
    std::vector<std::string> shownLines() const;
    // The whole log as one text, lines separated by "\n" (as the rich-text box would copy it).
    std::string shownText() const;

private:
    std::vector<LogEntry> m_entries;
    std::uint64_t m_clears = 0;
};

// WriteLog: the one writer of chart log lines. Writes to log unless chartOptimised is set.
// Callers that hold a workbench use Workbench::writeLog, which passes the current chart's log, its
// optimisation flag and the workbench's LogPrefix.
void writeLog(TradeLog& log, bool chartOptimised, const LogPrefix& prefix, std::string_view text, bool withPrefix,
              LogColour colour, bool highlight);

} // namespace kestrelon::core
