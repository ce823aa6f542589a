#pragma once
// Several sessions of one history and trading system that run parameter combinations side by
// side: the searches of the walk-forward analysis and a shard of a distributed optimisation.
//
// The first session is opened by open() on the calling thread (that completes the shared script
// scope); each further one is opened by its worker thread when it gets its first task and is kept
// for later calls. Every run starts from the state right after compilation, so what a task gives
// does not depend on which worker ran it nor on what ran before: the results come back in the
// order of the tasks, identical for any number of workers.
//
// A failing open or script run ends the call with that message. A stop (the flag given, or the
// process-wide stop of core/common/StopRequest.h) starts no further task; the results then hold
// the unbroken run of tasks from the first.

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

struct WorkerControl {
    // Called from the worker threads (so it must be thread-safe) after each task.
    std::function<void()> done;
    const std::atomic<bool>* stop = nullptr; // set from outside: no further task starts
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
    // MinCandle and LastCandle as the sessions were opened (runs set their own range on the
    // session they use).
    const RunRange& openedRange() const { return m_openedRange; }

    using Control = WorkerControl;

    // Runs task(session, k) for k = 0 .. count - 1 on the workers; returns how many tasks from the
    // first ran without a gap (count unless stopped). A task's failure ends the call with it.
    Result<std::size_t> forEach(std::size_t count,
                                const std::function<Result<void>(TradingSystemSession&, std::size_t)>& task,
                                const Control& control = {});

    // The row each listed combination drops over its range (none when it drops nothing), in
    // the order of indices; ranges empty: the range the sessions were opened with, else one range
    // per index.
    struct Request {
        const std::vector<ExternalParameterTable>* combinations = nullptr;
        std::vector<std::size_t> indices;
        std::vector<RunRange> ranges;
        bool profitOnly = true; // the journal's ProfitOnly
        Control control;
    };
    Result<std::vector<std::optional<JournalRow>>> run(const Request& request);

    // Sets range (none: the opened range) as the session's MinCandle and LastCandle.
    void applyRange(TradingSystemSession& session, const std::optional<RunRange>& range) const;

private:
    Result<TradingSystemSession*> session(std::size_t worker);

    SessionOptions m_options;
    int m_jobs;
    std::vector<std::unique_ptr<TradingSystemSession>> m_sessions; // one slot per worker
    RunRange m_openedRange;
};

} // namespace kestrelon::core
