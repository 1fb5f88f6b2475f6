#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

namespace multiviewer
{

// Reads the plain bytes of one range of the archive stream. Positions are relative to the start
// of the range.
class IFilter
{
public:
    virtual ~IFilter() = default;
    virtual size_t Read(std::istream& archive, char* buffer, size_t count) = 0;
    // Moves to position (not negative) from the range start.
    virtual void Seek(std::istream& archive, int64_t position) = 0;
    virtual int64_t Tell(std::istream& archive) = 0;
    // Passes count bytes of the range from the current position to out.
    virtual void Copy(std::ostream& out, std::istream& archive, int count) = 0;
    // Number of archive bytes that hold plainSize plain bytes.
    virtual int64_t GetStoredSize(int64_t plainSize) = 0;
};

}  // namespace multiviewer
