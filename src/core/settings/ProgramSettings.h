#pragma once
// The program settings that are the same for all charts: how the run loop is shown, the script
// backup and folder, the colour of the information fields, window snapping and the trading
// conditions of the simulated dealer (lot limits, two-step leverage, swaps and spreads of seven
// pairs), and the memory budget of the trading systems' scripts. They live in section Config of
// the program INI file (keys in SettingsKeys.h).
//
// Values are kept as the dialog's texts, so a text that is not a number is stored and written back
// unchanged; the typed accessors convert with the rule the dialog applies when a field is left
// empty (Marga 100, Marga2 20, Marga2Depo 200000, VisualLoop 0, StuckSize 0, swaps 0, spreads 4).
//
// The minimum deposit MinDeposit = Round(MinLot / Marga) (rounded up) is derived on every read and
// write. A leverage of 0 (or below) cannot give one: saving rejects it before anything is written,
// and a stored 0 is read as the default 100 with a problem reported.
//
// The lot lists hold five items. A stored MinLot or MaxLot that is not one of them leaves the list
// without a selection; the text itself is kept (and written back), and the simulation uses the
// list's default limit (1000 and 10000000) while nothing is selected.

#include "core/common/IniFile.h"
#include "core/common/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

inline constexpr std::array<std::string_view, 5> kLotItems { "1000", "10000", "100000", "1000000", "10000000" };
// Rows of the swap and spread table ("ПАРА").
inline constexpr std::array<std::string_view, 7> kSwapPairs {
    "USD/CHF", "EUR/USD", "GBP/USD", "USD/JPY", "USD/CAD", "NZD/USD", "AUD/USD",
};
// The tool-tip background of the desktop (255, 255, 225) as 0x00BBGGRR; the GUI may pass the
// desktop theme's colour instead.
inline constexpr std::int64_t kDefaultInfoBkColor = 0xE1FFFF;
inline constexpr std::int64_t kDefaultScriptMemoryMB = 256;
inline constexpr std::int64_t kMaxScriptMemoryMB = 1024 * 1024; // 1 TB

struct SwapSpreadRow {
    std::string swapLong = "0";  // pips per day, positive = income of a long position
    std::string swapShort = "0"; // pips per day, positive = income of a short position
    std::string spread = "4";    // pips
};

// What the defaults depend on outside the file.
struct SettingsEnvironment {
    std::string programFolder; // the executable's folder
    std::int64_t infoBkColor = kDefaultInfoBkColor;
};

struct ProgramSettings {
    // Page "Общие"
    bool autoRunIdLoader = false;
    bool swapToLog = false;
    bool createBackup = true;
    std::string scriptsPath; // default: programFolder + "Scripts"
    std::int64_t infoBkColor = kDefaultInfoBkColor;
    std::string stuckSize = "100";
    std::string visualLoop = "0";
    // Page "Условия торговли"
    std::string minLot = "1000";
    std::string maxLot = "10000000";
    std::string marga = "100";
    std::string marga2Depo = "200000";
    std::string marga2 = "20";
    std::array<SwapSpreadRow, 7> swaps; // rows in kSwapPairs order
    // The path assumed inside a candle when a linked order and its parent are reached in one
    // candle: off white O-L-H-C and black O-H-L-C, on the opposite.
    bool oppositeCandlePath = false;
    // The most a trading system's strings and arrays may take together, in megabytes; past it
    // the script ends with a run-time error (each chart and each optimisation worker has its own).
    std::int64_t scriptMemoryMB = kDefaultScriptMemoryMB;

    static ProgramSettings defaults(const SettingsEnvironment& environment);

    // The lot lists' selection: index into kLotItems, none when the text is not an item.
    std::optional<int> minLotIndex() const;
    std::optional<int> maxLotIndex() const;
    // The limits the simulation uses: the selected item, else the list's default.
    std::int64_t minLotValue() const;
    std::int64_t maxLotValue() const;
    std::int64_t margaValue() const; // may be 0 or negative when so stored; see minDeposit
    std::int64_t marga2Value() const;
    std::int64_t marga2DepoValue() const;
    std::int64_t stuckSizeValue() const;
    std::int64_t visualLoopValue() const;
    // The script memory budget in bytes: ScriptMemoryMB, a value below 1 read as the default and
    // one above kMaxScriptMemoryMB as that.
    std::size_t scriptMemoryBytes() const;

    // Swaps and spread of a pair; 0 for pairs outside the table.
    double swapLong(std::string_view pair) const;
    double swapShort(std::string_view pair) const;
    double spreadPips(std::string_view pair) const;

    // Round(MinLot / Marga); an error naming Marga when the leverage is not above 0.
    Result<std::int64_t> minDeposit() const;
    // The minimum-lot list's hint: "Минимальный депозит: " + MinLot / 100 with "0.##" + "$".
    std::string minLotHint() const;
};

struct LoadedSettings {
    ProgramSettings settings;
    std::int64_t minDeposit = 0;
    std::vector<Error> problems; // values replaced on reading (a stored Marga of 0)
};

// LoadSettings: every key of section Config with its default.
LoadedSettings loadSettings(const IniFile& ini, const SettingsEnvironment& environment);
// SaveSettings: every key in order; returns the new minimum deposit. A leverage Marga that is
// not above 0 is rejected and nothing is written.
Result<std::int64_t> saveSettings(IniFile& ini, const ProgramSettings& settings);

struct HistoryProfile;

// "По умолчанию": removes sections Config and ForeignParams (program settings, default profile,
// default trading-system settings and parameters), then reads and saves every setting with its
// default. With a chart open (chartProfile not null) its profile becomes the default profile and
// writeTradingSystemDefaults (may be empty) writes its trading-system settings as the defaults.
// Works on the file in memory; the caller saves it.
LoadedSettings restoreDefaults(IniFile& ini, const SettingsEnvironment& environment, const HistoryProfile* chartProfile,
                               const std::function<void(IniFile&)>& writeTradingSystemDefaults);

// The message of a rejected leverage.
std::string margaRejectedMessage(std::string_view margaText);

} // namespace kestrelon::core
