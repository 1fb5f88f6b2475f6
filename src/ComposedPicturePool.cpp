/*
 * Lends out pooled picture memory. Acquire takes a free slot, or makes one under the mutex. It
 * wraps the slot's BGRA array in a shared_ptr whose deleter does nothing and whose allocator is a
 * SlotAllocator. That allocator builds the shared_ptr's count block inside the slot, and when the
 * block is released it hands the slot back through Return. Each allocator copy holds a reference
 * to the pool, so the pool cannot be destroyed while any lease is alive.
 */
#include "ComposedPicturePool.h"

#include <new>

namespace multiviewer
{

namespace
{

// Room for the reference-count block of one lent buffer; the block lives inside its slot, so
// lending a slot needs no heap memory.
constexpr size_t kCountBlockBytes = 128;

struct NoDelete
{
    void operator()(uint8_t*) const {}
};

}  // namespace

struct CComposedPicturePool::Slot
{
    AVPicture Picture{};
    std::unique_ptr<uint8_t[]> Bgra;
    alignas(std::max_align_t) unsigned char CountBlock[kCountBlockBytes];
};

// Places the reference-count block of a lent buffer in its slot and gives the slot back when the
// block is released, which the standard library does after the block's last use.
template <class T>
class CComposedPicturePool::SlotAllocator
{
public:
    using value_type = T;

    SlotAllocator(std::shared_ptr<CComposedPicturePool> pool, Slot* slot) : m_pool(std::move(pool)), m_slot(slot) {}
    template <class U>
    SlotAllocator(const SlotAllocator<U>& other) : m_pool(other.m_pool), m_slot(other.m_slot)
    {}

    T* allocate(size_t count)
    {
        // A count block larger than the slot's room throws std::bad_alloc out of the shared_ptr
        // construction in Acquire.
        if (count * sizeof(T) > kCountBlockBytes)
            throw std::bad_alloc();
        return reinterpret_cast<T*>(m_slot->CountBlock);
    }
    // The standard library calls this once the last shared and weak reference are gone; the
    // allocator's own pool reference keeps the pool alive through Return.
    void deallocate(T*, size_t) { m_pool->Return(m_slot); }

    template <class U>
    bool operator==(const SlotAllocator<U>& other) const
    {
        return m_slot == other.m_slot;
    }

private:
    template <class U>
    friend class SlotAllocator;

    std::shared_ptr<CComposedPicturePool> m_pool;
    Slot* m_slot;
};

std::shared_ptr<CComposedPicturePool> CComposedPicturePool::Create(int width, int height)
{
    // The constructor is private, so every pool is owned by a shared_ptr, which shared_from_this
    // in Acquire requires.
    return std::shared_ptr<CComposedPicturePool>(new CComposedPicturePool(width, height));
}

CComposedPicturePool::CComposedPicturePool(int width, int height) : m_width(width), m_height(height) {}

CComposedPicturePool::~CComposedPicturePool()
{
    for (auto& slot : m_slots)
        avpicture_free(&slot->Picture);
}

CComposedPicturePool::Slot* CComposedPicturePool::MakeSlot()
{
    auto slot = std::make_unique<Slot>();
    if (avpicture_alloc(&slot->Picture, PixelFormatUyvy422, m_width, m_height) != 0)
        return nullptr;
    // The byte count is computed in size_t, so 1920 x 1080 x 4 = 8,294,400 cannot overflow int
    // arithmetic. With nothrow, running out of memory gives an empty lease instead of an
    // exception.
    slot->Bgra.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_width) * m_height * 4]);
    if (!slot->Bgra)
    {
        avpicture_free(&slot->Picture);
        return nullptr;
    }
    // m_free never holds more entries than there are slots, so reserving one more place here means
    // the push_back in Return always stays within capacity.
    m_free.reserve(m_slots.size() + 1);
    m_slots.push_back(std::move(slot));
    return m_slots.back().get();
}

CComposedPicturePool::Lease CComposedPicturePool::Acquire()
{
    Slot* slot = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
        {
            slot = MakeSlot();
        }
        else
        {
            slot = m_free.back();
            m_free.pop_back();
        }
    }
    // Both allocations failed or were undone, so the lease has a null Bgra and a null Picture.
    if (!slot)
        return {};
    Lease lease;
    lease.Bgra =
        std::shared_ptr<uint8_t[]>(slot->Bgra.get(), NoDelete{}, SlotAllocator<uint8_t>(shared_from_this(), slot));
    lease.Picture = &slot->Picture;
    return lease;
}

void CComposedPicturePool::Return(Slot* slot)
{
    std::lock_guard lock(m_mutex);
    m_free.push_back(slot);
}

size_t CComposedPicturePool::SlotCount()
{
    std::lock_guard lock(m_mutex);
    return m_slots.size();
}

}  // namespace multiviewer
