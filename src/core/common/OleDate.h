#pragma once
// Dates and times as OLE-automation reals: whole days since 30 December 1899 plus the time of day
// as a fraction of a day. Weekdays are numbered Sunday = 1 ... Saturday = 7.
//
// DateTimeFormat writes and reads the short date format (default "dd.MM.yyyy") and the long time
// format (default "hh:mm:ss"). Supported pattern letters: d, dd, M, MM, yy, yyyy, h, hh, m/n, mm/nn,
// s, ss, z, zzz; any other character is a literal separator.

#include "engine/stdlib/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::core {

// The calendar is the script engine's (one implementation for scripts and program).
using CivilDate = engine::stdlib::CivilDate;
using ClockTime = engine::stdlib::ClockTime;
using engine::stdlib::daysInMonth;
using engine::stdlib::isLeapYear;
// encodeDate returns std::nullopt for an impossible date (month 13, 30 February ...).
using engine::stdlib::encodeDate;
using engine::stdlib::encodeTime;
// The time part of a moment, rounded to the nearest millisecond (23:59:59.9996 stays 23:59:59.999).
using engine::stdlib::decodeTime;

bool isValidDate(int year, int month, int day);
// The date of a moment; a moment within 1e-9 day before midnight counts as the next day, so a
// rounding error in a sum of date and time does not move it back a day.
CivilDate decodeDate(double oleDate);

int dayOfWeek(double oleDate);  // Sunday = 1 ... Saturday = 7
int dayOfMonth(double oleDate); // 1 ... 31
int daysInMonthOf(double oleDate);

class DateTimeFormat {
public:
    DateTimeFormat() = default;
    DateTimeFormat(std::string shortDate, std::string longTime);

    const std::string& shortDateFormat() const { return m_shortDate; }
    const std::string& longTimeFormat() const { return m_longTime; }
    void setShortDateFormat(std::string format) { m_shortDate = std::move(format); }
    void setLongTimeFormat(std::string format) { m_longTime = std::move(format); }

    std::string formatDate(double oleDate) const;
    std::string formatTime(double oleDateTime) const;
    std::optional<double> parseDate(std::string_view text) const;
    std::optional<double> parseTime(std::string_view text) const;

    // Any pattern with the letters above, e.g. "dd.MM.yyyy hh:mm".
    static std::string format(std::string_view pattern, double oleDateTime);

private:
    std::string m_shortDate = "dd.MM.yyyy";
    std::string m_longTime = "hh:mm:ss";
};

} // namespace kestrelon::core
