#pragma once
// A chart's order list: one text line per pending order (OrderLine), in the order placed.
//
// The text is the behaviour: the execution step and the order operations test what a line
// *contains* ("Активный", "П/И/12 ", "В/О/3 "), read fields back from it and replace state words
// inside it, so the lines are kept exactly as written. Beside every line the book keeps a parsed
// mirror (OrderRecord) that is rebuilt from the line each time the line is written; the per-candle
// tests read the mirror, so a candle without order changes parses nothing and allocates nothing.
// Only this class writes lines, so the two never disagree.
//
// Line layout (fields separated by one space):
//   number state date time lot pair rate type marker
// Fields 0..6 contain no space; type is free text (may be empty, may hold spaces); marker
// ("S/L", "T/P", "S/T" or empty) is always the last field.
//
// The book does not validate what it is given: callers (the order operations) build lines only
// from validated lots and formatted rates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

inline constexpr std::string_view kOrderActive = "Активный";
inline constexpr std::string_view kOrderWaiting = "Ожидание";
inline constexpr std::string_view kOrderExecuted = "Исполнен";
inline constexpr std::string_view kOrderCanceled = "Отменен";
inline constexpr std::string_view kParentLink = "П/И/";
inline constexpr std::string_view kCancelLink = "В/О/";

// Parsed mirror of one order line.
struct OrderRecord {
    std::int64_t number = 0; // the integer before the first space (0 when it is none)
    std::int64_t lot = 0;    // field 4 as an integer
    double rate = 0.0;       // field 6 as a real (the rate as written, with its rounding)
    // What the whole line contains, anywhere (type text included), as the rules test it.
    bool containsActive = false;
    bool containsWaiting = false;
    bool containsExecuted = false;
    bool containsCanceled = false;
    bool containsParentLink = false;
    bool isFinal() const { return containsExecuted || containsCanceled; }
};

class OrderBook {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::string& line(std::size_t index) const { return m_lines[index]; }
    const OrderRecord& record(std::size_t index) const { return m_records[index]; }
    // Raised at every change; a view copying the list can compare it.
    std::uint64_t revision() const { return m_revision; }

    // Position of the first line whose number equals number, or npos.
    std::size_t find(std::int64_t number) const;

    void append(std::string_view line);
    void replace(std::size_t index, std::string_view line);
    void erase(std::size_t index);
    void clear();

    // Field access on a line: fields 0..6 are the texts between the first seven spaces; type and
    // marker split the rest at its last space. Missing fields are empty.
    static std::string_view field(std::string_view line, int index);
    static std::string_view typeText(std::string_view line);
    static std::string_view marker(std::string_view line);
    static OrderRecord parse(std::string_view line);

private:
    std::vector<std::string> m_lines;
    std::vector<OrderRecord> m_records;
    std::uint64_t m_revision = 0;
};

} // namespace kestrelon::core
