#pragma once
// The order desk: the only writer of a chart's order list - SetOrder, GetOrder, DeleteOrders,
// SetOrderState and the order description. The list is text (OrderBook); the desk keeps it and
// writes the order lines of the chart log.
//
// SetOrder answers with a code: an order placed or changed, or why it was refused. The log lines
// of the codes come from one message table (orderMessage), as do the suffixes of a cancellation
// (cancelSuffix); a refusal for trading switched off or a lot of 0 writes nothing.
//
// An OrderDesk is a view over a Dealer (the chart, the desk values, the log writer and the lot
// rules) and is made for each use; it keeps no state of its own.

#include "core/common/Result.h"
#include "core/trading/TradeLog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kestrelon::core {

class Dealer;

// GetOrder's result: the integer 0 (no such order, unknown code), a real (rate, date, time) or a
// text (state, pair, lot, description).
using OrderValue = std::variant<std::int32_t, double, std::string>;

// GetOrder field codes.
enum class OrderField : std::int32_t {
    State = 0,
    Date = 1,
    Time = 2,
    Currency = 3,
    Lot = 4,
    Rate = 5,
    NumberAt = 6,
    Description = 7,
};

// What SetOrder did with an order.
enum class OrderResult : std::uint8_t {
    Placed,          // a new order was appended
    Changed,         // an order was changed in place
    TradingOff,      // refused: trading is switched off (silent)
    NoLot,           // refused: the account carries no lot (silent)
    TooCloseToPrice, // refused: an unlinked order under 10 pips from the current price
    OrderFinal,      // refused: the order to change is executed or cancelled
};

inline bool accepted(OrderResult result)
{
    return result == OrderResult::Placed || result == OrderResult::Changed;
}

// The log line of a result: lead + first + middle + second, in colour; none when not logged.
//   Placed:          "ВЫСТАВИТЬ ОРДЕР " number ": " text " " type
//   Changed:         "ИЗМЕНИТЬ " old description " НА " text
//   TooCloseToPrice: "ОРДЕР НЕ ПРИНЯТ " text " - ОШИБКА: менее 10п. от текущей цены"
//   OrderFinal:      "ИЗМЕНИТЬ " description " - " state word in capitals
struct OrderMessage {
    std::string_view lead;
    std::string_view middle;
    LogColour colour = kLogBlack;
    bool logged = false;
};

const OrderMessage& orderMessage(OrderResult result);
// The text of result's line with its two variable parts.
std::string orderMessageText(OrderResult result, std::string_view first, std::string_view second);

// Why an order is cancelled: the suffix of its cancellation line.
enum class CancelCause : std::uint8_t {
    Link,       // its parent was cancelled, or the order its "В/О/" code names was executed: no suffix
    MarginCall, // " - MARGIN CALL"
    NoMoney,    // " - недостаточно средств на счете"
};

std::string_view cancelSuffix(CancelCause cause);

// The long forms of the markers found in an order line, in this order and without separator:
// "STOP LOSS", "STOP TRADE", "TAKE PROFIT".
void appendMarkerLongForms(std::string& out, std::string_view line);

class OrderDesk {
public:
    explicit OrderDesk(Dealer& dealer) : m_dealer(dealer) { }

    // SetOrder. A parent number after "П/И/" that is no whole number is an error (the script run
    // fails).
    Result<OrderResult> setOrder(double ordRate = 0.0, std::int64_t ordLot = 10000, std::int32_t items = 0,
                                 std::string_view orderType = {}, std::int32_t id = 0);
    OrderValue getOrder(std::int32_t param = 5, std::int32_t id = 1) const;
    bool deleteOrders(std::int32_t id = 0);
    std::int32_t itemsBetween(double rate1, double rate2 = 0.0, bool absItems = false) const;
    // SetOrderState: false when there is no such order or its line is final. A cancellation is
    // logged in green with the suffix of cause.
    bool setOrderState(std::int64_t number, std::string_view newState, CancelCause cause = CancelCause::Link);
    // The order description: long forms of the markers found, " ", lot, " ", pair, " ", rate.
    std::string orderDescription(std::string_view line) const;

private:
    void writeMessage(OrderResult result, std::string_view first, std::string_view second);

    Dealer& m_dealer;
};

} // namespace kestrelon::core
