/*
 * Holds the fixed table of chart periods and answers questions about it by code or by name, with a
 * few currency helpers beside it. Lookups go through periodIndex, and an unknown period comes back
 * as -1, null, 0, false or an empty result rather than as an error. Row order stands for period
 * size, so the conversion rules simply compare row numbers. Nothing here changes shared state.
 */
#include "core/history/Periods.h"

#include "core/common/OleDate.h"

namespace kestrelon::core {

namespace {

using S = SeparatorRule;

// Rows run from the smallest period to the largest and must stay so. Adding one before "месяц"
// shifts the row constants below, and the calendar names are also compared literally when bucket
// bounds are computed. Calendar rows have 0 minutes because their bounds come from the calendar.
constexpr std::array<PeriodInfo, kPeriodCount> kPeriods { {
    { "1", "1 мин", 1, 1, true, "5", "1", S::HourChanged, 1 },
    { "2", "2 мин", 1, 1, true, "7", "1", S::HourChanged, 2 },
    { "3", "3 мин", 1, 1, true, "8", "2", S::HourChanged, 3 },
    { "4", "4 мин", 1, 1, true, "9", "2", S::HourChanged, 4 },
    { "5", "5 мин", 1, 1, true, "10", "3", S::HourChanged, 5 },
    { "6", "6 мин", 1, 1, true, "11", "3", S::HourChanged, 6 },
    { "10", "10 мин", 1, 5, true, "15", "3", S::HourChanged, 10 },
    { "12", "12 мин", 1, 5, true, "16", "3", S::HourChanged, 12 },
    { "15", "15 мин", 1, 5, true, "18", "4", S::HourChanged, 15 },
    { "20", "20 мин", 1, 5, true, "20", "4", S::HourChanged, 20 },
    { "30", "30 мин", 1, 10, true, "25", "4", S::HourChanged, 30 },
    { "60", "1 час", 1, 10, true, "30", "5", S::DayChanged, 60 },
    { "120", "2 часа", 1, 10, true, "40", "7", S::DayChanged, 120 },
    { "180", "3 часа", 1, 10, true, "50", "10", S::DayChanged, 180 },
    { "240", "4 часа", 1, 10, true, "60", "12", S::DayChanged, 240 },
    { "360", "6 часов", 5, 50, true, "70", "14", S::DayChanged, 360 },
    { "480", "8 часов", 5, 50, true, "80", "16", S::DayChanged, 480 },
    { "720", "12 часов", 10, 100, true, "100", "18", S::DayChanged, 720 },
    { "D", "день", 10, 100, false, "150", "20", S::Monday, 0 },
    { "W", "неделя", 10, 100, false, "300", "50", S::FirstWeekOfMonth, 0 },
    { "M", "месяц", 50, 200, false, "500", "70", S::January, 0 },
    { "Y", "год", 100, 500, false, "1000", "100", S::Always, 0 },
} };

constexpr int kLastShortPeriodRow = 9; // "20 мин": its list ends with "месяц"
constexpr int kMonthRow = 20;

int hourOf(double time)
{
    return decodeTime(time).hour;
}

// ISO 8601 week of the month: a week belongs to the month of its Thursday, so a date is in week 1
// when the Thursday of its Monday-based week falls on day 1..7.
bool inFirstWeekOfMonth(double date)
{
    // Turns Sunday = 1 into 7 and Monday = 2 into 1. For a Wednesday the 1st the Thursday is the
    // 2nd, so the week counts; for a Friday the 1st it is the last day of the month before, so it
    // does not.
    const int isoWeekday = (dayOfWeek(date) + 5) % 7 + 1; // Monday = 1 ... Sunday = 7
    const double thursday = date - (isoWeekday - 1) + 3;
    return dayOfMonth(thursday) <= 7;
}

} // namespace

const std::array<PeriodInfo, kPeriodCount>& periodTable()
{
    return kPeriods;
}

int periodIndex(std::string_view codeOrName)
{
    if (codeOrName.empty())
        return -1;
    for (int i = 0; i < kPeriodCount; ++i) {
        if (kPeriods[static_cast<std::size_t>(i)].code == codeOrName
            || kPeriods[static_cast<std::size_t>(i)].name == codeOrName)
            return i;
    }
    return -1;
}

const PeriodInfo* findPeriod(std::string_view codeOrName)
{
    const int index = periodIndex(codeOrName);
    return index < 0 ? nullptr : &kPeriods[static_cast<std::size_t>(index)];
}

std::string periodName(std::string_view codeOrName)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    return period ? std::string(period->name) : std::string();
}

std::string periodCode(std::string_view codeOrName)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    return period ? std::string(period->code) : std::string();
}

int periodStep(std::string_view codeOrName, std::string_view currency)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    if (!period)
        return 0;
    return isYenPair(currency) ? period->stepYen : period->step;
}

// An unknown period also gives false, so it cannot be told from a calendar period here.
bool periodIntraday(std::string_view codeOrName)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    return period && period->intraday;
}

std::string periodVolatilityDefault(std::string_view codeOrName)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    return period ? std::string(period->volatilityDefault) : std::string();
}

std::string periodGapDefault(std::string_view codeOrName)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    return period ? std::string(period->gapDefault) : std::string();
}

// The list begins with the period itself. "20 мин" is row 9 and ends at "месяц", while "30 мин" is
// row 10 and reaches "год"; an unknown period gives an empty list.
std::vector<std::string> convertiblePeriods(std::string_view codeOrName)
{
    std::vector<std::string> list;
    const int first = periodIndex(codeOrName);
    if (first < 0)
        return list;
    const int last = first <= kLastShortPeriodRow ? kMonthRow : kPeriodCount - 1;
    for (int i = first; i <= last; ++i)
        list.emplace_back(kPeriods[static_cast<std::size_t>(i)].name);
    return list;
}

// Must agree with the list from convertiblePeriods. An unknown target has index -1 and fails the
// order test, "5 мин" to "год" fails the month limit, and a known period converts to itself.
bool canConvert(std::string_view fromPeriod, std::string_view toPeriod)
{
    const int from = periodIndex(fromPeriod);
    const int to = periodIndex(toPeriod);
    if (from < 0 || to < from)
        return false;
    return from > kLastShortPeriodRow || to <= kMonthRow;
}

bool isSeparator(std::string_view codeOrName, const std::vector<TCandleRec>& candles, int minCandle, int x)
{
    const PeriodInfo* period = findPeriod(codeOrName);
    // Candle numbers start at 1, so x - 1 is at least 0 and the previous candle can be read below
    // without a further check.
    if (!period || x < 1 || static_cast<std::size_t>(x) >= candles.size())
        return false;
    if (x == minCandle)
        return true;
    const TCandleRec& candle = candles[static_cast<std::size_t>(x)];
    const TCandleRec& previous = candles[static_cast<std::size_t>(x - 1)];
    switch (period->separator) {
    case SeparatorRule::HourChanged: return hourOf(candle.time) != hourOf(previous.time);
    case SeparatorRule::DayChanged: return dayOfMonth(candle.date) != dayOfMonth(previous.date);
    case SeparatorRule::Monday: return dayOfWeek(candle.date) == 2;
    case SeparatorRule::FirstWeekOfMonth: return inFirstWeekOfMonth(candle.date);
    case SeparatorRule::January: return decodeDate(candle.date).month == 1;
    case SeparatorRule::Always: return true;
    }
    return false;
}

// Gives the side of a dollar pair that is not USD: "GBP/USD" becomes "GBP" and "USD/JPY" becomes
// "JPY". A pair without USD, or one starting with USD but lacking a slash, is returned whole.
std::string shortCurrency(std::string_view pair)
{
    if (pair.find("USD") == std::string_view::npos)
        return std::string(pair);
    const std::string_view before = pair.substr(0, 3);
    if (before != "USD")
        return std::string(before);
    const std::size_t slash = pair.find('/');
    if (slash == std::string_view::npos)
        return std::string(pair);
    return std::string(pair.substr(slash + 1, 3));
}

std::string currencyFromTicker(std::string_view upperTicker)
{
    struct Rule {
        std::string_view code;
        std::string_view pair;
    };
    static constexpr Rule kRules[] = {
        { "CHF", "USD/CHF" }, { "EUR", "EUR/USD" }, { "GBP", "GBP/USD" }, { "JPY", "USD/JPY" },
        { "CAD", "USD/CAD" }, { "NZD", "NZD/USD" }, { "AUD", "AUD/USD" },
    };
    std::string_view found;
    // The search is case-sensitive and does not stop at a match, so with several codes in a ticker
    // the rule listed last decides. No match leaves an empty string, on which loadHistory keeps
    // the chart's currency.
    for (const Rule& rule : kRules) {
        if (upperTicker.find(rule.code) != std::string_view::npos)
            found = rule.pair;
    }
    return std::string(found);
}

// Matches only the exact form that currencyFromTicker returns; "USDJPY" does not count.
bool isYenPair(std::string_view currency)
{
    return currency == "USD/JPY";
}

} // namespace kestrelon::core
