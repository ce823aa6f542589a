/*
 * Runs numbered tasks over a pool of sessions, one slot per worker, and keeps those sessions for
 * later calls. open() has to come first: it fills slot 0 and records the range that applyRange()
 * falls back to. forEach() lets the workers draw task numbers from one shared counter and then
 * counts the finished ones; run() is a forEach() whose tasks set a range, run a combination and
 * store its row under the task's number.
 */
#include "core/analysis/SessionWorkers.h"

#include "core/common/StopRequest.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace kestrelon::core {

SessionWorkers::SessionWorkers(SessionOptions options, int jobs)
    : m_options(std::move(options)), m_jobs(std::max(jobs, 1))
{
    m_options.runAfterLoad = false;
    m_sessions.resize(static_cast<std::size_t>(m_jobs));
}

SessionWorkers::~SessionWorkers() = default;

Result<void> SessionWorkers::open()
{
    auto opened = TradingSystemSession::open(m_options);
    if (!opened)
        return opened.error();
    m_sessions.front() = std::move(*opened);
    const HistoryProfile& profile = m_sessions.front()->chart().profile;
    m_openedRange = RunRange { profile.minCandle, profile.lastCandle };
    return {};
}

Result<TradingSystemSession*> SessionWorkers::session(std::size_t worker)
{
    // No lock is needed: a worker passes its own number, so it touches a slot no other thread
    // uses, and the vector keeps its size after the constructor.
    if (!m_sessions[worker]) {
        auto opened = TradingSystemSession::open(m_options);
        if (!opened)
            return opened.error();
        m_sessions[worker] = std::move(*opened);
    }
    return m_sessions[worker].get();
}

void SessionWorkers::applyRange(TradingSystemSession& session, const std::optional<RunRange>& range) const
{
    // A session keeps the range of its previous run, so a task without a range of its own must put
    // the opened one back.
    const RunRange& chosen = range ? *range : m_openedRange;
    HistoryProfile& profile = session.chart().profile;
    profile.minCandle = chosen.minCandle;
    profile.lastCandle = chosen.lastCandle;
}

Result<std::size_t> SessionWorkers::forEach(std::size_t count,
                                            const std::function<Result<void>(TradingSystemSession&, std::size_t)>& task,
                                            const Control& control)
{
    std::vector<char> ran(count, 0); // not vector<bool>: workers write neighbouring slots
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::mutex failureMutex;
    std::optional<Error> failure;
    auto stopping = [&] { return stopRequested() || (control.stop != nullptr && control.stop->load()); };
    auto fail = [&](const Error& error) {
        std::lock_guard lock(failureMutex);
        if (!failure)
            failure = error;
        failed = true;
    };
    auto work = [&](std::size_t worker) {
        Result<TradingSystemSession*> opened = session(worker);
        if (!opened) {
            fail(opened.error());
            return;
        }
        for (;;) {
            // Checked before a number is drawn, so a drawn task is always started.
            if (failed || stopping())
                return;
            const std::size_t k = next++;
            if (k >= count)
                return;
            if (Result<void> done = task(**opened, k); !done) {
                if (!stopping()) // an interrupted script run is a stop, not a failure
                    fail(done.error());
                return;
            }
            ran[k] = 1;
            if (control.done)
                control.done();
        }
    };
    // Three tasks on eight jobs start three workers; no tasks still give one, which works on the
    // calling thread and finds nothing to draw.
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(m_jobs), std::max<std::size_t>(count, 1));
    if (workers <= 1) {
        work(0);
    } else {
        std::vector<std::thread> threads;
        for (std::size_t worker = 0; worker < workers; ++worker)
            threads.emplace_back(work, worker);
        for (std::thread& thread : threads)
            thread.join();
    }
    if (failure)
        return *failure;
    std::size_t done = 0;
    // With ran = 1, 1, 0, 1 this gives 2: task 3 finished, but behind a gap, so it is not counted.
    while (done < count && ran[done] != 0)
        ++done;
    return done;
}

Result<std::vector<std::optional<JournalRow>>> SessionWorkers::run(const Request& request)
{
    std::vector<std::optional<JournalRow>> rows(request.indices.size());
    auto done = forEach(
        request.indices.size(),
        [&](TradingSystemSession& session, std::size_t k) -> Result<void> {
            applyRange(session, request.ranges.empty() ? std::nullopt : std::optional<RunRange>(request.ranges[k]));
            auto row = session.runCombination((*request.combinations)[request.indices[k]], request.profitOnly);
            if (!row)
                return row.error();
            rows[k] = std::move(*row);
            return {};
        },
        request.control);
    if (!done)
        return done.error();
    // Rows finished behind a gap are cut off here; an empty row that remains belongs to a run that
    // dropped nothing.
    rows.resize(*done);
    return rows;
}

} // namespace kestrelon::core
