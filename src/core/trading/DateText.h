#pragma once
// Dates and times of order lines and log lines, written into a string without a temporary. The
// program's usual formats ("dd.MM.yyyy" and "hh:mm:ss") are written directly; any other format
// goes through DateTimeFormat, so the text is always what DateTimeFormat writes.

#include "core/common/OleDate.h"

#include <string>

namespace kestrelon::core {

void appendDate(std::string& out, double date, const DateTimeFormat& format);
void appendTime(std::string& out, double time, const DateTimeFormat& format);

} // namespace kestrelon::core
