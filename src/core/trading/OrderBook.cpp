/*
 * Cuts order lines into fields by counting spaces and stores each line and its parsed record at
 * the same index of two parallel vectors. append and replace parse the line they store, and each
 * change raises the revision. The field functions return views into the line they are given, so
 * its text must outlive them. Indexes passed to replace and erase are not checked and must be
 * below size.
 */
#include "core/trading/OrderBook.h"

#include "core/common/NumberFormat.h"
#include "core/trading/TextCompare.h"

namespace kestrelon::core {

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return containsText(text, part);
}

// Position just past the n-th space (n >= 1), or npos.
std::size_t afterSpace(std::string_view line, int n)
{
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t space = line.find(' ', pos);
        if (space == std::string_view::npos)
            return std::string_view::npos;
        pos = space + 1;
    }
    return pos;
}

} // namespace

std::string_view OrderBook::field(std::string_view line, int index)
{
    // An index of 7 or more is refused because the type text may hold spaces of its own.
    if (index < 0 || index > 6)
        return {};
    std::size_t begin = index == 0 ? 0 : afterSpace(line, index);
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = line.find(' ', begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::string_view OrderBook::typeText(std::string_view line)
{
    std::size_t begin = afterSpace(line, 7);
    if (begin == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(begin);
    // The last space separates the marker even when the marker is empty: a rest of "a b S/L" gives
    // the type "a b", and so does "a b " with its closing space.
    std::size_t last = rest.rfind(' ');
    return last == std::string_view::npos ? rest : rest.substr(0, last);
}

std::string_view OrderBook::marker(std::string_view line)
{
    std::size_t begin = afterSpace(line, 7);
    if (begin == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(begin);
    std::size_t last = rest.rfind(' ');
    return last == std::string_view::npos ? std::string_view {} : rest.substr(last + 1);
}

OrderRecord OrderBook::parse(std::string_view line)
{
    OrderRecord record;
    // A field that cannot be read as a number becomes 0, so find(0) can stop at such a line.
    record.number = parseInteger(field(line, 0)).value_or(0);
    record.lot = parseInteger(field(line, 4)).value_or(0);
    record.rate = parseReal(field(line, 6)).value_or(0.0);
    record.containsActive = contains(line, kOrderActive);
    record.containsWaiting = contains(line, kOrderWaiting);
    record.containsExecuted = contains(line, kOrderExecuted);
    record.containsCanceled = contains(line, kOrderCanceled);
    record.containsParentLink = contains(line, kParentLink);
    return record;
}

std::size_t OrderBook::find(std::int64_t number) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].number == number)
            return i;
    return npos;
}

void OrderBook::append(std::string_view line)
{
    m_lines.emplace_back(line);
    m_records.push_back(parse(line));
    ++m_revision;
}

void OrderBook::replace(std::size_t index, std::string_view line)
{
    // The new line must not be a view into the text stored here, because assign rewrites that text
    // before parse reads it.
    m_lines[index].assign(line);
    m_records[index] = parse(line);
    ++m_revision;
}

void OrderBook::erase(std::size_t index)
{
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
    ++m_revision;
}

void OrderBook::clear()
{
    // Clearing an empty list keeps the revision, so a view that compares it has nothing to copy
    // again.
    if (m_lines.empty())
        return;
    m_lines.clear();
    m_records.clear();
    ++m_revision;
}

} // namespace kestrelon::core
