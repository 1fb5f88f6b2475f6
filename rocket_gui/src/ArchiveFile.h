#pragma once

#include "Filter.h"
#include "VirtualFileSystem.h"

#include <fstream>
#include <streambuf>
#include <vector>

namespace multiviewer
{

// One file inside the data archive, read through its filter from a stream of its own, so files
// open at the same time never share a read position.
class CArchiveFile : public CVirtualFileSystem::CFile
{
public:
    CArchiveFile(std::ifstream archive, std::unique_ptr<IFilter> filter, int64_t size);

    size_t Read(void* buffer, size_t count) override;
    size_t Size() override;
    void Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    // Reads on from the current position in blocks of up to 1024 bytes; does not seek.
    std::istream& GetStream() override;

private:
    // Refills the stream's buffer from the file.
    class CStreamBuffer : public std::streambuf
    {
    public:
        explicit CStreamBuffer(CArchiveFile& file) : m_file(file) {}
        void Allocate() { m_bytes.resize(1024); }

    protected:
        int_type underflow() override;

    private:
        CArchiveFile& m_file;
        std::vector<char> m_bytes;
    };

    std::ifstream m_archive;
    std::unique_ptr<IFilter> m_filter;
    int64_t m_size;
    CStreamBuffer m_streamBuffer{*this};
    std::istream m_stream{&m_streamBuffer};
};

}  // namespace multiviewer
