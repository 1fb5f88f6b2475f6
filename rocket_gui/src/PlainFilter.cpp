/*
 * Reads one range of a shared archive stream, with positions counted from the range's start. The
 * stream is positioned at the start lazily, on the first Read, unless a Seek came first. Each call
 * clears the stream's state first, since other readers of the same stream may have left it at end
 * of file.
 */
#include "PlainFilter.h"

#include <algorithm>

namespace multiviewer
{

CPlainFilter::CPlainFilter(int64_t offset, int64_t size) : m_start(offset), m_size(size) {}

void CPlainFilter::PositionAtStart(std::istream& archive)
{
    // A fail or eof flag left by an earlier read would otherwise make seekg and read do nothing.
    archive.clear();
    if (m_notPositioned)
    {
        archive.seekg(m_start);
        m_notPositioned = false;
    }
}

size_t CPlainFilter::Read(std::istream& archive, char* buffer, size_t count)
{
    PositionAtStart(archive);
    const int64_t position = Tell(archive);
    // Traced: with start 100 and size 50, a stream at 130 gives position 30, and a request for 40
    // bytes is cut to 20. At position 50 or past it, nothing is read.
    if (position < 0 || position >= m_size)
        return 0;
    count = std::min<uint64_t>(count, static_cast<uint64_t>(m_size - position));
    archive.read(buffer, static_cast<std::streamsize>(count));
    return static_cast<size_t>(archive.gcount());
}

void CPlainFilter::Seek(std::istream& archive, int64_t position)
{
    int64_t archivePosition = 0;
    // On overflow the seek is ignored and the stream stays where it was. A negative position puts
    // the stream before the range, where Read returns 0.
    if (__builtin_add_overflow(m_start, position, &archivePosition))
        return;
    archive.clear();
    archive.seekg(archivePosition);
    m_notPositioned = false;
}

int64_t CPlainFilter::Tell(std::istream& archive)
{
    if (m_notPositioned)
        return 0;
    archive.clear();
    return static_cast<int64_t>(archive.tellg()) - m_start;
}

void CPlainFilter::Copy(std::ostream& out, std::istream& archive, int count)
{
    if (count <= 0)
        return;
    // The scratch buffer only grows, and is reused by later copies.
    if (m_scratch.size() < static_cast<size_t>(count))
        m_scratch.resize(static_cast<size_t>(count));
    // Copies only as much as Read delivers, so a copy is cut at the end of the range.
    const size_t read = Read(archive, m_scratch.data(), static_cast<size_t>(count));
    out.write(m_scratch.data(), static_cast<std::streamsize>(read));
}

int64_t CPlainFilter::GetStoredSize(int64_t plainSize)
{
    // Stored unchanged, so the stored size equals the plain size.
    return plainSize;
}

}  // namespace multiviewer
