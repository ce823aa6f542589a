#pragma once
// The debug monitor's texts: the position group (PosInfo, "Прибыль", "Общая"), the order list copy,
// the deposit group ("Итоговый депозит", "Снято", "Внесено"), the deal counts on the left and the
// statistics table with its columns "пункты", "$" and "%". Integers are written in decimal, reals
// with "0.##"; a cell the table leaves empty stays empty.
//
// monitorTexts reads one chart (its position, order list, account and statistics); without a
// current chart the monitor shows startDepositTexts: the start deposit text in "Итоговый депозит"
// and "Внесено", "0" in every other number.

#include "core/common/OleDate.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelon::core {

class Chart;

struct MonitorCount {
    std::string_view caption;
    std::string value;
};

struct MonitorStatisticsRow {
    std::string_view caption;
    std::string pips;
    std::string dollars;
    std::string percent;
};

inline constexpr int kMonitorCountRows = 6;
inline constexpr int kMonitorStatisticsRows = 12;
inline constexpr std::array<std::string_view, 3> kMonitorStatisticsColumns { "пункты", "$", "%" };

struct MonitorTexts {
    std::string posInfo;
    std::string todayProfit = "0";
    std::string posProfit = "0";
    std::vector<std::string> orders;
    std::string account = "0";
    std::string removal = "0";
    std::string payment = "0";
    std::array<MonitorCount, kMonitorCountRows> counts;
    std::array<MonitorStatisticsRow, kMonitorStatisticsRows> statistics;
};

// The position line of an open position: carry date and time, lot, pair, carry rate; empty when flat.
std::string positionInfo(const Chart& chart, const DateTimeFormat& dates);
// "Прибыль" and "Общая": the open position's result from the carry rate and from the open rate at
// the close of the current candle, "0.##"; "0" when flat.
std::string todayProfitText(const Chart& chart);
std::string positionProfitText(const Chart& chart);

MonitorTexts monitorTexts(const Chart& chart, const DateTimeFormat& dates);
MonitorTexts startDepositTexts(std::string_view startAccount);

} // namespace kestrelon::core
