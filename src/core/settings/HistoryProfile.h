#pragma once
// A chart's history profile: its display and run preferences. (Filled in by the settings code.)

namespace kestrelon::core {

struct HistoryProfile { };

} // namespace kestrelon::core
