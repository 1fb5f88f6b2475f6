#pragma once

#include <string>

namespace multiviewer
{

// The per-user data folder of the application, created when missing, ending in "/". When the
// platform names none (no HOME), a folder of this user under /tmp instead, with a WARNING: the
// program must never scatter its files over the root or the working folder.
std::string GetUserDataFolder(const char* applicationName);

}  // namespace multiviewer
