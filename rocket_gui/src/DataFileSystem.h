#pragma once

#include "VirtualFileSystem.h"

namespace multiviewer
{

// The program's asset file system: the folder "data" in baseFolder first, then the archive
// "data.dat" in baseFolder, so a file in the folder hides the same path in the archive. An
// archive that is missing or invalid is left out silently and the folder alone serves.
// baseFolder ends in a separator.
std::unique_ptr<CVirtualFileSystem> CreateDataFileSystem(const std::string& baseFolder);

// The folder of the running executable, ending in "/"; empty when it cannot be found.
std::string GetExecutableFolder();

}  // namespace multiviewer
