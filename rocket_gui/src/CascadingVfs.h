#pragma once

#include "VirtualFileSystem.h"

namespace multiviewer
{

// Asks its members in the order they were added; the first that has a file serves it, so an
// earlier member hides the same path in a later one. Members are not owned.
class CCascadingVfs : public CVirtualFileSystem
{
public:
    CCascadingVfs() = default;
    void Add(CVirtualFileSystem* fs);

protected:
    std::unique_ptr<CFile> OpenInternal(const std::string& normalizedPath) override;
    bool FileExistsInternal(const std::string& normalizedPath) override;
    bool DirectoryExistsInternal(const std::string& normalizedPath) override;
    // Every name once, at the place of its first occurrence.
    void ListInternal(const std::string& normalizedPath, std::vector<std::string>& names) override;

private:
    std::vector<CVirtualFileSystem*> m_members;
};

}  // namespace multiviewer
