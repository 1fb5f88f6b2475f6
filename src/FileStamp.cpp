/*
 * Reads a path's device, inode, size and modification time through stat into a stamp that can be
 * compared.
 */
#include "FileStamp.h"

#include <sys/stat.h>

#include <cerrno>

namespace multiviewer
{

FileStamp StampOf(const std::string& path)
{
    struct stat status;
    // On failure only Error is set, so two failures with the same errno compare equal.
    if (stat(path.c_str(), &status) != 0)
        return {.Error = errno};
    // Seconds and nanoseconds are combined into one int64_t count.
    return {.Device = status.st_dev,
            .Inode = status.st_ino,
            .Size = status.st_size,
            .ModifiedNs = int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace multiviewer
