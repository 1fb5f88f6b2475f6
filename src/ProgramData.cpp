#include "ProgramData.h"

#include <easylogging++.h>

#include "DataFileSystem.h"
#include "FontData.h"
#include "VirtualFileSystem.h"

namespace multiviewer
{

bool InstallProgramData()
{
    const std::string base = GetExecutableFolder();
    CVirtualFileSystem::SetInstance(CreateDataFileSystem(base));
    LoadFontData();
    if (GetFontData().size > 0)
        return true;
    LOG(ERROR) << "Overlay font " << kOverlayFontPath << " is in neither " << base << "data nor " << base
               << "data.dat: overlay labels are drawn without text";
    return false;
}

}  // namespace multiviewer
