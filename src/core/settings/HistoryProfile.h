#pragma once
// A chart's history profile: how the chart is drawn, how its run loop behaves, how its debug
// monitor graph looks, the random-history parameters and which candles are processed. Every chart
// owns one; the default profile lives in section Config of the program INI file and a saved
// desktop keeps one per chart in its "CH_<n>" section (keys and order in SettingsKeys.cpp).
//
// Check boxes are bools (stored 1/0), colours the platform colour value 0x00BBGGRR, the three-state
// box and the list index small integers; every field the user types is kept as its text, so a
// text that is not a number is stored and written back unchanged and never breaks a run: the typed
// accessors apply the profile's rule for that field.
//
// The trading-system settings on the profile's first page are not profile keys: they are stored
// with the trading system. Of them only the loading limit LoadCandles is held here, because the
// chart's run range needs it; readProfile and writeProfile leave it alone.

#include "core/common/IniFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::core {

struct HistoryProfile {
    bool showCandles = true;
    std::string candleWidth = "1";
    std::int64_t whiteColor = 16711680; // blue
    std::int64_t blackColor = 0;        // black
    std::string bgCandleWidth = "2";
    std::int64_t bgWhiteColor = 12639424; // money green
    std::int64_t bgBlackColor = 12639424; // money green
    bool showOrders = true;
    std::string orderWidth = "1";
    std::int64_t exOrderColor = 16711680; // blue
    std::int64_t orderColor = 128;        // maroon
    bool showOrdersSign = false;
    bool showPositions = true;
    std::int64_t profitColor = 32768; // green
    std::string profitWidth = "2";
    std::int64_t lossColor = 128; // maroon
    std::string lossWidth = "2";
    std::int64_t paritetColor = 8388608; // navy
    std::string paritetWidth = "2";
    std::int64_t showPosResult = 1; // 0 off, 1 on, 2 the grey third state ("в $ / пунктах")
    std::string rndVolatile;        // empty: the period's volatility default
    std::string rndGap;             // empty: the period's gap default
    std::string rndShadowDelim = "1.3";
    std::string rndBalWhite = "3";
    std::string rndBalBlack = "2";
    bool loopAfterHistoryGenerated = true;
    bool panelVisible = true;
    bool loopFromFirst = true;
    bool loopAfterHistoryLoaded = true;
    std::string autoUpdateSeconds; // empty: no auto-update
    std::string debugWidth = "1";
    std::string debugScale = "20";
    bool showGistBargains = true;
    bool showGistAccount = true;
    bool showMaxAccountValue = true;
    bool showAccount = true;
    std::int64_t gistBargainsColor = 0;            // black
    std::int64_t maxAccountValueColor = 16711680;  // blue
    std::int64_t accountColor = 32768;             // green
    std::int64_t gistAccountPositiveColor = 32768; // green
    std::int64_t gistAccountNegativeColor = 255;   // red
    std::int64_t showFpType = 0; // 0 "Имена параметров", 1 "Описания параметров"
    std::string showFpCount = "5";
    std::int64_t showFpColor = 16711680; // blue
    std::string minCandle = "1";
    std::string lastCandle = "0"; // "0": no stop before the end

    std::string loadCandles = "0"; // stored with the trading system; "0": all lines

    // What the dialog shows before any profile has been read (differs from the key defaults in
    // ExOrderColor, DebugWidth and DebugScale).
    static HistoryProfile dialogInitial();

    // The run range. MinCandle: not an integer or <= 0 gives 1. LastCandle and LoadCandles: not an
    // integer or negative gives 0.
    std::int64_t minCandleValue() const;
    std::int64_t lastCandleValue() const;
    std::int64_t loadCandlesValue() const;
    // The execution step's test: LastCandle compares greater than "0" as text and its number is num.
    bool stopsAt(std::int64_t num) const;

    // Line widths and the monitor scale: a text that is not a whole number >= 1 gives 1 (the rule
    // of leaving such a field with a text that sorts before "1").
    static std::int64_t widthValue(std::string_view text);
    std::int64_t showFpCountValue() const; // not a number or negative: 0
    // The auto-update period in seconds; none when the text is empty, not a number or not above 0.
    std::optional<std::int64_t> autoUpdatePeriod() const;
};

// WriteProfile: every profile key in table order into section.
void writeProfile(IniFile& ini, std::string_view section, const HistoryProfile& profile);
// ReadProfile: every profile key with its table default (whatever the profile held before).
// LoadCandles keeps the value it had.
void readProfile(const IniFile& ini, std::string_view section, HistoryProfile& profile);

// "Сделать профилем по умолчанию": the chart's profile becomes the default profile (section Config
// of the program INI file), then writeTradingSystemDefaults (may be empty) writes the chart's
// trading-system settings as the defaults (WriteTSSettings without the chart keys, which rewrites
// ForeignParams with its parameters). Works on the file in memory; the caller saves it.
void makeDefaultProfile(IniFile& programIni, const HistoryProfile& profile,
                        const std::function<void(IniFile&)>& writeTradingSystemDefaults);

} // namespace kestrelon::core
