/*
 * Combines several file systems into one by asking the members in the order Add gave them. Opening
 * stops at the first member that serves the path, and existence checks at the first member that
 * has it. Listings merge the names of every member.
 */
#include "CascadingVfs.h"

#include <algorithm>
#include <easylogging++.h>
#include <unordered_set>

namespace multiviewer
{

void CCascadingVfs::Add(CVirtualFileSystem* fs)
{
    m_members.push_back(fs);
}

std::unique_ptr<CVirtualFileSystem::CFile> CCascadingVfs::OpenInternal(const std::string& normalizedPath)
{
    for (CVirtualFileSystem* member : m_members)
    {
        if (auto file = member->Open(normalizedPath))
            return file;
    }
    LOG(ERROR) << "Unable to open file `" << normalizedPath << "'";
    return nullptr;
}

bool CCascadingVfs::FileExistsInternal(const std::string& normalizedPath)
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [&](CVirtualFileSystem* member) { return member->FileExists(normalizedPath); });
}

bool CCascadingVfs::DirectoryExistsInternal(const std::string& normalizedPath)
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [&](CVirtualFileSystem* member) { return member->DirectoryExists(normalizedPath); });
}

void CCascadingVfs::ListInternal(const std::string& normalizedPath, std::vector<std::string>& names)
{
    // Names already in the caller's vector count as seen, so they are not added again, nor is a
    // name an earlier member gave.
    std::unordered_set<std::string> seen(names.begin(), names.end());
    std::vector<std::string> memberNames;
    for (CVirtualFileSystem* member : m_members)
    {
        member->List(normalizedPath, memberNames);
        for (auto& name : memberNames)
        {
            if (seen.insert(name).second)
                names.push_back(std::move(name));
        }
    }
}

}  // namespace multiviewer
