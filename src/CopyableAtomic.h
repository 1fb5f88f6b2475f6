#pragma once

#include <atomic>

namespace multiviewer
{

// A value that one thread writes while others read it, inside a record that is still copied and
// assigned as a whole. Copies and assignments load and store the value atomically.
template <class T>
class CopyableAtomic
{
public:
    CopyableAtomic(T value = T{}) : m_value(value) {}
    CopyableAtomic(const CopyableAtomic& other) : m_value(other.m_value.load(std::memory_order_relaxed)) {}
    CopyableAtomic& operator=(const CopyableAtomic& other)
    {
        m_value.store(other.m_value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
    CopyableAtomic& operator=(T value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

}  // namespace multiviewer
