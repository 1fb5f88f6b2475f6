#include "DataFileSystem.h"

#include "ArchiveVfs.h"
#include "CascadingVfs.h"
#include "FileSystemVfs.h"

#include <SDL.h>
#include <exception>

namespace multiviewer
{

namespace
{

// A cascade that owns its members, which live exactly as long as it does.
class CDataCascade : public CCascadingVfs
{
public:
    explicit CDataCascade(const std::string& baseFolder)
    {
        m_members.push_back(std::make_unique<CFileSystemVfs>(baseFolder + "data"));
        try
        {
            m_members.push_back(std::make_unique<CArchiveVfs>(baseFolder + "data.dat"));
        }
        catch (const std::exception&)
        {
            // No usable archive: the folder serves alone.
        }
        for (const auto& member : m_members)
            Add(member.get());
    }

private:
    std::vector<std::unique_ptr<CVirtualFileSystem>> m_members;
};

}  // namespace

std::unique_ptr<CVirtualFileSystem> CreateDataFileSystem(const std::string& baseFolder)
{
    return std::make_unique<CDataCascade>(baseFolder);
}

std::string GetExecutableFolder()
{
    char* basePath = SDL_GetBasePath();
    if (!basePath)
        return {};
    std::string folder(basePath);
    SDL_free(basePath);
    return folder;
}

}  // namespace multiviewer
