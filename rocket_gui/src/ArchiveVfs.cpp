/*
 * Indexes a data archive once, at construction: it checks the magic, reads and bounds-checks the
 * table of contents, and maps each name to its data offset and size while recording its folders
 * for listing. Data offsets start after the table and advance by each entry's stored size, so the
 * data must follow table order. Opening a file gives it a fresh stream on the archive path and a
 * filter over its range.
 */
#include "ArchiveVfs.h"

#include "ArchiveFile.h"
#include "ArchiveFormat.h"
#include "PlainFilter.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace multiviewer
{

namespace
{

[[noreturn]] void ThrowInvalidArchive()
{
    throw std::runtime_error("Invalid archive file");
}

}  // namespace

CArchiveVfs::CArchiveVfs(const std::string& archivePath) : m_archivePath(archivePath)
{
    std::error_code error;
    // The error-code overload does not throw. A missing path or a folder leaves the stream closed,
    // and the next check turns that into the error.
    if (std::filesystem::is_regular_file(m_archivePath, error))
        m_archive.open(m_archivePath, std::ios::binary);
    if (!m_archive.is_open())
        throw std::runtime_error("Cannot open archive");

    m_archive.seekg(0, std::ios::end);
    const int64_t archiveSize = m_archive.tellg();
    m_archive.seekg(0, std::ios::beg);

    char magic[sizeof(archive::kMagic)];
    m_archive.read(magic, sizeof(magic));
    if (m_archive.gcount() != sizeof(magic) || std::memcmp(magic, archive::kMagic, sizeof(magic)) != 0)
        ThrowInvalidArchive();

    IndexTable(ReadTableOfContents(archiveSize), archiveSize);
}

std::unique_ptr<IFilter> CArchiveVfs::CreateFilter(int64_t offset, int64_t size)
{
    return std::make_unique<CPlainFilter>(offset, size);
}

std::string CArchiveVfs::ReadTableOfContents(int64_t archiveSize)
{
    char sizeBytes[archive::kIntegerSize];
    // The table size is the integer in bytes 4 to 7, right after the magic; kHeaderSize of 8
    // covers both.
    if (CreateFilter(sizeof(archive::kMagic), archive::kIntegerSize)->Read(m_archive, sizeBytes, sizeof(sizeBytes)) !=
        sizeof(sizeBytes))
        ThrowInvalidArchive();
    const int64_t tableSize = archive::DecodeInt32(sizeBytes);
    // A table of 100 bytes needs an archive of at least 108. A negative size is refused before it
    // sizes the string.
    if (tableSize < 0 || archive::kHeaderSize + tableSize > archiveSize)
        ThrowInvalidArchive();

    std::string table(static_cast<size_t>(tableSize), '\0');
    if (CreateFilter(archive::kHeaderSize, tableSize)->Read(m_archive, table.data(), table.size()) != table.size())
        ThrowInvalidArchive();
    return table;
}

void CArchiveVfs::IndexTable(const std::string& table, int64_t archiveSize)
{
    // All arithmetic in 64 bits: a name length near the 32-bit limit must not wrap past the
    // check that the entry fits in the table.
    const int64_t tableSize = static_cast<int64_t>(table.size());
    const auto storage = CreateFilter(archive::kHeaderSize, tableSize);
    int64_t entryStart = 0;
    // With a filter whose stored size equals the plain size, a 100-byte table puts the first
    // file's data at 8 + 100 = 108.
    int64_t dataOffset = archive::kHeaderSize + storage->GetStoredSize(tableSize);
    while (entryStart < tableSize)
    {
        const int64_t left = tableSize - entryStart;
        if (left < 2 * archive::kIntegerSize)
            ThrowInvalidArchive();
        const int64_t nameLength = archive::DecodeInt32(table.data() + entryStart);
        // The name needs at least one byte and must leave 4 bytes for the data size. With 20 bytes
        // left, names of 1 to 12 bytes pass.
        if (nameLength < 1 || nameLength > left - 2 * archive::kIntegerSize)
            ThrowInvalidArchive();
        const int64_t nameStart = entryStart + archive::kIntegerSize;
        const int64_t dataSize = archive::DecodeInt32(table.data() + nameStart + nameLength);
        // Data that runs past the end of the archive is refused here, before a reader sizes a
        // buffer by it.
        if (dataSize < 0 || dataOffset + storage->GetStoredSize(dataSize) > archiveSize)
            ThrowInvalidArchive();

        const std::string name = table.substr(static_cast<size_t>(nameStart), static_cast<size_t>(nameLength));
        // The key drops the leading slash. A repeated name replaces the earlier mapping, yet its
        // data still advances dataOffset.
        m_files[name.substr(1)] = {dataOffset, dataSize};
        dataOffset += storage->GetStoredSize(dataSize);
        AddToFolders(name);
        entryStart = nameStart + nameLength + archive::kIntegerSize;
    }
}

// For "/gui/img/a.svg", the slash at 8 adds "a.svg" to "gui/img" and the slash at 4 adds "img" to
// "gui". The loop stops at the leading slash, and the root then gets "gui".
void CArchiveVfs::AddToFolders(const std::string& name)
{
    // Every "/" but the leading one ends a folder, whose set gets the component after it.
    for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0; slash = name.rfind('/', slash - 1))
    {
        const size_t childStart = slash + 1;
        const size_t childEnd = name.find('/', childStart);
        const size_t childLength = childEnd == std::string::npos ? std::string::npos : childEnd - childStart;
        m_folders[name.substr(1, slash - 1)].insert(name.substr(childStart, childLength));
    }
    const std::string key = name.substr(1);
    m_folders[""].insert(key.substr(0, key.find('/')));
}

std::unique_ptr<CVirtualFileSystem::CFile> CArchiveVfs::OpenInternal(const std::string& normalizedPath)
{
    const auto entry = m_files.find(normalizedPath);
    if (entry == m_files.end())
        return nullptr;
    // A stream per opened file keeps read positions apart. A failed open returns null, just like a
    // missing entry.
    std::ifstream stream(m_archivePath, std::ios::binary);
    if (!stream)
        return nullptr;
    const auto [offset, size] = entry->second;
    return std::make_unique<CArchiveFile>(std::move(stream), CreateFilter(offset, size), size);
}

bool CArchiveVfs::FileExistsInternal(const std::string& normalizedPath)
{
    return m_files.count(normalizedPath) != 0;
}

bool CArchiveVfs::DirectoryExistsInternal(const std::string& normalizedPath)
{
    return m_folders.count(normalizedPath) != 0;
}

void CArchiveVfs::ListInternal(const std::string& normalizedPath, std::vector<std::string>& names)
{
    const auto folder = m_folders.find(normalizedPath);
    if (folder != m_folders.end())
        names.insert(names.end(), folder->second.begin(), folder->second.end());
}

}  // namespace multiviewer
