#pragma once
// In-place writes of scalar values for the VM's fast paths (no temporary Value, no refcount
// traffic when the target already holds a scalar).

#include "engine/vm/Value.h"

namespace kestrelon::engine {

struct ValueAccess {
    static void setInteger(Value& target, std::int64_t value) noexcept
    {
        if (target.isHeap())
            target.release();
        target.m_kind = (value >= INT32_MIN && value <= INT32_MAX) ? ValueKind::Integer : ValueKind::Int64;
        target.m_u.integer = value;
    }
    static void setReal(Value& target, double value) noexcept
    {
        if (target.isHeap())
            target.release();
        target.m_kind = ValueKind::Real;
        target.m_u.real = value;
    }
    static void setBoolean(Value& target, bool value) noexcept
    {
        if (target.isHeap())
            target.release();
        target.m_kind = ValueKind::Boolean;
        target.m_u.integer = 0;
        target.m_u.boolean = value;
    }
    static void setRawInteger(Value& target, std::int64_t value) noexcept { target.m_u.integer = value; }
    static void retain(const Value& v) noexcept { v.retain(); }
    static void release(Value& v) noexcept { v.release(); }
    static std::int32_t stringRefs(const Value& v) noexcept
    {
        return v.m_u.string->refs.load(std::memory_order_relaxed);
    }
};

} // namespace kestrelon::engine
