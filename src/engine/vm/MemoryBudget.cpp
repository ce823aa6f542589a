/*
 * Covers the end of a budget's life and the error for a full one; whichever of releaseOwner and
 * creditFromElsewhere brings m_shared to zero deletes the object.
 */
#include "engine/vm/MemoryBudget.h"

#include "engine/vm/Value.h"

namespace kestrelon::engine {

MemoryBudget* MemoryBudget::create(std::size_t limit)
{
    return new MemoryBudget(limit);
}

void MemoryBudget::releaseOwner() noexcept
{
    // m_shared becomes the bytes still out: m_local less what came back from elsewhere.
    const std::int64_t change = m_local - kOwnerHold;
    // With m_local at 100 and 30 bytes returned from elsewhere, m_shared goes from kOwnerHold - 30
    // to 70.
    if (m_shared.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        delete this;
}

void MemoryBudget::creditFromElsewhere(std::size_t bytes) noexcept
{
    const auto amount = static_cast<std::int64_t>(bytes);
    // fetch_sub returns the value before the subtraction, so equality means zero was just reached.
    if (m_shared.fetch_sub(amount, std::memory_order_acq_rel) == amount)
        delete this;
}

std::string MemoryBudget::exhaustedMessage() const
{
    constexpr std::size_t kMegabyte = 1024 * 1024;
    const std::string size
        = m_limit % kMegabyte == 0 ? std::to_string(m_limit / kMegabyte) + " MB" : std::to_string(m_limit) + " bytes";
    return "Out of memory: script memory budget of " + size + " exhausted";
}

void MemoryBudget::exhausted() const
{
    throw ScriptError(exhaustedMessage());
}

void MemoryBudget::refuse(std::size_t bytes)
{
    // charge() adds before it checks, so the addition is undone before the throw.
    m_local -= static_cast<std::int64_t>(bytes);
    exhausted();
}

} // namespace kestrelon::engine
