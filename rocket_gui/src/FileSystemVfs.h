#pragma once

#include "VirtualFileSystem.h"

namespace multiviewer
{

// The files of one folder on disk. Only regular files open: a folder or a device is not a file.
class CFileSystemVfs : public CVirtualFileSystem
{
public:
    explicit CFileSystemVfs(const std::string& folder);
    void SetRoot(const std::string& folder);

protected:
    std::unique_ptr<CFile> OpenInternal(const std::string& normalizedPath) override;
    bool FileExistsInternal(const std::string& normalizedPath) override;
    bool DirectoryExistsInternal(const std::string& normalizedPath) override;
    // Names in the order the directory listing yields them; nothing when the folder cannot be
    // read.
    void ListInternal(const std::string& normalizedPath, std::vector<std::string>& names) override;

private:
    std::string m_root;
};

}  // namespace multiviewer
