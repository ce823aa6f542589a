// The order operations of the dealer: SetOrder, GetOrder, DeleteOrders, SetOrderState and the
// order description. The order list is text (OrderBook); these functions are the only writers.

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
#include "core/trading/Dealer.h"
#include "core/trading/PriceRules.h"
#include "core/trading/TextCompare.h"
#include "core/trading/TradeLog.h"

namespace kestrelon::core {

namespace {

bool contains(std::string_view text, std::string_view part)
{
    return containsText(text, part);
}

// Every occurrence of from in text replaced by to, comparing without regard to case (ASCII and
// Cyrillic). Upper-casing keeps the byte length of these letters, so positions carry over.
std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to)
{
    const std::string upperText = toUpperUtf8(text);
    const std::string upperFrom = toUpperUtf8(from);
    // Positions found in the upper-cased text are used to cut the original, which is only valid
    // while both have the same byte length. If folding changed a length, the search falls back to
    // an exact, case-sensitive one.
    const bool folded = upperText.size() == text.size() && upperFrom.size() == from.size();
    const std::string_view haystack = folded ? std::string_view(upperText) : text;
    const std::string_view needle = folded ? std::string_view(upperFrom) : from;
    std::string result;
    // An empty needle would be found at the same position each time, and the loop below would not
    // end.
    if (needle.empty())
        return std::string(text);
    std::size_t pos = 0;
    for (;;) {
        std::size_t found = haystack.find(needle, pos);
        if (found == std::string_view::npos)
            break;
        result.append(text.substr(pos, found - pos));
        result.append(to);
        // The search goes on behind the match in the source text, so the inserted text is not
        // searched again.
        pos = found + needle.size();
    }
    result.append(text.substr(pos));
    return result;
}

// In UTF-8 every byte of a character outside ASCII has its high bit set, so testing single bytes
// is enough.
bool isAscii(std::string_view text)
{
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0x80U) != 0U)
            return false;
    return true;
}

// The line with every occurrence of its state word (field 1) replaced by newState, ignoring case.
// When nothing after the state field holds a letter outside ASCII, the (Cyrillic) state word can
// occur only there, and the field is replaced directly.
void replaceStateWord(std::string& out, std::string_view line, std::string_view newState)
{
    const std::string_view word = OrderBook::field(line, 1);
    // The subtraction needs field() to return a view into line itself; with a view of a copy the
    // offset would be meaningless.
    const std::size_t begin = static_cast<std::size_t>(word.data() - line.data());
    const std::string_view rest = line.substr(begin + word.size());
    // A linked order whose type still holds "П/И/12" has Cyrillic letters after the state field
    // and takes the general replacement.
    if (!isAscii(rest) || isAscii(word)) {
        out = replaceIgnoringCase(line, word, newState);
        return;
    }
    out.assign(line.substr(0, begin));
    out += newState;
    out += rest;
}

// Fields 4, 5 and 6 are the lot, the pair and the rate, so a line with lot 10000, EUR/USD, rate
// 1.1 and marker S/L gives "STOP LOSS 10000 EUR/USD 1.1". The markers are looked for in the whole
// line, the order type included, and each one found adds its name. Without a marker the text
// begins with a space.
void appendOrderDescription(std::string& out, std::string_view line)
{
    if (contains(line, "S/L"))
        out += "STOP LOSS";
    if (contains(line, "S/T"))
        out += "STOP TRADE";
    if (contains(line, "T/P"))
        out += "TAKE PROFIT";
    out += ' ';
    out += OrderBook::field(line, 4);
    out += ' ';
    out += OrderBook::field(line, 5);
    out += ' ';
    out += OrderBook::field(line, 6);
}

// Later tests overwrite earlier ones, so their order is the priority. At a rate equal to the
// current price both S/L and T/P apply and T/P stays. S/T comes last because its range lies inside
// that of S/L: with a position opened at 1.1000 and a current price of 1.1050, a sell order at
// 1.1020 is first S/L and then becomes S/T.
std::string markerOf(bool buy, bool sell, double rate, double current, const PositionState& position)
{
    std::string marker;
    if (sell && rate <= current)
        marker = "S/L";
    if (buy && rate >= current)
        marker = "S/L";
    if (sell && rate >= current)
        marker = "T/P";
    if (buy && rate <= current)
        marker = "T/P";
    if (position.isOpen() && sell && position.openRate <= rate && rate < current)
        marker = "S/T";
    if (position.isOpen() && buy && current < rate && rate <= position.openRate)
        marker = "S/T";
    return marker;
}

} // namespace

std::string Dealer::orderDescription(std::string_view line) const
{
    std::string description;
    appendOrderDescription(description, line);
    return description;
}

// Places a new order or rewrites an existing one. False means the order was refused; an error is
// returned only for a parent number that cannot be read. The texts are built in the chart's shared
// scratch strings, so nothing called in between may use the same ones.
Result<bool> Dealer::setOrder(double ordRate, std::int64_t ordLot, std::int32_t items, std::string_view orderType,
                              std::int32_t id)
{
    const std::int64_t lot = lotValid(ordLot);
    if (m_desk.singleCourse || lot == 0)
        return false;
    const double current = currentPrice(ordLot);
    // A rate of 0 stands for the current price, and items is then ignored.
    const double rate = ordRate == 0.0 ? current : addItems(ordRate, items);
    TradingState::TextScratch& scratch = m_chart.trading.scratch;
    std::string& text = scratch.text;
    text.clear();
    text += intToStr(lot);
    text += ' ';
    text += pair();
    text += ' ';
    text += formatRate(rate);
    std::string& type = scratch.type;
    type.assign(orderType);
    std::string& message = scratch.message;
    message.clear();
    // The distance is absolute, so it holds on both sides of the price: 9 points are refused, 10
    // accepted. An order whose type contains the parent link is exempt, whatever state the parent
    // is in.
    if (!contains(type, kParentLink) && itemsBetween(rate, current, true) < 10) {
        message += "ОРДЕР НЕ ПРИНЯТ ";
        message += text;
        message += " - ОШИБКА: менее 10п. от текущей цены";
        writeLog(message, true, kLogRed, false);
        return false;
    }
    OrderBook& orders = m_chart.trading.orders;
    std::int64_t largest = 0;
    std::size_t changing = OrderBook::npos;
    std::string& state = scratch.state;
    state.clear();
    // One pass finds both the highest number and the order to change. It does not stop at the
    // match, since the highest number needs the whole list.
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::int64_t number = orders.record(i).number;
        if (number > largest)
            largest = number;
        if (changing != OrderBook::npos || number != id)
            continue;
        const std::string_view word = OrderBook::field(orders.line(i), 1);
        if (contains(word, kOrderExecuted) || contains(word, kOrderCanceled)) {
            message += "ИЗМЕНИТЬ ";
            appendOrderDescription(message, orders.line(i));
            message += " - ";
            message += toUpperUtf8(word);
            writeLog(message, true, kLogRed, false);
            return false;
        }
        changing = i;
        // A changed order keeps its state word, and because the parent link is examined only for
        // new orders, its type is stored as passed.
        state.assign(word);
    }
    // With orders 3 and 7 in the list, id 0 gives 8; an empty list gives 1. Any other id that is
    // not in the list becomes the number of a new order.
    const std::int64_t number = id == 0 ? largest + 1 : id;
    if (changing == OrderBook::npos) {
        state.assign(kOrderActive);
        const std::size_t link = type.find(kParentLink);
        if (link != std::string::npos) {
            // The parent number runs up to the next space, as the execution step reads it (so
            // that "П/И/123" names order 123, not 12).
            const std::string_view after = std::string_view(type).substr(link + kParentLink.size());
            const std::string_view digits = after.substr(0, after.find(' '));
            const std::optional<std::int64_t> parent = parseInteger(digits);
            if (!parent)
                return makeError("order.parent-number",
                                 "SetOrder: the parent number after \"П/И/\" must be a whole number, was \""
                                     + std::string(digits) + "\"");
            // An unknown parent comes back as the integer 0, so get_if gives null and the parent
            // counts as not active.
            const OrderValue parentState = getOrder(0, static_cast<std::int32_t>(*parent));
            const std::string* word = std::get_if<std::string>(&parentState);
            if (word != nullptr && *word == kOrderActive) {
                state.assign(kOrderWaiting);
            } else {
                // Without an active parent the new order is active at once, and its type loses
                // everything up to the first space: "П/И/123 abc" becomes "abc". A type without a
                // space stays whole.
                const std::size_t space = type.find(' ');
                if (space != std::string::npos)
                    type.erase(0, space + 1);
            }
        }
    }
    const PositionState& position = m_chart.trading.position;
    const std::string marker = markerOf(ordLot > 0, ordLot < 0, rate, current, position);
    const TCandleRec& candle = currentCandle();
    // The order of the parts is the field numbering that getOrder and the description rely on:
    // number 0, state 1, date 2, time 3, lot 4, pair 5, rate 6. The type may contain spaces, so it
    // has to follow these; placed earlier it would shift their indexes.
    std::string& line = scratch.line;
    line.clear();
    line += intToStr(number);
    line += ' ';
    line += state;
    line += ' ';
    appendDate(line, candle.date, m_desk.dates);
    line += ' ';
    appendTime(line, candle.time, m_desk.dates);
    line += ' ';
    line += text;
    line += ' ';
    line += type;
    line += ' ';
    line += marker;
    if (changing != OrderBook::npos) {
        // The old line has to be described before replace() overwrites it.
        message += "ИЗМЕНИТЬ ";
        appendOrderDescription(message, orders.line(changing));
        message += " НА ";
        message += text;
        writeLog(message, true, kLogBlack, false);
        orders.replace(changing, line);
    } else {
        message += "ВЫСТАВИТЬ ОРДЕР ";
        message += intToStr(number);
        message += ": ";
        message += text;
        message += ' ';
        message += type;
        writeLog(message, true, kLogBlack, false);
        orders.append(line);
    }
    // Listeners are told after the list has changed, so they find the new line when they read it.
    if (m_desk.events != nullptr)
        m_desk.events->ordersChanged();
    return true;
}

// For NumberAt, id is a position in the list counted from 0; for the other fields it is an order
// number. The result's type depends on the field: rate, date and time are doubles, while the lot
// is a text. A miss gives the integer 0 for every field, so callers must check which alternative
// they hold.
OrderValue Dealer::getOrder(std::int32_t param, std::int32_t id) const
{
    const OrderBook& orders = m_chart.trading.orders;
    if (param == static_cast<std::int32_t>(OrderField::NumberAt)) {
        if (id < 0 || static_cast<std::size_t>(id) >= orders.size())
            return std::int32_t { 0 };
        return static_cast<std::int32_t>(orders.record(static_cast<std::size_t>(id)).number);
    }
    const std::size_t index = orders.find(id);
    if (index == OrderBook::npos || param < 0 || param > 7)
        return std::int32_t { 0 };
    const std::string& line = orders.line(index);
    switch (static_cast<OrderField>(param)) {
    case OrderField::State: return std::string(OrderBook::field(line, 1));
    case OrderField::Date: return m_desk.dates.parseDate(OrderBook::field(line, 2)).value_or(0.0);
    case OrderField::Time: return m_desk.dates.parseTime(OrderBook::field(line, 3)).value_or(0.0);
    case OrderField::Currency: return std::string(OrderBook::field(line, 5));
    case OrderField::Lot: return std::string(OrderBook::field(line, 4));
    case OrderField::Rate: return orders.record(index).rate;
    case OrderField::Description: return orderDescription(line);
    case OrderField::NumberAt: break;
    }
    return std::int32_t { 0 };
}

// Takes lines out of the list altogether, whatever their state, unlike setOrderState, which keeps
// the line. An id of 0 or below removes all orders; an empty list or an unknown number returns
// false without a log line or event.
bool Dealer::deleteOrders(std::int32_t id)
{
    OrderBook& orders = m_chart.trading.orders;
    if (orders.empty())
        return false;
    if (id <= 0) {
        writeLog("СНЯТЬ ВСЕ ОРДЕРА", true, kLogBlack, false);
        orders.clear();
    } else {
        const std::size_t index = orders.find(id);
        if (index == OrderBook::npos)
            return false;
        std::string& message = m_chart.trading.scratch.message;
        message.assign("СНЯТЬ ");
        // Described before erase(), as the line no longer exists afterwards.
        appendOrderDescription(message, orders.line(index));
        writeLog(message, true, kLogBlack, false);
        orders.erase(index);
    }
    if (m_desk.events != nullptr)
        m_desk.events->ordersChanged();
    return true;
}

// An order already in a final state is left alone, so a second call cannot cancel or execute it
// again. Only a cancellation is logged here; suffix goes into that message and not into the order
// line.
bool Dealer::setOrderState(std::int64_t number, std::string_view newState, std::string_view suffix)
{
    OrderBook& orders = m_chart.trading.orders;
    const std::size_t index = orders.find(number);
    if (index == OrderBook::npos || orders.record(index).isFinal())
        return false;
    // The new line is built in a separate string because replaceStateWord still reads the old one
    // while it writes.
    std::string& updated = m_chart.trading.scratch.line;
    replaceStateWord(updated, orders.line(index), newState);
    orders.replace(index, updated);
    if (equalsIgnoreCase(newState, kOrderCanceled)) {
        std::string& message = m_chart.trading.scratch.message;
        message.assign(toUpperUtf8(newState));
        message += ' ';
        appendOrderDescription(message, updated);
        message += suffix;
        writeLog(message, true, kLogGreen, false);
    }
    if (m_desk.events != nullptr)
        m_desk.events->ordersChanged();
    return true;
}

std::int32_t Dealer::itemsBetween(double rate1, double rate2, bool absItems) const
{
    // The core:: prefix is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return core::itemsBetween(rate1, rate2, absItems, pair());
}

} // namespace kestrelon::core
