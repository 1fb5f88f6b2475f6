#include "UserDataFolder.h"

#include <SDL.h>
#include <easylogging++.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace multiviewer
{
namespace
{

// A folder in /tmp is only trusted when it is a real folder that this user owns and nobody
// else may write to; anyone can create a name there first.
bool IsPrivateFolder(const std::string& path)
{
    struct stat status
    {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FallbackFolder(const char* applicationName)
{
    std::string folder = std::string("/tmp/") + applicationName + "-" + std::to_string(geteuid());
    mkdir(folder.c_str(), 0700);
    if (IsPrivateFolder(folder))
        return folder + "/";
    // Someone else holds the fixed name: a fresh private folder, so settings live for this run.
    std::string unique = folder + "-XXXXXX";
    if (mkdtemp(unique.data()) != nullptr)
        return unique + "/";
    return folder + "/";
}

}  // namespace

std::string GetUserDataFolder(const char* applicationName)
{
    if (char* path = SDL_GetPrefPath("", applicationName))
    {
        std::string folder = path;
        SDL_free(path);
        return folder;
    }
    std::string folder = FallbackFolder(applicationName);
    LOG(WARNING) << "No per-user data folder (" << SDL_GetError() << "); settings go to " << folder;
    return folder;
}

}  // namespace multiviewer
