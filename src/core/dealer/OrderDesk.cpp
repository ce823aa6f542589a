/*
 * Places, changes, deletes and reads the orders of a chart, each held in the order book as one
 * line of space-separated fields. setOrder checks a request, composes the line, logs it and stores
 * it; setOrderState later swaps only the state word, which is how the execution step executes,
 * cancels or activates orders. Log texts come from a table indexed by the result. The longer texts
 * are built in the scratch strings of the chart's trading state, so their content lasts only until
 * the next use. Each successful change of the book ends with ordersChanged, if there is a
 * subscriber.
 */
#include "core/dealer/OrderDesk.h"

#include "core/common/IniFile.h"
#include "core/common/NumberFormat.h"
#include "core/dealer/Dealer.h"
#include "core/history/Chart.h"
#include "core/trading/DateText.h"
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
    // If upper-casing changed a byte length, offsets in the folded text would no longer fit the
    // original, so the search falls back to an exact comparison.
    const bool folded = upperText.size() == text.size() && upperFrom.size() == from.size();
    const std::string_view haystack = folded ? std::string_view(upperText) : text;
    const std::string_view needle = folded ? std::string_view(upperFrom) : from;
    std::string result;
    // An empty needle would be found at pos again and again without moving it, and the loop would
    // never end.
    if (needle.empty())
        return std::string(text);
    std::size_t pos = 0;
    for (;;) {
        std::size_t found = haystack.find(needle, pos);
        if (found == std::string_view::npos)
            break;
        // Copied from text and not from the folded haystack, so the parts around a match keep
        // their own case.
        result.append(text.substr(pos, found - pos));
        result.append(to);
        pos = found + needle.size();
    }
    result.append(text.substr(pos));
    return result;
}

// In UTF-8 every byte of a character outside ASCII has its high bit set, so testing single bytes
// is enough. Empty text counts as ASCII.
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
    // The pointer difference is meaningful only while word is a view into line itself.
    const std::size_t begin = static_cast<std::size_t>(word.data() - line.data());
    const std::string_view rest = line.substr(begin + word.size());
    if (!isAscii(rest) || isAscii(word)) {
        out = replaceIgnoringCase(line, word, newState);
        return;
    }
    // out is overwritten while line is still being read, so the two must not share storage.
    // setOrderState passes the scratch line as out and the book's own line as the source.
    out.assign(line.substr(0, begin));
    out += newState;
    out += rest;
}

// Fields 4, 5 and 6 are the lot, the pair and the rate as setOrder writes them, giving for example
// "STOP LOSS 10000 EURUSD 1.1000". Without a marker the text starts with the space.
void appendOrderDescription(std::string& out, std::string_view line)
{
    appendMarkerLongForms(out, line);
    out += ' ';
    out += OrderBook::field(line, 4);
    out += ' ';
    out += OrderBook::field(line, 5);
    out += ' ';
    out += OrderBook::field(line, 6);
}

// Later tests overwrite earlier ones, so their order matters. Take a sell with the current price
// at 1.1050 and a position opened at 1.1000: a rate of 1.0950 gives S/L, 1.1080 gives T/P, and
// 1.1020 is first S/L and then S/T. A rate equal to the current price ends as T/P, because the S/T
// tests are strict on that side.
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

// The rows must stand in the order of the OrderResult values, since orderMessage uses the value as
// an index without a range check. A row whose last member is false produces no log line.
constexpr OrderMessage kOrderMessages[] = {
    { "ВЫСТАВИТЬ ОРДЕР ", ": ", kLogBlack, true },                                  // Placed
    { "ИЗМЕНИТЬ ", " НА ", kLogBlack, true },                                       // Changed
    { {}, {}, kLogBlack, false },                                                   // TradingOff
    { {}, {}, kLogBlack, false },                                                   // NoLot
    { "ОРДЕР НЕ ПРИНЯТ ", " - ОШИБКА: менее 10п. от текущей цены", kLogRed, true }, // TooCloseToPrice
    { "ИЗМЕНИТЬ ", " - ", kLogRed, true },                                          // OrderFinal
};

} // namespace

// Searches the whole line, so a code inside the order type counts as well as the marker at its
// end. The execution step uses the same wording for the reason of an executed order.
void appendMarkerLongForms(std::string& out, std::string_view line)
{
    if (contains(line, "S/L"))
        out += "STOP LOSS";
    if (contains(line, "S/T"))
        out += "STOP TRADE";
    if (contains(line, "T/P"))
        out += "TAKE PROFIT";
}

const OrderMessage& orderMessage(OrderResult result)
{
    return kOrderMessages[static_cast<std::size_t>(result)];
}

// Gives an empty text for results that are not logged, such as TradingOff and NoLot.
std::string orderMessageText(OrderResult result, std::string_view first, std::string_view second)
{
    const OrderMessage& message = orderMessage(result);
    if (!message.logged)
        return {};
    std::string text(message.lead);
    text += first;
    text += message.middle;
    text += second;
    return text;
}

// Each suffix brings its own leading " - " because it is appended straight after the order
// description. A cancellation through a link adds nothing.
std::string_view cancelSuffix(CancelCause cause)
{
    switch (cause) {
    case CancelCause::Link: return {};
    case CancelCause::MarginCall: return " - MARGIN CALL";
    case CancelCause::NoMoney: return " - недостаточно средств на счете";
    }
    return {};
}

// Composes the same text as orderMessageText, but in the scratch message. Neither argument may
// view that string, as the first assignment overwrites it.
void OrderDesk::writeMessage(OrderResult result, std::string_view first, std::string_view second)
{
    const OrderMessage& message = orderMessage(result);
    if (!message.logged)
        return;
    std::string& text = m_dealer.chart().trading.scratch.message;
    text.assign(message.lead);
    text += first;
    text += message.middle;
    text += second;
    m_dealer.writeLog(text, true, message.colour, false);
}

std::string OrderDesk::orderDescription(std::string_view line) const
{
    std::string description;
    appendOrderDescription(description, line);
    return description;
}

// Returns before touching the book when the request is refused. An id of 0 asks for a new order,
// an id found in the book changes that order, and an unknown id places a new order under that
// number.
Result<OrderResult> OrderDesk::setOrder(double ordRate, std::int64_t ordLot, std::int32_t items,
                                        std::string_view orderType, std::int32_t id)
{
    Dealer& dealer = m_dealer;
    Chart& chart = dealer.chart();
    const DeskState& desk = dealer.desk();
    if (desk.singleCourse)
        return OrderResult::TradingOff;
    // lotValid can return another lot than the one asked for. The stored line carries the returned
    // lot, while the direction for the price and the marker is taken from ordLot.
    const std::int64_t lot = dealer.lotValid(ordLot);
    if (lot == 0)
        return OrderResult::NoLot;
    const double current = dealer.currentPrice(ordLot);
    // A rate of 0 stands for the current price, and items is then ignored.
    const double rate = ordRate == 0.0 ? current : dealer.addItems(ordRate, items);
    TradingState::TextScratch& scratch = chart.trading.scratch;
    std::string& text = scratch.text;
    text.clear();
    // Lot, pair and rate are composed once, then reused in the log messages and as fields 4 to 6
    // of the stored line.
    text += intToStr(lot);
    text += ' ';
    text += dealer.pair();
    text += ' ';
    text += dealer.formatRate(rate);
    std::string& type = scratch.type;
    type.assign(orderType);
    // Orders linked to a parent are exempt from the distance rule. For the others a distance of 9
    // is refused and 10 is accepted.
    if (!contains(type, kParentLink) && itemsBetween(rate, current, true) < 10) {
        writeMessage(OrderResult::TooCloseToPrice, text, {});
        return OrderResult::TooCloseToPrice;
    }
    OrderBook& orders = chart.trading.orders;
    std::int64_t largest = 0;
    std::size_t changing = OrderBook::npos;
    std::string& state = scratch.state;
    state.clear();
    // One pass finds both the highest number and the order to change. It goes on after a match,
    // and only the first order with that number is taken.
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::int64_t number = orders.record(i).number;
        if (number > largest)
            largest = number;
        if (changing != OrderBook::npos || number != id)
            continue;
        const std::string_view word = OrderBook::field(orders.line(i), 1);
        // An executed or canceled order can no longer be changed; the attempt is logged and the
        // book stays as it was.
        if (contains(word, kOrderExecuted) || contains(word, kOrderCanceled)) {
            writeMessage(OrderResult::OrderFinal, orderDescription(orders.line(i)), toUpperUtf8(word));
            return OrderResult::OrderFinal;
        }
        changing = i;
        // A changed order keeps its state, so one waiting for its parent goes on waiting whatever
        // its new type says.
        state.assign(word);
    }
    // With orders 3 and 7 in the book, id 0 gives number 8.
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
            // A malformed parent number ends the call before anything is logged or stored.
            if (!parent)
                return makeError("order.parent-number",
                                 "SetOrder: the parent number after \"П/И/\" must be a whole number, was \""
                                     + std::string(digits) + "\"");
            // For an unknown parent getOrder returns the integer 0 instead of a text, so get_if
            // gives null and the order is treated like one whose parent is not active.
            const OrderValue parentState = getOrder(0, static_cast<std::int32_t>(*parent));
            const std::string* word = std::get_if<std::string>(&parentState);
            if (word != nullptr && *word == kOrderActive) {
                // The order waits until ExecutionStep::executeOrder finds the parent's number in
                // its line and activates it, or cancels it when the parent lacks money.
                state.assign(kOrderWaiting);
            } else {
                // The parent is not active, so the order starts active and the first word of its
                // type is dropped: "П/И/5 abc" becomes "abc".
                const std::size_t space = type.find(' ');
                if (space != std::string::npos)
                    type.erase(0, space + 1);
            }
        }
    }
    const PositionState& position = chart.trading.position;
    const std::string marker = markerOf(ordLot > 0, ordLot < 0, rate, current, position);
    // Date and time come from the current candle, so a change also restamps the order.
    const TCandleRec& candle = dealer.currentCandle();
    std::string& line = scratch.line;
    // The order of the parts is fixed: getOrder, replaceStateWord and appendOrderDescription find
    // them by field number, with the state at 1, the date at 2 and the time at 3.
    line.clear();
    line += intToStr(number);
    line += ' ';
    line += state;
    line += ' ';
    appendDate(line, candle.date, desk.dates);
    line += ' ';
    appendTime(line, candle.time, desk.dates);
    line += ' ';
    line += text;
    line += ' ';
    line += type;
    line += ' ';
    line += marker;
    // Written in place from the message table's parts (an order change is frequent).
    const OrderResult result = changing != OrderBook::npos ? OrderResult::Changed : OrderResult::Placed;
    const OrderMessage& parts = orderMessage(result);
    std::string& message = scratch.message;
    message.assign(parts.lead);
    if (result == OrderResult::Changed) {
        // Describes the order as it was, so the message has to be built before the line is
        // replaced below.
        appendOrderDescription(message, orders.line(changing));
        message += parts.middle;
        message += text;
    } else {
        message += intToStr(number);
        message += parts.middle;
        message += text;
        message += ' ';
        message += type;
    }
    dealer.writeLog(message, true, parts.colour, false);
    if (result == OrderResult::Changed)
        orders.replace(changing, line);
    else
        orders.append(line);
    if (desk.events != nullptr)
        desk.events->ordersChanged();
    return result;
}

// For NumberAt, id is a position counted from 0; for the other fields it is an order number. An
// unknown order, position or param gives the integer 0, and a date or time that does not parse
// gives 0.0. The lot comes back as text, the rate as a number.
OrderValue OrderDesk::getOrder(std::int32_t param, std::int32_t id) const
{
    const OrderBook& orders = m_dealer.chart().trading.orders;
    const DateTimeFormat& dates = m_dealer.desk().dates;
    if (param == static_cast<std::int32_t>(OrderField::NumberAt)) {
        if (id < 0 || static_cast<std::size_t>(id) >= orders.size())
            return std::int32_t { 0 };
        return static_cast<std::int32_t>(orders.record(static_cast<std::size_t>(id)).number);
    }
    const std::size_t index = orders.find(id);
    // The range is checked before param is cast to the enumeration.
    if (index == OrderBook::npos || param < 0 || param > 7)
        return std::int32_t { 0 };
    const std::string& line = orders.line(index);
    switch (static_cast<OrderField>(param)) {
    case OrderField::State: return std::string(OrderBook::field(line, 1));
    case OrderField::Date: return dates.parseDate(OrderBook::field(line, 2)).value_or(0.0);
    case OrderField::Time: return dates.parseTime(OrderBook::field(line, 3)).value_or(0.0);
    case OrderField::Currency: return std::string(OrderBook::field(line, 5));
    case OrderField::Lot: return std::string(OrderBook::field(line, 4));
    case OrderField::Rate: return orders.record(index).rate;
    case OrderField::Description: return orderDescription(line);
    case OrderField::NumberAt: break;
    }
    return std::int32_t { 0 };
}

// Removes the lines themselves, unlike setOrderState, which keeps a canceled order in the book. An
// id of 0 or below clears everything. An empty book or an unknown id gives false with no log line
// and no event.
bool OrderDesk::deleteOrders(std::int32_t id)
{
    Chart& chart = m_dealer.chart();
    OrderBook& orders = chart.trading.orders;
    if (orders.empty())
        return false;
    if (id <= 0) {
        m_dealer.writeLog("СНЯТЬ ВСЕ ОРДЕРА", true, kLogBlack, false);
        orders.clear();
    } else {
        const std::size_t index = orders.find(id);
        if (index == OrderBook::npos)
            return false;
        std::string& message = chart.trading.scratch.message;
        message.assign("СНЯТЬ ");
        // The description is taken from the book's line, so it must be built before erase.
        appendOrderDescription(message, orders.line(index));
        m_dealer.writeLog(message, true, kLogBlack, false);
        orders.erase(index);
    }
    if (TradingEvents* events = m_dealer.desk().events)
        events->ordersChanged();
    return true;
}

// Returns false and changes nothing when the number is unknown or the order is already final. The
// margin call relies on this: it cancels every number in the book, and executed orders stay
// executed.
bool OrderDesk::setOrderState(std::int64_t number, std::string_view newState, CancelCause cause)
{
    Chart& chart = m_dealer.chart();
    OrderBook& orders = chart.trading.orders;
    const std::size_t index = orders.find(number);
    if (index == OrderBook::npos || orders.record(index).isFinal())
        return false;
    std::string& updated = chart.trading.scratch.line;
    replaceStateWord(updated, orders.line(index), newState);
    orders.replace(index, updated);
    // Only a cancellation is logged here; activation and execution change the line without a
    // message.
    if (equalsIgnoreCase(newState, kOrderCanceled)) {
        std::string& message = chart.trading.scratch.message;
        message.assign(toUpperUtf8(newState));
        message += ' ';
        appendOrderDescription(message, updated);
        message += cancelSuffix(cause);
        m_dealer.writeLog(message, true, kLogGreen, false);
    }
    if (TradingEvents* events = m_dealer.desk().events)
        events->ordersChanged();
    return true;
}

std::int32_t OrderDesk::itemsBetween(double rate1, double rate2, bool absItems) const
{
    // The qualifier is needed because the member function of the same name hides the free one.
    return core::itemsBetween(rate1, rate2, absItems, m_dealer.pair());
}

} // namespace kestrelon::core
