#include "Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndi_layer
{

namespace
{

constexpr const char* kEntrySuffix = ".source";
constexpr size_t kMaxEntryBytes = 8192;

bool IsSafeByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ' ' || c == '(' || c == ')';
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The entry's name and address when its sender still holds the lock.
std::optional<SourceEntry> ReadLiveEntry(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::optional<SourceEntry> result;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    {
        std::string text(kMaxEntryBytes, '\0');
        const ssize_t got = pread(fd, text.data(), text.size(), 0);
        if (got > 0)
        {
            text.resize(static_cast<size_t>(got));
            const size_t newline = text.find('\n');
            if (newline != std::string::npos && EndsWith(text, "\n"))
            {
                SourceEntry entry{text.substr(0, newline), text.substr(newline + 1, text.size() - newline - 2)};
                if (!entry.name.empty() && !entry.address.empty())
                    result = std::move(entry);
            }
        }
    }
    close(fd);
    return result;
}

// Removes the entry at path when its sender is dead, making sure that the file removed is the
// stale one and not one that another sender has just put there.
void RemoveIfStale(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        struct stat opened
        {
        }, named{};
        if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
        {
            char text[kMaxEntryBytes] = {};
            const ssize_t got = pread(fd, text, sizeof text - 1, 0);
            unlink(path.c_str());
            const char* address = got > 0 ? std::strchr(text, '\n') : nullptr;
            if (address && address[1])
            {
                std::string socketPath(address + 1);
                if (EndsWith(socketPath, "\n"))
                    socketPath.pop_back();
                const std::string folder = path.substr(0, path.rfind('/') + 1);
                // Only a socket of this folder is removed: the entry's text is not trusted further.
                if (socketPath.rfind(folder, 0) == 0 && socketPath.find('/', folder.size()) == std::string::npos)
                    unlink(socketPath.c_str());
            }
        }
    }
    close(fd);
}

std::string UniqueTemporaryPath(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    return folder + "/.claim-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

bool WriteWhole(int fd, const std::string& text)
{
    return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

std::string EntryFileName(const std::string& sourceName)
{
    static const char* hex = "0123456789ABCDEF";
    std::string file;
    for (unsigned char c : sourceName)
    {
        if (IsSafeByte(c))
        {
            file += static_cast<char>(c);
        }
        else
        {
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    return file + kEntrySuffix;
}

std::unique_ptr<SourceRegistration> SourceRegistration::Claim(const std::string& folder, const SourceEntry& entry)
{
    const std::string fileName = EntryFileName(entry.name);
    if (fileName.size() > 250 || entry.address.find('\n') != std::string::npos ||
        entry.name.find('\n') != std::string::npos)
        return nullptr;
    const std::string path = folder + "/" + fileName;
    // The entry is written and locked under a private name first, then linked under its real
    // name, which fails when the name exists: finders never see a half-written or unlocked entry.
    const std::string temporary = UniqueTemporaryPath(folder);
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    bool claimed = flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteWhole(fd, entry.name + "\n" + entry.address + "\n");
    if (claimed)
    {
        claimed = link(temporary.c_str(), path.c_str()) == 0;
        if (!claimed && errno == EEXIST)
        {
            RemoveIfStale(path);
            claimed = link(temporary.c_str(), path.c_str()) == 0;
        }
    }
    unlink(temporary.c_str());
    if (!claimed)
    {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SourceRegistration>(new SourceRegistration(path, fd));
}

SourceRegistration::~SourceRegistration()
{
    unlink(path_.c_str());
    close(fd_);
}

std::vector<SourceEntry> ListLiveSources(const std::string& folder)
{
    std::vector<SourceEntry> sources;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return sources;
    while (const dirent* item = readdir(dir))
    {
        const std::string fileName = item->d_name;
        if (fileName.empty() || fileName[0] == '.' || !EndsWith(fileName, kEntrySuffix))
            continue;
        const std::string path = folder + "/" + fileName;
        auto entry = ReadLiveEntry(path);
        // An entry only counts under the file name that its own name gives, so a file put there
        // by hand cannot pose as another source.
        if (entry && EntryFileName(entry->name) == fileName)
            sources.push_back(std::move(*entry));
    }
    closedir(dir);
    std::sort(sources.begin(), sources.end(),
              [](const SourceEntry& a, const SourceEntry& b) { return a.name < b.name; });
    return sources;
}

std::optional<SourceEntry> FindLiveSource(const std::string& folder, const std::string& name)
{
    const std::string fileName = EntryFileName(name);
    if (fileName.size() > 250)
        return std::nullopt;
    auto entry = ReadLiveEntry(folder + "/" + fileName);
    if (entry && entry->name != name)
        return std::nullopt;
    return entry;
}

RegistryWatcher::RegistryWatcher(const std::string& folder)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
    {
        close(fd_);
        fd_ = -1;
    }
}

RegistryWatcher::~RegistryWatcher()
{
    if (fd_ >= 0)
        close(fd_);
}

void RegistryWatcher::WaitForEvent(int timeoutMs)
{
    if (fd_ < 0)
    {
        usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return;
    }
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) > 0)
    {
        char events[4096];
        while (read(fd_, events, sizeof events) > 0)
        {}
    }
}

}  // namespace ndi_layer
