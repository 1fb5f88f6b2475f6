#pragma once

#include "Filter.h"

#include <vector>

namespace multiviewer
{

// A range stored unchanged. Reads stop at the end of the range and a seek before its start is
// refused, so the filter never hands out bytes of a neighbouring range.
class CPlainFilter : public IFilter
{
public:
    CPlainFilter(int64_t offset, int64_t size);

    size_t Read(std::istream& archive, char* buffer, size_t count) override;
    void Seek(std::istream& archive, int64_t position) override;
    // 0 until the stream has been positioned in the range.
    int64_t Tell(std::istream& archive) override;
    void Copy(std::ostream& out, std::istream& archive, int count) override;
    int64_t GetStoredSize(int64_t plainSize) override;

private:
    void PositionAtStart(std::istream& archive);

    std::vector<char> m_scratch;
    int64_t m_start;
    int64_t m_size;
    bool m_notPositioned = true;
};

}  // namespace multiviewer
