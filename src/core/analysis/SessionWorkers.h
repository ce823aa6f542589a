#pragma once
// Several sessions of one history and trading system that run parameter combinations side by
// side: the search of the walk-forward analysis and a shard of a distributed optimisation.
//
// The first session is opened by open() on the calling thread (that completes the shared script
// scope); each further one is opened by its worker thread when it runs its first combination and
// is kept for later calls. Every combination starts from the state right after compilation, so
// the rows do not depend on which worker ran them nor on what it ran before: the results come
// back in the order of the combinations asked for, identical for any number of workers.
//
// A failing open or script run ends the call with that message; the rows of combinations that
// were not run (after a stop or a failure) are missing from the result.

#include "core/common/Result.h"
#include "core/script/TradingSystemSession.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelon::core {

// The candles a run covers: the profile's MinCandle and LastCandle as texts.
struct RunRange {
    std::string minCandle;
    std::string lastCandle;
};

class SessionWorkers {
public:
    SessionWorkers(SessionOptions options, int jobs);
    ~SessionWorkers();

    // Opens the first session (without its loop).
    Result<void> open();
    int jobs() const { return m_jobs; }
    // The first session: the trading system's document, settings and chart as loaded.
    TradingSystemSession& main() { return *m_sessions.front(); }

    struct Request {
        const std::vector<ExternalParameterTable>* combinations = nullptr;
        std::vector<std::size_t> indices;  // which combinations, in this order
        std::optional<RunRange> range;     // none: the range the sessions were opened with
        bool profitOnly = true;            // the journal's ProfitOnly
        // Called from the worker threads (so it must be thread-safe) after each combination.
        std::function<void()> done;
        // Set from outside: no further combination starts. The process-wide stop
        // (core/common/StopRequest.h) does the same and also ends the runs in progress.
        const std::atomic<bool>* stop = nullptr;
    };
    // The row each combination drops (none when it drops nothing), in the order of indices;
    // shorter than indices only after a stop.
    Result<std::vector<std::optional<JournalRow>>> run(const Request& request);

    // One run on the first session with the range, without a drop: the chart keeps its statistics
    // and deal list for the caller to read.
    Result<void> runOne(const ExternalParameterTable& table, const std::optional<RunRange>& range);

private:
    Result<TradingSystemSession*> session(std::size_t worker);
    static void applyRange(TradingSystemSession& session, const std::optional<RunRange>& range);

    SessionOptions m_options;
    int m_jobs;
    std::vector<std::unique_ptr<TradingSystemSession>> m_sessions; // one slot per worker
    RunRange m_openedRange;
};

} // namespace kestrelon::core
