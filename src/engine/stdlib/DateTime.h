#pragma once
// OLE dates (days since 1899-12-30 plus the time as a fraction of a day) for the scripts' date
// routines, and the date/time texts in the system's short formats (dd.MM.yyyy, hh:mm:ss).
// The calendar arithmetic here is the program's only one: core/common/OleDate.h builds on it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::engine::stdlib {

struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
std::optional<double> encodeDate(int year, int month, int day);
std::optional<double> encodeTime(int hour, int minute, int second, int millisecond = 0);
CivilDate civilDateOfDay(std::int64_t oleDay); // the date of a whole OLE day number (0 = 30.12.1899)
CivilDate decodeDate(double date);
ClockTime decodeTime(double date);
int dayOfWeek(double date); // 1 = Sunday ... 7 = Saturday

std::string dateToText(double date);     // dd.MM.yyyy
std::string timeToText(double date);     // hh:mm:ss
std::string dateTimeToText(double date); // date, and " " + time unless midnight
std::optional<double> parseDate(std::u32string_view text);
std::optional<double> parseTime(std::u32string_view text);
std::optional<double> parseDateTime(std::u32string_view text);

std::string formatDateTime(std::u32string_view pattern, double date);

} // namespace kestrelon::engine::stdlib
