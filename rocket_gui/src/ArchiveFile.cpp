/*
 * Serves one archive entry as a file. Read and Seek go through the filter over the entry's own
 * stream and are clamped to the entry size. GetStream wraps the same Read in an istream whose
 * buffer refills from it.
 */
#include "ArchiveFile.h"

#include "SeekPosition.h"

#include <algorithm>

namespace multiviewer
{

CArchiveFile::CArchiveFile(std::ifstream archive, std::unique_ptr<IFilter> filter, int64_t size)
    : m_archive(std::move(archive)), m_filter(std::move(filter)), m_size(size)
{}

size_t CArchiveFile::Read(void* buffer, size_t count)
{
    // Signed: a position past the end leaves nothing to read rather than a huge unsigned count.
    const int64_t remaining = m_size - m_filter->Tell(m_archive);
    if (remaining <= 0)
        return 0;
    // With 10 bytes left, a request for 1024 reads 10. Here remaining is known to be positive, so
    // the cast keeps its value.
    count = std::min<uint64_t>(count, static_cast<uint64_t>(remaining));
    return m_filter->Read(m_archive, static_cast<char*>(buffer), count);
}

size_t CArchiveFile::Size()
{
    return static_cast<size_t>(m_size);
}

void CArchiveFile::Seek(int64_t offset, int origin)
{
    if (const auto position = SeekPosition(offset, origin, Tell(), m_size))
        m_filter->Seek(m_archive, *position);
}

int64_t CArchiveFile::Tell()
{
    return m_filter->Tell(m_archive);
}

std::istream& CArchiveFile::GetStream()
{
    // The 1024-byte buffer exists only once a stream is asked for, so a file read only through
    // Read never holds it.
    m_streamBuffer.Allocate();
    return m_stream;
}

CArchiveFile::CStreamBuffer::int_type CArchiveFile::CStreamBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Each refill goes through Read, so the stream ends at the entry's end rather than running
    // into the next entry's data.
    const size_t read = m_file.Read(m_bytes.data(), m_bytes.size());
    if (read == 0)
        return traits_type::eof();
    setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + read);
    return traits_type::to_int_type(*gptr());
}

}  // namespace multiviewer
