/*
 * Appends dates and times to a caller's string, writing the usual formats digit by digit and
 * leaving every other format to DateTimeFormat.
 */
#include "core/trading/DateText.h"

namespace kestrelon::core {

namespace {

// Collects the digits from the last to the first, then pads and reverses them: 7 with two digits
// gives "07". A longer number is not cut, and a negative one is written as 0.
void appendDigits(std::string& out, int value, int digits)
{
    char buffer[12];
    int length = 0;
    unsigned magnitude = value < 0 ? 0U : static_cast<unsigned>(value);
    do {
        buffer[length++] = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0U && length < 11);
    for (int pad = length; pad < digits; ++pad)
        out += '0';
    while (length > 0)
        out += buffer[--length];
}

} // namespace

void appendDate(std::string& out, double date, const DateTimeFormat& format)
{
    if (format.shortDateFormat() != "dd.MM.yyyy") {
        out += format.formatDate(date);
        return;
    }
    const CivilDate civil = decodeDate(date);
    // appendDigits would turn a negative year into 0000, so years outside four digits take the
    // formatter's path.
    if (civil.year < 0 || civil.year > 9999) {
        out += format.formatDate(date);
        return;
    }
    appendDigits(out, civil.day, 2);
    out += '.';
    appendDigits(out, civil.month, 2);
    out += '.';
    appendDigits(out, civil.year, 4);
}

void appendTime(std::string& out, double time, const DateTimeFormat& format)
{
    if (format.longTimeFormat() != "hh:mm:ss") {
        out += format.formatTime(time);
        return;
    }
    const ClockTime clock = decodeTime(time);
    appendDigits(out, clock.hour, 2);
    out += ':';
    appendDigits(out, clock.minute, 2);
    out += ':';
    appendDigits(out, clock.second, 2);
}

} // namespace kestrelon::core
