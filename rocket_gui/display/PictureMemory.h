#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace multiviewer
{

// Memory that whoever shows pictures lends to whoever makes them, so that a picture is made
// where it is shown from (the GUI lends buffers its graphics driver uploads textures from).
class IPictureMemory
{
public:
    // From any thread: room for `bytes`, given back when the last copy of the pointer goes;
    // null when none is free, and the maker then uses memory of its own.
    virtual std::shared_ptr<uint8_t[]> Lend(size_t bytes) = 0;

protected:
    ~IPictureMemory() = default;
};

}  // namespace multiviewer
