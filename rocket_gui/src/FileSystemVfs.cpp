/*
 * Serves files from a folder on disk under a root ending in "/". Paths are appended to the root,
 * files are sized once when opened, and reads are clamped to that size. Existence checks, folder
 * checks and listings use std::filesystem with error codes, so a missing path gives false or
 * nothing rather than an exception.
 */
#include "FileSystemVfs.h"

#include "SeekPosition.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace multiviewer
{

namespace
{

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A file on disk. Every operation clears the stream's state first: a short read (the file
// shrank after opening) or a stream read to its end must not wedge later seeks and tells.
class CPhysicalFile : public CVirtualFileSystem::CFile
{
public:
    CPhysicalFile(std::ifstream stream, size_t size) : m_stream(std::move(stream)), m_size(size) {}

    size_t Read(void* buffer, size_t count) override
    {
        const int64_t position = Tell();
        // tellg gives -1 on a failed stream; that, or a position at or past the size, reads
        // nothing.
        if (position < 0 || static_cast<uint64_t>(position) >= m_size)
            return 0;
        // With size 100 at position 90, a request for 50 reads 10, and gcount reports fewer if the
        // file shrank.
        count = std::min<uint64_t>(count, m_size - static_cast<uint64_t>(position));
        m_stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return static_cast<size_t>(m_stream.gcount());
    }

    size_t Size() override { return m_size; }

    void Seek(int64_t offset, int origin) override
    {
        if (const auto position = SeekPosition(offset, origin, Tell(), static_cast<int64_t>(m_size)))
        {
            m_stream.clear();
            m_stream.seekg(*position);
        }
    }

    int64_t Tell() override
    {
        m_stream.clear();
        return static_cast<int64_t>(m_stream.tellg());
    }

    std::istream& GetStream() override
    {
        m_stream.clear();
        return m_stream;
    }

private:
    std::ifstream m_stream;
    size_t m_size;
};

}  // namespace

CFileSystemVfs::CFileSystemVfs(const std::string& folder)
{
    SetRoot(folder);
}

void CFileSystemVfs::SetRoot(const std::string& folder)
{
    // With root "data", the path "img/a.png" becomes "data/img/a.png".
    m_root = folder + "/";
}

std::unique_ptr<CVirtualFileSystem::CFile> CFileSystemVfs::OpenInternal(const std::string& normalizedPath)
{
    const std::string fullPath = m_root + normalizedPath;
    if (!IsRegularFile(fullPath))
        return nullptr;
    std::ifstream stream(fullPath, std::ios::binary);
    if (!stream)
        return nullptr;
    // The size is measured once here, so bytes added to the file later are not read.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size < 0 || !stream)
        return nullptr;
    return std::make_unique<CPhysicalFile>(std::move(stream), static_cast<size_t>(size));
}

bool CFileSystemVfs::FileExistsInternal(const std::string& normalizedPath)
{
    const std::string fullPath = m_root + normalizedPath;
    // A path counts as a file only if it is regular and also opens for reading.
    return IsRegularFile(fullPath) && std::ifstream(fullPath, std::ios::binary).is_open();
}

bool CFileSystemVfs::DirectoryExistsInternal(const std::string& normalizedPath)
{
    std::error_code error;
    return std::filesystem::is_directory(m_root + normalizedPath, error);
}

void CFileSystemVfs::ListInternal(const std::string& normalizedPath, std::vector<std::string>& names)
{
    std::error_code error;
    // The first error, from opening or advancing, ends the listing with the names gathered so far.
    for (std::filesystem::directory_iterator entry(m_root + normalizedPath, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
}

}  // namespace multiviewer
