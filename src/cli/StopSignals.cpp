/*
 * Both ways of stopping end in core::requestStop(): a signal handler, and a watchdog thread that
 * TimeLimit starts on construction and joins on destruction.
 */
#include "cli/StopSignals.h"

#include "core/common/StopRequest.h"

#include <csignal>
#include <unistd.h>

namespace kestrelon::cli {

namespace {

extern "C" void onStopSignal(int)
{
    // The stop flag is tested, not a count of signals, so after a time limit has run out even the
    // first signal exits here. _exit may be called in a handler; exit may not.
    if (core::stopRequested())
        _exit(kStoppedStatus);
    core::requestStop();
}

} // namespace

void installStopSignals()
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted reads and writes resume where they would otherwise fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

TimeLimit::TimeLimit(std::chrono::duration<double> limit)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    m_watchdog = std::thread([this, deadline] {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups and a destructor that finishes before this wait
        // begins; false means the deadline passed with m_finished unset.
        if (!m_done.wait_until(lock, deadline, [this] { return m_finished; }))
            core::requestStop();
    });
}

TimeLimit::~TimeLimit()
{
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // watchdog's test and its sleep.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_watchdog.join();
}

} // namespace kestrelon::cli
