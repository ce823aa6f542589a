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
    if (!m_sessions[worker]) {
        auto opened = TradingSystemSession::open(m_options);
        if (!opened)
            return opened.error();
        m_sessions[worker] = std::move(*opened);
    }
    return m_sessions[worker].get();
}

void SessionWorkers::applyRange(TradingSystemSession& session, const std::optional<RunRange>& range)
{
    if (!range)
        return;
    HistoryProfile& profile = session.chart().profile;
    profile.minCandle = range->minCandle;
    profile.lastCandle = range->lastCandle;
}

Result<std::vector<std::optional<JournalRow>>> SessionWorkers::run(const Request& request)
{
    const std::size_t count = request.indices.size();
    std::vector<std::optional<JournalRow>> rows(count);
    std::vector<char> ran(count, 0); // not vector<bool>: workers write neighbouring slots
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::mutex failureMutex;
    std::optional<Error> failure;
    const std::optional<RunRange> range = request.range ? request.range : std::optional<RunRange>(m_openedRange);

    auto stopping = [&] { return stopRequested() || (request.stop != nullptr && request.stop->load()); };
    auto work = [&](std::size_t worker) {
        Result<TradingSystemSession*> opened = session(worker);
        if (!opened) {
            std::lock_guard lock(failureMutex);
            failure = failure.value_or(opened.error());
            failed = true;
            return;
        }
        TradingSystemSession& mine = **opened;
        applyRange(mine, range);
        for (;;) {
            if (failed || stopping())
                return;
            const std::size_t k = next++;
            if (k >= count)
                return;
            const ExternalParameterTable& table = (*request.combinations)[request.indices[k]];
            auto row = mine.runCombination(table, request.profitOnly);
            if (!row && stopping())
                return; // the script was interrupted: a stop, not a failure
            if (!row) {
                std::lock_guard lock(failureMutex);
                failure = failure.value_or(row.error());
                failed = true;
                return;
            }
            rows[k] = std::move(*row);
            ran[k] = 1;
            if (request.done)
                request.done();
        }
    };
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
    // After a stop only the unbroken run of combinations from the first counts.
    std::size_t done = 0;
    while (done < count && ran[done] != 0)
        ++done;
    rows.resize(done);
    return rows;
}

Result<void> SessionWorkers::runOne(const ExternalParameterTable& table, const std::optional<RunRange>& range)
{
    TradingSystemSession& first = main();
    applyRange(first, range ? range : std::optional<RunRange>(m_openedRange));
    return first.runParameters(table);
}

} // namespace kestrelon::core
