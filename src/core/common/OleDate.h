#pragma once
// Dates and times as OLE-automation reals: whole days since 30 December 1899 plus the time of day
// as a fraction of a day. Weekdays are numbered Sunday = 1 ... Saturday = 7.
//
// DateTimeFormat writes and reads the short date format (default "dd.MM.yyyy") and the long time
// format (default "hh:mm:ss"). Supported pattern letters: d, dd, M, MM, yy, yyyy, h, hh, m/n, mm/nn,
// s, ss, z, zzz; any other character is a literal separator.

#include <optional>
#include <string>
#include <string_view>

namespace kestrelon::core {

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
bool isValidDate(int year, int month, int day);

// encodeDate returns std::nullopt for an impossible date (month 13, 30 February ...).
std::optional<double> encodeDate(int year, int month, int day);
std::optional<double> encodeTime(int hour, int minute, int second, int millisecond = 0);
CivilDate decodeDate(double oleDate);
// The time part of a moment, rounded to the nearest millisecond (23:59:59.9996 stays 23:59:59.999).
ClockTime decodeTime(double oleDateTime);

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
