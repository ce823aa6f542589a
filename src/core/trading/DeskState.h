#pragma once
// The trading values the workbench holds for all charts (the main window's fields): the start
// deposit and lot setting texts, the script's last lot change (SetLot), the single-course
// flag (trading switched off), the minimum deposit, the record of the last position change that
// the next script run sees once, and the program's Layers array. It also points to the optional
// subscribers: the windows (TradingEvents) and the statistics journal.
//
// The texts are what the user typed; every use converts them with a default rule, so no text here
// can break a run (see startDepositValue and checkStartDeposit in core/dealer/Dealer.h).

#include "core/common/OleDate.h"
#include "core/trading/Layers.h"
#include "core/trading/TradingConditions.h"
#include "core/trading/TradingEvents.h"

#include <cstdint>
#include <string>

namespace kestrelon::core {

struct DeskState {
    std::string startAccount = "1000"; // StartAccount field
    std::string lotParam = "10000";    // LotParam box: a lot, or "Дх" and a multiple
    std::int64_t setLot = 0;           // SetLot: the script's last lot change, validated
    bool singleCourse = false;         // SingleCourse: trading switched off until the next reset
    std::int64_t minDeposit = 10;      // MinDeposit = Round(MinLot / Marga), kept by the settings
    std::string prevState;             // word of the last position change, handed to one run
    double prevItems = 0.0;            // PositionPips after that change
    double prevProfit = 0.0;           // DealProfit of that change
    LayersArray layers;                // the program's Layers array
    // The dealer's terms as numbers, converted from the program settings when they are read or
    // changed (the run driver refreshes them at the start of every action).
    TradingConditions conditions;
    DateTimeFormat dates; // the short date and long time formats in use

    // The candle whose date and time the log prefix is still to be set to. The run driver hands
    // the prefix over lazily: formatting a date per candle would cost more than the rest of the
    // step. Every writer of prefixed lines goes through the dealer or the run driver, which set
    // the prefix before writing (and the driver sets it at the end of every action).
    struct PendingPrefix {
        double date = 0.0;
        double time = 0.0;
        bool pending = false;
    } pendingPrefix;

    // The start deposit as a number, for the text it was converted from (a run converts it at
    // every candle for the script; the text changes only between runs).
    struct StartDepositCache {
        std::string text;
        double value = 0.0;
        bool valid = false;
    };
    mutable StartDepositCache startDepositCache;

    TradingEvents* events = nullptr;         // not owned; may be null
    StatisticJournalSink* journal = nullptr; // not owned; may be null
};

} // namespace kestrelon::core
