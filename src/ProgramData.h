#pragma once

#include <string>

namespace multiviewer
{

// Makes the asset files beside the running executable (its folder "data", then its archive
// "data.dat") the process's file system, whatever the working folder, and reads the overlay font
// from them. A missing font is reported once, here; overlay labels then carry no text. Returns
// whether the font was found. A non-empty extraFolder (ending in a separator) is searched after
// the program's own assets.
bool InstallProgramData(const std::string& extraFolder = "");

}  // namespace multiviewer
