#pragma once
// Stopping a command from outside.
//
// installStopSignals(): Ctrl+C (SIGINT) and SIGTERM ask the process-wide stop
// (core/common/StopRequest.h): the running script ends with "Выполнение скрипта прервано", the
// command prints what it has (run: the log and statistics so far; optimize: every completed
// combination) and exits with status 130. A second signal ends the process at once (status 130).
//
// TimeLimit: --time-limit SECONDS asks the same stop once the time is up, for batch use.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrelon::cli {

inline constexpr int kStoppedStatus = 130; // 128 + SIGINT, as a shell reports a Ctrl+C

void installStopSignals();

class TimeLimit {
public:
    explicit TimeLimit(std::chrono::duration<double> limit);
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog;
};

} // namespace kestrelon::cli
