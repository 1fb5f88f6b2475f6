#pragma once

#include "Filter.h"
#include "VirtualFileSystem.h"

#include <fstream>
#include <set>
#include <unordered_map>
#include <utility>

namespace multiviewer
{

// The files of one data archive (layout in ArchiveFormat.h). The whole table of contents is
// read and checked by the constructor; each opened file reads through a stream of its own.
class CArchiveVfs : public CVirtualFileSystem
{
public:
    // Throws std::runtime_error "Cannot open archive" when the archive is not a readable file,
    // and "Invalid archive file" when its magic or its table of contents is wrong, or an entry's
    // data runs past the end of the archive.
    explicit CArchiveVfs(const std::string& archivePath);

    // A filter over the archive bytes [offset, offset + size), owned by the caller.
    std::unique_ptr<IFilter> CreateFilter(int64_t offset, int64_t size);

protected:
    std::unique_ptr<CFile> OpenInternal(const std::string& normalizedPath) override;
    bool FileExistsInternal(const std::string& normalizedPath) override;
    bool DirectoryExistsInternal(const std::string& normalizedPath) override;
    // Names in ascending byte order.
    void ListInternal(const std::string& normalizedPath, std::vector<std::string>& names) override;

private:
    std::string ReadTableOfContents(int64_t archiveSize);
    void IndexTable(const std::string& table, int64_t archiveSize);
    void AddToFolders(const std::string& name);

    std::string m_archivePath;
    std::ifstream m_archive;
    // Key (the name without its leading "/") to (data offset in the archive, data size).
    std::unordered_map<std::string, std::pair<int64_t, int64_t>> m_files;
    // Folder path ("" for the root) to the names of the files and folders directly inside it.
    std::unordered_map<std::string, std::set<std::string>> m_folders;
};

}  // namespace multiviewer
