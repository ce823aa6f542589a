#pragma once
// The names users see in the program INI file: every key of the program settings and of the
// history profile, in the order in which they are read and written, with its default. This is the
// one place where these names are spelled; the settings objects are read and written through the
// field tables below, so a key cannot be misspelt in one direction only.
//
// A field is one of three kinds, as it is stored:
//   Bool    - "1" / "0"; unreadable text gives the default;
//   Integer - a whole number (colours as the platform colour value 0x00BBGGRR, list indexes,
//             three-state boxes); unreadable text gives the default;
//   Text    - kept exactly as typed, including texts that are not numbers; the typed accessors of
//             the settings objects convert them with the program's rule for that field.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kestrelon::core {

struct ProgramSettings;
struct HistoryProfile;

// Sections of the program INI file (named apart from the trading-system file's constants of the same
// text in TradingSystemFile.h, so both headers can be included together).
inline constexpr std::string_view kProgramConfigSection = "Config";
inline constexpr std::string_view kProgramForeignParamsSection = "ForeignParams";

// The trading-system setting "Загружать не более:" lives on the profile's first page but is
// stored with the trading system (its [Config] section), not among the profile keys.
inline constexpr std::string_view kLoadCandlesKey = "LoadCandles";

// A field reaches its value in the owner through a plain accessor function (the swap table's
// cells live in an array, so member pointers alone would not do).
template <typename Owner>
struct SettingField {
    using BoolRef = bool& (*)(Owner&);
    using IntegerRef = std::int64_t& (*)(Owner&);
    using TextRef = std::string& (*)(Owner&);

    std::string_view key;
    std::variant<BoolRef, IntegerRef, TextRef> access;
};

// Section Config, in the order of reading and writing: page "Общие", page "Условия торговли",
// then the swap and spread table (seven "Long" keys, seven "Short" keys, seven spread keys).
std::span<const SettingField<ProgramSettings>> programSettingFields();

// The history profile keys in table order (WriteProfile writes them in this order).
std::span<const SettingField<HistoryProfile>> historyProfileFields();

} // namespace kestrelon::core
