#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace multiviewer
{

// A fixed-capacity ring of frames handed between threads. Neither operation blocks: a push into
// a full ring is refused and the caller keeps the entry; a pop from an empty one says so. The
// ring never frees what its entries point to, so owners drain it before destroying it.
template <class Entry>
class CFrameQueue
{
public:
    explicit CFrameQueue(size_t capacity) : m_slots(capacity) {}

    CFrameQueue(const CFrameQueue&) = delete;
    CFrameQueue& operator=(const CFrameQueue&) = delete;

    bool TryPush(const Entry& entry)
    {
        std::lock_guard lock(m_mutex);
        if (m_count == m_slots.size())
            return false;
        m_slots[m_write] = entry;
        m_write = (m_write + 1) % m_slots.size();
        ++m_count;
        return true;
    }

    // The oldest entry, moved out (its slot keeps nothing of it); a zeroed entry with empty set
    // when the ring holds none.
    Entry TryPop(bool& empty)
    {
        std::lock_guard lock(m_mutex);
        empty = m_count == 0;
        if (empty)
            return Entry{};
        Entry entry = std::move(m_slots[m_read]);
        m_slots[m_read] = Entry{};
        m_read = (m_read + 1) % m_slots.size();
        --m_count;
        return entry;
    }

    // Pops every entry, oldest first, and hands each to use, which then owns it.
    template <class Use>
    void DrainEach(Use use)
    {
        for (;;)
        {
            bool empty = false;
            Entry entry = TryPop(empty);
            if (empty)
                return;
            use(entry);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_slots;
    size_t m_read = 0;
    size_t m_write = 0;
    size_t m_count = 0;
};

}  // namespace multiviewer
