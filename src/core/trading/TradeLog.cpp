/*
 * Collects the lines of a chart's log and builds the text in which they are shown. writeLog drops
 * the line during optimisation and otherwise hands it to TradeLog::append, which stores text,
 * flags and prefix separately; LogEntry::shownText joins them only when a reader asks.
 */
#include "core/trading/TradeLog.h"

#include "core/common/OleDate.h"

namespace kestrelon::core {

std::string LogEntry::shownText() const
{
    std::string line;
    line.reserve(prefix.size() + 2 + text.size());
    if (prefixed)
        line += prefix;
    if (highlighted)
        line += "> ";
    line += text;
    return line;
}

void LogPrefix::setCandle(double date, double time, const DateTimeFormat& format)
{
    // The trailing space is part of the prefix, because shownText puts the next piece directly
    // after it.
    m_text = format.formatDate(date);
    m_text += ' ';
    m_text += format.formatTime(time);
    m_text += ' ';
}

void LogPrefix::setCandle(double date, double time)
{
    setCandle(date, time, DateTimeFormat {});
}

void TradeLog::append(std::string_view text, bool withPrefix, LogColour colour, bool highlight, const LogPrefix& prefix)
{
    LogEntry entry;
    entry.text = std::string(text);
    entry.colour = colour;
    entry.prefixed = withPrefix;
    entry.highlighted = highlight;
    // The prefix is copied, so a later setCandle does not alter lines already written.
    if (withPrefix)
        entry.prefix = prefix.text();
    m_entries.push_back(std::move(entry));
}

void TradeLog::appendToLastLine(std::string_view text)
{
    if (!m_entries.empty())
        m_entries.back().text += text;
}

std::vector<std::string> TradeLog::shownLines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_entries.size());
    for (const LogEntry& entry : m_entries)
        lines.push_back(entry.shownText());
    return lines;
}

std::string TradeLog::shownText() const
{
    std::string all;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // The separator goes before every line but the first, so the text has no trailing line
        // break.
        if (i != 0)
            all += '\n';
        all += m_entries[i].shownText();
    }
    return all;
}

void writeLog(TradeLog& log, bool chartOptimised, const LogPrefix& prefix, std::string_view text, bool withPrefix,
              LogColour colour, bool highlight)
{
    if (chartOptimised)
        return;
    log.append(text, withPrefix, colour, highlight, prefix);
}

} // namespace kestrelon::core
