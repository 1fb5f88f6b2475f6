#pragma once

#include <cstdint>
#include <optional>

namespace multiviewer
{

// The position base + offset that a seek moves to, or nothing when it would lie before the
// start of the file or does not fit in 64 bits; such a seek is refused and leaves the position
// where it was, so a file never reads before its own first byte.
inline std::optional<int64_t> SeekPosition(int64_t base, int64_t offset)
{
    int64_t position = 0;
    if (__builtin_add_overflow(base, offset, &position) || position < 0)
        return std::nullopt;
    return position;
}

}  // namespace multiviewer
