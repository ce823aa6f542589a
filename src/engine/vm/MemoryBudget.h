#pragma once
// MemoryBudget: the bytes of strings and arrays live in one script instance, and the most they may
// take. A string or array payload is charged when it is made (and again when it grows) to the
// budget of the run in progress on the thread (MemoryBudget::Scope, set for every run and
// evaluation); it gives its bytes back to that same budget when it is freed, wherever and whenever
// that happens. A payload shared by several values is one payload and is charged once. Payloads
// made outside a run (the compiler's constants, values the host writes) are charged to no budget.
//
// A charge that would take the total past the limit throws ScriptError ("Out of memory: ...") and
// charges nothing, so a runaway script ends with a run-time error instead of growing. Library
// functions that build a long text before it becomes a value ask requireRoom() first, so the
// text is refused before it is allocated.
//
// Speed: a string made and freed inside a run costs two plain additions. The bytes the running
// thread charges and gives back are kept in a plain count (an instance runs on one thread at a
// time); only bytes given back from elsewhere (a value freed by the host or on another thread) go
// through an atomic count.
//
// Lifetime: the owner (the script instance) holds the budget; charged bytes not yet given back
// keep it alive too, so a value that outlives its instance still gives its bytes back safely.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrelon::engine {

// The default budget of a script instance: strings and arrays together.
inline constexpr std::size_t kDefaultMemoryBudget = std::size_t { 256 } * 1024 * 1024;

class MemoryBudget {
public:
    // A budget held by its owner; limit 0 means no limit.
    static MemoryBudget* create(std::size_t limit);
    // Gives up the owner's hold (on the owner's thread, outside its runs): the budget ends once
    // every charged byte is back.
    void releaseOwner() noexcept;

    void setLimit(std::size_t limit) noexcept { m_limit = limit; }
    std::size_t limit() const noexcept { return m_limit; }
    // Bytes charged and not yet given back (for the owner, outside runs or in its own run).
    std::size_t used() const noexcept
    {
        return static_cast<std::size_t>(m_local + (m_shared.load(std::memory_order_relaxed) - kOwnerHold));
    }

    // Adds bytes, in a run of this budget on this thread; past the limit throws ScriptError and
    // charges nothing.
    void charge(std::size_t bytes)
    {
        m_local += static_cast<std::int64_t>(bytes);
        if (m_limit != 0 && used() > m_limit) [[unlikely]]
            refuse(bytes);
    }
    // Gives bytes back, from any thread (may end the budget when its owner has let go).
    void credit(std::size_t bytes) noexcept
    {
        if (t_current == this)
            m_local -= static_cast<std::int64_t>(bytes);
        else
            creditFromElsewhere(bytes);
    }
    // Throws the error of charge() when `bytes` more would not fit; charges nothing.
    void requireRoom(std::size_t bytes) const
    {
        if (m_limit != 0 && used() + bytes > m_limit)
            exhausted();
    }
    // The same check against the budget of the run in progress on this thread (none: no check).
    static void requireRoomInRun(std::size_t bytes)
    {
        if (const MemoryBudget* budget = current())
            budget->requireRoom(bytes);
    }
    // The message of an exhausted budget.
    std::string exhaustedMessage() const;

    // The budget charged on this thread, or null outside a run.
    static MemoryBudget* current() noexcept { return t_current; }

    // Makes a budget the current one for its lifetime (runs nest: the previous one comes back).
    class Scope {
    public:
        explicit Scope(MemoryBudget* budget) noexcept : m_previous(t_current) { t_current = budget; }
        ~Scope() { t_current = m_previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MemoryBudget* m_previous;
    };

private:
    // While the owner holds the budget, m_shared is this hold less the bytes given back from
    // elsewhere; when the owner lets go it becomes the bytes still out, and the credit that takes
    // it to zero ends the budget.
    static constexpr std::int64_t kOwnerHold = std::int64_t { 1 } << 62;

    explicit MemoryBudget(std::size_t limit) : m_limit(limit) { }
    [[noreturn]] void exhausted() const;
    [[noreturn]] void refuse(std::size_t bytes);
    void creditFromElsewhere(std::size_t bytes) noexcept;

    std::int64_t m_local = 0; // charged less given back by the running thread
    std::atomic<std::int64_t> m_shared { kOwnerHold };
    std::size_t m_limit;
    static inline thread_local MemoryBudget* t_current = nullptr;
};

struct MemoryBudgetRelease {
    void operator()(MemoryBudget* budget) const noexcept { budget->releaseOwner(); }
};
// The owner's hold on a budget.
using MemoryBudgetOwner = std::unique_ptr<MemoryBudget, MemoryBudgetRelease>;

} // namespace kestrelon::engine
