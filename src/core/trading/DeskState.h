#pragma once
// The trading values the workbench holds for all charts: start deposit and lot texts, the lot set
// by the script, the single-course flag, the minimum deposit, the record of the last position
// change and the program's layers array. (Filled in by the trading simulator.)

namespace kestrelon::core {

struct DeskState { };

} // namespace kestrelon::core
