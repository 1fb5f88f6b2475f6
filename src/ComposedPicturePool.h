#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AvPicture.h"

namespace multiviewer
{

// Recycles the memory of composed pictures: a packed 4:2:2 picture and a BGRA image of the
// output size per slot. A slot is lent out as a shared BGRA buffer together with its picture;
// when the last copy of that buffer goes away, wherever that happens (the transmit thread, the
// preview thread or the GUI), the slot returns to the pool. The pool lives until its last slot
// has come back, so frames stay valid after their compositor is gone. Once the slots in
// circulation exist, lending and returning allocate nothing.
class CComposedPicturePool : public std::enable_shared_from_this<CComposedPicturePool>
{
public:
    struct Lease
    {
        std::shared_ptr<uint8_t[]> Bgra;  // owns the slot; null when memory ran out
        AVPicture* Picture = nullptr;     // valid as long as Bgra
    };

    static std::shared_ptr<CComposedPicturePool> Create(int width, int height);
    ~CComposedPicturePool();

    Lease Acquire();
    // Slots made so far (lent or free).
    size_t SlotCount();

private:
    struct Slot;
    template <class T>
    class SlotAllocator;

    CComposedPicturePool(int width, int height);
    Slot* MakeSlot();
    void Return(Slot* slot);

    const int m_width;
    const int m_height;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<Slot*> m_free;
};

}  // namespace multiviewer
