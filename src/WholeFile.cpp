#include "WholeFile.h"

#include "PartialFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace multiviewer
{
namespace
{

constexpr int kMaxLinkHops = 40;  // as many as the kernel follows in one path

class CDescriptor
{
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

// FileWrittenThrough, saying in failure why the chain cannot be followed.
std::optional<std::string> FollowLinks(const std::string& written, std::string& failure)
{
    std::string path = written;
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
        {
            const int error = errno;
            if (error == ENOENT)
                return path;
            failure = "cannot look at " + path + ": " + SystemReason(error);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
        {
            failure = "cannot read the link " + path + ": " + error.message();
            return std::nullopt;
        }
        path = target.is_absolute() ? target.string() : (std::filesystem::path(path).parent_path() / target).string();
    }
    failure = "cannot follow the links from " + written + ": " + SystemReason(ELOOP);
    return std::nullopt;
}

// The permission bits the new content takes at target; nothing when the file there may not be
// replaced: it is not a regular file, or this process may not write it, which failure tells.
std::optional<mode_t> ReplaceableMode(const std::string& target, std::string& failure)
{
    struct stat status;
    if (stat(target.c_str(), &status) != 0)
    {
        const int error = errno;
        if (error == ENOENT)
            return kOwnerOnlyMode;
        failure = "cannot look at " + target + ": " + SystemReason(error);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode))
    {
        failure = target + " is not a regular file";
        return std::nullopt;
    }
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    {
        const int error = errno;
        failure = "cannot write " + target + ": " + SystemReason(error);
        return std::nullopt;
    }
    return status.st_mode & 07777;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace

std::optional<std::string> FileWrittenThrough(const std::string& path)
{
    std::string unused;
    return FollowLinks(path, unused);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes)
{
    // Looked at before opening, so that no device is opened at all; the descriptor's own status
    // below is what decides, since the path may change in between.
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    CDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > maxBytes)
        return std::nullopt;
    try
    {
        // One byte more than allowed is asked for, so that a file growing while it is read is
        // still refused.
        std::string content(std::min(maxBytes, static_cast<size_t>(status.st_size)) + 1, '\0');
        size_t filled = 0;
        for (;;)
        {
            ssize_t n = read(file.Get(), content.data() + filled, content.size() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            filled += static_cast<size_t>(n);
            if (filled > maxBytes)
                return std::nullopt;
            if (filled == content.size())
                content.resize(std::min(content.size() * 2, maxBytes + 1));
        }
        content.resize(filled);
        return content;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

WholeFileWrite WriteWholeFileSafely(const std::string& path, const std::string& content)
{
    WholeFileWrite result;
    try
    {
        const std::optional<std::string> target = FollowLinks(path, result.Failure);
        if (!target)
            return result;
        const std::optional<mode_t> mode = ReplaceableMode(*target, result.Failure);
        if (!mode)
            return result;
        CPartialFile partial(FolderOf(*target));
        if (!partial.Fill(content, *mode) || !partial.Replace(*target))
            result.Failure = partial.Failure();
    }
    catch (const std::exception& error)
    {
        result.Failure = error.what();
    }
    return result;
}

}  // namespace multiviewer
