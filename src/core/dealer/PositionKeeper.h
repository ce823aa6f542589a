#pragma once
// The position keeper: the one worker through which every trade passes (ApplyLotChange) - script
// lot changes, executed orders, margin calls, the manual close and the replay of a broker report.
//
// A lot change is handled in three steps: classifyLotChange names what it does to the position (a
// pure function of the open lot and the change), apply moves the position, the account, the deal
// list and the statistics, and the position line goes to the chart log. The line's colour follows
// from the reason code of the change, never from its text.
//
// Realisation: a deal's dollars reach Account in pieces - at every roll-over (from CarryRate to the
// close) and at the final close (from CarryRate to the closing rate). DealProfit, counted from
// OpenRate, is the deal's total for the statistics. Additions, partial closes and reversals realise
// nothing: the result of the closed part stays in the new OpenRate and CarryRate.
//
// A PositionKeeper is a view over a Dealer (the chart, the desk, the log writer) and is made for
// each use; it keeps no state of its own.

#include "core/trading/TradeLog.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrelon::core {

class Dealer;
struct TPositionMarkRec;

// What a lot change does to the position.
enum class PositionAction : std::uint8_t {
    Open,         // from flat
    Close,        // against the position, to flat
    Reverse,      // against the position, past flat
    PartialClose, // against the position, short of flat
    Add,          // with the position
};

// The action word of the log and of PrevState ("ОТКРЫТИЕ", "ЗАКРЫТИЕ", ...).
std::string_view actionWord(PositionAction action);

// The action of a change of change (not 0) on a position of openLot (0 = flat).
PositionAction classifyLotChange(std::int64_t openLot, std::int64_t change);

// Why a lot changes; it decides the colour of the position line.
enum class LotChangeReason : std::uint8_t {
    Script,        // the system's SetLot, the manual close: black, no reason text
    OrderExecuted, // a pending order was executed: green
    MarginCall,    // the account could no longer carry the position: red
    Noted,         // a replayed deal with the broker's note: green
};

LogColour lotChangeColour(LotChangeReason reason);

// One lot change as the keeper applies it.
struct LotChange {
    LotChange(std::int64_t changeLot, std::string_view changePair, double changeRate, double candleTime,
              double candleDate, LotChangeReason why = LotChangeReason::Script, std::string_view whyText = {})
        : lot(changeLot), pair(changePair), rate(changeRate), time(candleTime), date(candleDate), reason(why),
          reasonText(whyText)
    {
    }

    std::int64_t lot = 0;  // signed: positive buys, negative sells; 0 changes nothing
    std::string_view pair; // the pair it is traded in (a replay may name another)
    double rate = 0.0;
    double time = 0.0; // the candle's time and date the change is dated with
    double date = 0.0;
    LotChangeReason reason = LotChangeReason::Script;
    std::string_view reasonText; // written before the action word when not empty
};

// The position line: date, time, reason text, action, lot, pair, rate and, for a deal with a
// result, " Итог = " dollars "$ (" pips "п.)". Appended to line.
void appendPositionLine(std::string& line, const LotChange& change, PositionAction action, double dealProfit,
                        double positionPips, const DateTimeFormat& dates);

class PositionKeeper {
public:
    explicit PositionKeeper(Dealer& dealer) : m_dealer(dealer) { }

    // ApplyLotChange: classifies, applies and logs change. A lot of 0 does nothing.
    void apply(const LotChange& change);
    // ClosePosition: the open position closed at the current candle's close (no spread).
    void close();

    // The deal list: a record appended while the list holds fewer than 10 x Cnt, else written over
    // the last one; the record of the current position segment (the last one that is no account
    // change), or nullptr.
    void appendMark(const TPositionMarkRec& mark);
    TPositionMarkRec* lastSegmentMark();

private:
    // The position and account moved by change; returns DealProfit (not 0 only for a close).
    double move(const LotChange& change, PositionAction action, int pipFactor);

    Dealer& m_dealer;
};

} // namespace kestrelon::core
