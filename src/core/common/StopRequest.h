#pragma once
// The process-wide stop: a request that every trading-system script, loop and optimisation of this
// process ends as soon as it notices, set by a SIGINT/SIGTERM handler or a time-limit watchdog.
//
//   requestStop();            // async-signal-safe (one lock-free atomic store), any thread
//   if (stopRequested()) ...  // any thread
//
// The request is sticky: a script run that starts after it ends at once with the run-time error
// "Выполнение скрипта прервано", as does a run in progress at its next check (about every 20 ms of
// script time, see ScriptTradingSystem); the optimiser starts no further combination. It stays set
// until clearStopRequest() (tests, or a host that starts afresh).
//
// To stop one chart's script only (the workbench's "Стоп"), use TradingSystem::interrupt() through
// RunDriver::stop(); see ScriptHost.h.

namespace kestrelon::core {

void requestStop() noexcept;
bool stopRequested() noexcept;
void clearStopRequest() noexcept;

} // namespace kestrelon::core
