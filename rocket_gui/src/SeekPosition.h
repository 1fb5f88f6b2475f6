#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace multiviewer
{

// The position a seek moves to: offset from the start (origin 0), from current (origin 1) or
// from size, the end (origin 2). Nothing when it would lie before the start of the file or does
// not fit in 64 bits; such a seek is refused and leaves the position where it was, so a file
// never reads before its own first byte. Any other origin throws std::runtime_error.
inline std::optional<int64_t> SeekPosition(int64_t offset, int origin, int64_t current, int64_t size)
{
    int64_t base = 0;
    switch (origin)
    {
    case 0:
        base = 0;
        break;
    case 1:
        base = current;
        break;
    case 2:
        base = size;
        break;
    default:
        throw std::runtime_error("unsupported seekdir");
    }
    int64_t position = 0;
    if (__builtin_add_overflow(base, offset, &position) || position < 0)
        return std::nullopt;
    return position;
}

}  // namespace multiviewer
