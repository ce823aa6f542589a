#pragma once
// The fixed table of the 22 periods a history can have, and the currency names.
//
// Each period has a code (the PER field of a history file: "1" ... "720", "D", "W", "M", "Y") and a
// name shown to the user, stored in INI files and compared by scripts ("1 мин" ... "год"). Every
// lookup accepts either; an unknown period gives an empty result (empty text, no list entries,
// false, 0). The table is constant and in ascending order.

#include "core/history/Candle.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

// When the chart draws a separator before candle X (it also does at MinCandle).
enum class SeparatorRule {
    HourChanged,      // the hour of X's time differs from X-1's
    DayChanged,       // the day of month of X differs from X-1's
    Monday,           // X's date is a Monday
    FirstWeekOfMonth, // X's date lies in week 1 of its month (ISO 8601 week-of-month rule)
    January,          // X's date is in January
    Always,
};

struct PeriodInfo {
    std::string_view code;
    std::string_view name;
    int step;      // default price-step position, pairs other than USD/JPY
    int stepYen;   // the same for USD/JPY
    bool intraday; // candles carry a time of day
    std::string_view volatilityDefault;
    std::string_view gapDefault;
    SeparatorRule separator;
    int minutes; // bucket length of an intraday period, 0 otherwise
};

inline constexpr int kPeriodCount = 22;

const std::array<PeriodInfo, kPeriodCount>& periodTable();

// Row index 0..21 of a code or a name, -1 when unknown.
int periodIndex(std::string_view codeOrName);
const PeriodInfo* findPeriod(std::string_view codeOrName);

std::string periodName(std::string_view codeOrName);
std::string periodCode(std::string_view codeOrName);
int periodStep(std::string_view codeOrName, std::string_view currency); // 0 when unknown
bool periodIntraday(std::string_view codeOrName);
std::string periodVolatilityDefault(std::string_view codeOrName);
std::string periodGapDefault(std::string_view codeOrName);

// The periods into which a history of this period can be shown: the period itself and every later
// row, ending at "месяц" for "1 мин" ... "20 мин" and at "год" otherwise. Empty when unknown.
std::vector<std::string> convertiblePeriods(std::string_view codeOrName);
bool canConvert(std::string_view fromPeriod, std::string_view toPeriod);

// Whether candle x (1-based; candles[0] is the zero entry) starts a larger unit for the chart's
// separators. Also true when x equals minCandle; false for an unknown period or x out of range.
bool isSeparator(std::string_view codeOrName, const std::vector<TCandleRec>& candles, int minCandle, int x);

// The seven pairs the loader recognises and the short form of a pair: the code that is not "USD"
// ("GBP/USD" -> "GBP", "USD/JPY" -> "JPY"); a pair without "USD" is returned unchanged.
std::string shortCurrency(std::string_view pair);
// Recognition from a ticker (upper-cased by the caller); later matches overwrite earlier ones, so
// "EURJPY" gives "USD/JPY". Empty when no code is found.
std::string currencyFromTicker(std::string_view upperTicker);
bool isYenPair(std::string_view currency); // "USD/JPY"

} // namespace kestrelon::core
