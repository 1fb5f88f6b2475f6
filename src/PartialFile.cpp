#include "PartialFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace multiviewer
{
namespace
{

constexpr const char kPrefix[] = ".partial-";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
constexpr size_t kRandomLength = 6;  // what mkostemp puts in place of its XXXXXX
// A cleaner at start may take a fresh file in the moment between its creation and its lock.
constexpr int kCreateAttempts = 3;

bool EndsInRandomCharacters(const std::string& name, size_t from)
{
    for (size_t i = from; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& content)
{
    size_t written = 0;
    while (written < content.size())
    {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;  // nothing written and no error: the file can grow no more
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename in the folder durable; a failure here leaves a correct file that may be older.
void SyncFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the named entry when it is an abandoned partial file: a regular file of this user with
// no other name, that nobody holds, still under the name it was opened by (a writer may have
// renamed it in between).
bool RemoveWhenAbandoned(int folderFd, const char* name)
{
    int fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held;
    struct stat named;
    const bool removed = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
                         held.st_nlink == 1 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named) &&
                         unlinkat(folderFd, name, 0) == 0;
    close(fd);
    return removed;
}

}  // namespace

CPartialFile::CPartialFile(const std::string& folder)
{
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < kCreateAttempts && m_fd < 0; ++attempt)
    {
        std::string path = base + kPrefix + std::string(kRandomLength, 'X');
        int fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
        {
            const int error = errno;
            Failed(error, "cannot create a partial file in " + (folder.empty() ? std::string(".") : folder));
            return;
        }
        // Where the file system has no locks the file is written unheld; the cleaner, which
        // cannot lock it either, then leaves it alone.
        if (flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
        {
            const int error = errno;
            Failed(error, "cannot lock " + path);
            close(fd);
            unlink(path.c_str());
            return;
        }
        struct stat status;
        if (fstat(fd, &status) == 0 && status.st_nlink > 0)
        {
            m_fd = fd;
            m_path = std::move(path);
        }
        else
        {
            close(fd);  // taken away by a cleaner before the lock: make another
        }
    }
    if (m_fd < 0)
        m_failure = "cannot keep a partial file in " + folder + ": each one made was removed before it was locked";
}

CPartialFile::~CPartialFile()
{
    if (m_fd < 0)
        return;
    if (!m_placed)
        unlink(m_path.c_str());
    // The lock goes with the descriptor, after the file has its final name or is gone.
    close(m_fd);
}

bool CPartialFile::Failed(int error, const std::string& step)
{
    m_failure = step + ": " + std::generic_category().message(error);
    return false;
}

bool CPartialFile::Fill(const std::string& content, mode_t mode)
{
    if (!Valid())
        return false;
    // errno is taken before the message is built, which may change it.
    if (!WriteAll(m_fd, content))
    {
        const int error = errno;
        return Failed(error, "cannot write " + m_path);
    }
    if (fchmod(m_fd, mode) != 0)
    {
        const int error = errno;
        return Failed(error, "cannot set the permissions of " + m_path);
    }
    if (fsync(m_fd) != 0)
    {
        const int error = errno;
        return Failed(error, "cannot flush " + m_path + " to the disk");
    }
    return true;
}

bool CPartialFile::Replace(const std::string& path)
{
    if (!Valid())
        return false;
    if (std::rename(m_path.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        return Failed(error, "cannot rename " + m_path + " to " + path);
    }
    m_placed = true;
    SyncFolderOf(path);
    return true;
}

bool IsPartialFileName(const std::string& name)
{
    return name.size() == kPrefixLength + kRandomLength && name.compare(0, kPrefixLength, kPrefix) == 0 &&
           EndsInRandomCharacters(name, kPrefixLength);
}

int RemoveAbandonedPartialFiles(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir))
        removed += IsPartialFileName(entry->d_name) && RemoveWhenAbandoned(dirfd(dir), entry->d_name);
    closedir(dir);
    return removed;
}

}  // namespace multiviewer
