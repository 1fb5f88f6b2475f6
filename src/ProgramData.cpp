/*
 * Installs the process-wide file system: the data file system built for the executable's folder,
 * optionally followed by an extra folder. It then loads the font and reports whether it has bytes.
 * CDataWithExtraFolder owns both file systems it adds, so they live exactly as long as the cascade
 * that searches them.
 */
#include "ProgramData.h"

#include <easylogging++.h>

#include <memory>
#include <utility>

#include "CascadingVfs.h"
#include "DataFileSystem.h"
#include "FileSystemVfs.h"
#include "FontData.h"
#include "VirtualFileSystem.h"

namespace multiviewer
{

namespace
{

// The program's assets, then a folder of further files; owns both.
class CDataWithExtraFolder : public CCascadingVfs
{
public:
    CDataWithExtraFolder(std::unique_ptr<CVirtualFileSystem> data, const std::string& folder)
        : m_data(std::move(data)), m_extra(std::make_unique<CFileSystemVfs>(folder))
    {
        // The order of Add is the search order: the program's assets are found before files of the
        // same name in the extra folder.
        Add(m_data.get());
        Add(m_extra.get());
    }

private:
    std::unique_ptr<CVirtualFileSystem> m_data;
    std::unique_ptr<CVirtualFileSystem> m_extra;
};

}  // namespace

bool InstallProgramData(const std::string& extraFolder)
{
    const std::string base = GetExecutableFolder();
    std::unique_ptr<CVirtualFileSystem> data = CreateDataFileSystem(base);
    if (!extraFolder.empty())
        data = std::make_unique<CDataWithExtraFolder>(std::move(data), extraFolder);
    // The instance is set before LoadFontData, so the font is looked up in the file systems just
    // installed.
    CVirtualFileSystem::SetInstance(std::move(data));
    LoadFontData();
    if (GetFontData().size > 0)
        return true;
    LOG(ERROR) << "Overlay font " << kOverlayFontPath << " is in neither " << base << "data nor " << base
               << "data.dat: overlay labels are drawn without text";
    return false;
}

}  // namespace multiviewer
