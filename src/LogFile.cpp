#include "LogFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace multiviewer
{
namespace
{

constexpr mode_t kLogFileMode = 0644;

std::string WhatItIs(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "is a named pipe";
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISSOCK(mode))
        return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is not a regular file";
}

}  // namespace

std::optional<std::string> OpenLogFile(const std::string& path, std::string& refusal)
{
    // The logging library made missing folders on the way; so does this.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Without O_NONBLOCK, opening a named pipe for writing waits for a reader, for ever.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kLogFileMode);
    if (fd < 0)
    {
        // A named pipe without a reader, or a socket, answers ENXIO at once.
        const int error = errno;
        struct stat status;
        refusal = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)
                      ? WhatItIs(status.st_mode)
                      : std::string("cannot be opened: ") + strerror(error);
        return std::nullopt;
    }
    // A named pipe that has a reader opens at once; it is refused all the same, since a reader
    // that stops reading would hold every log line.
    struct stat status
    {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        refusal = WhatItIs(status.st_mode);
        close(fd);
        return std::nullopt;
    }
    // Kept open for the whole process: the returned path names the file only while it is.
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace multiviewer
