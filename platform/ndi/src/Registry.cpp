#include "Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Socket.h"

namespace ndi_layer
{

namespace
{

constexpr const char* kEntrySuffix = ".source";
constexpr const char* kSocketPrefix = "s-";
constexpr const char* kSocketSuffix = ".sock";
// Entry files hold the socket address and the name; anything larger is not one of ours.
constexpr off_t kMaxEntryBytes = 1 << 20;
// Longer escaped names are stored under a digest, so any name fits a file name.
constexpr size_t kMaxEscapedNameBytes = 200;

// Entries are locked with open-file-description locks on two bytes. The sender holds a write
// lock on the life byte for as long as it lives; readers only ask whether it is held, so a
// reader never stands in the way of anyone. Whoever removes a stale entry first takes the
// removal byte, so removers take turns, and then the life byte, which only a dead sender's
// entry gives.
constexpr off_t kLifeByte = 0;
constexpr off_t kRemovalByte = 1;
// A remover holds its turn for the time of a few system calls.
constexpr int kRemovalTurnAttempts = 200;
constexpr auto kRemovalTurnPause = std::chrono::milliseconds(1);

bool IsSafeByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ' ' || c == '(' || c == ')';
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool SetLock(int fd, short type, off_t byte)
{
    struct flock lock
    {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsLocked(int fd, off_t byte)
{
    struct flock lock
    {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The regular file at path, opened without following a link and without blocking (a named
// pipe put there would block an open for ever); -1 for anything else.
int OpenRegularFile(const std::string& path, int mode)
{
    struct stat named
    {};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    const int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened
    {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
    {
        close(fd);
        return -1;
    }
    return fd;
}

// True when path still names the file open as fd.
bool StillNamed(int fd, const std::string& path)
{
    struct stat opened
    {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

std::string EntryText(const SourceEntry& entry)
{
    return entry.address + "\n" + entry.name;
}

std::optional<SourceEntry> ReadEntry(int fd)
{
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || info.st_size < 3 || info.st_size > kMaxEntryBytes)
        return std::nullopt;
    std::string text(static_cast<size_t>(info.st_size), '\0');
    if (pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        return std::nullopt;
    const size_t newline = text.find('\n');
    if (newline == 0 || newline == std::string::npos || newline + 1 == text.size())
        return std::nullopt;
    return SourceEntry{text.substr(newline + 1), text.substr(0, newline)};
}

// Removes a socket that the stale entry named, when it is a sender's socket of this folder
// that nobody listens on any more: a live sender's socket stays, whatever the entry says.
void RemoveDeadSocket(const std::string& folder, const std::string& address)
{
    const std::string prefix = folder + "/" + kSocketPrefix;
    if (address.rfind(prefix, 0) != 0 || !EndsWith(address, kSocketSuffix) ||
        address.find('/', prefix.size()) != std::string::npos)
        return;
    struct stat info
    {};
    if (lstat(address.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && !HasListener(address))
        unlink(address.c_str());
}

// Removes the entry at path, and the socket it names, when its sender is dead. Returns once the
// name is free or held by a live entry.
void RemoveIfStale(const std::string& folder, const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDWR);
    if (fd < 0)
        return;
    bool turn = false;
    for (int attempt = 0; attempt < kRemovalTurnAttempts; ++attempt)
    {
        if ((turn = SetLock(fd, F_WRLCK, kRemovalByte)))
            break;
        std::this_thread::sleep_for(kRemovalTurnPause);
    }
    // The file must still be the one under the name: an earlier remover may have replaced it.
    if (turn && SetLock(fd, F_WRLCK, kLifeByte) && StillNamed(fd, path))
    {
        const auto entry = ReadEntry(fd);
        unlink(path.c_str());
        if (entry)
            RemoveDeadSocket(folder, entry->address);
    }
    close(fd);  // lets go of both locks
}

enum class EntryState
{
    Live,
    Stale,
    Absent,  // nothing there, or not an entry file
};

struct EntryLookup
{
    EntryState state = EntryState::Absent;
    std::optional<SourceEntry> entry;  // for a live entry, when it reads as one
};

EntryLookup LookUp(const std::string& path)
{
    EntryLookup result;
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return result;
    if (IsLocked(fd, kLifeByte))
    {
        result.state = EntryState::Live;
        result.entry = ReadEntry(fd);
    }
    else
    {
        result.state = EntryState::Stale;
    }
    close(fd);
    return result;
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

std::string Hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// 128 bits of FNV-1a, over the bytes forwards and backwards.
std::string NameDigest(const std::string& name)
{
    uint64_t forwards = 14695981039346656037ull, backwards = 14695981039346656037ull;
    for (size_t i = 0; i < name.size(); ++i)
    {
        forwards = (forwards ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
        backwards = (backwards ^ static_cast<unsigned char>(name[name.size() - 1 - i])) * 1099511628211ull;
    }
    return Hex(forwards) + Hex(backwards);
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
    // "~" is never a byte of an escaped name, so a digest cannot pose as one.
    if (file.size() > kMaxEscapedNameBytes)
        file = "~" + NameDigest(sourceName);
    return file + kEntrySuffix;
}

std::string NewSocketPath(const std::string& folder)
{
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard lock(mutex);
    const uint64_t random = (uint64_t{device()} << 32) | device();
    return folder + "/" + kSocketPrefix + Hex(random) + kSocketSuffix;
}

std::unique_ptr<SourceRegistration> SourceRegistration::Claim(const std::string& folder, const SourceEntry& entry)
{
    const std::string text = EntryText(entry);
    if (entry.name.empty() || entry.address.empty() || entry.address.find('\n') != std::string::npos ||
        text.size() > static_cast<size_t>(kMaxEntryBytes))
        return nullptr;
    const std::string path = folder + "/" + EntryFileName(entry.name);
    // The entry is written and locked under a private name first, then linked under its real
    // name, which fails when the name exists: finders never see a half-written or unlocked entry.
    const std::string temporary = UniqueTemporaryPath(folder);
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    bool claimed = SetLock(fd, F_WRLCK, kLifeByte) && WriteWhole(fd, text);
    if (claimed)
    {
        claimed = link(temporary.c_str(), path.c_str()) == 0;
        if (!claimed && errno == EEXIST)
        {
            RemoveIfStale(folder, path);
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
    std::vector<std::string> stale;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return sources;
    while (const dirent* item = readdir(dir))
    {
        const std::string fileName = item->d_name;
        if (fileName.empty() || fileName[0] == '.' || !EndsWith(fileName, kEntrySuffix))
            continue;
        const std::string path = folder + "/" + fileName;
        auto lookup = LookUp(path);
        // An entry only counts under the file name that its own name gives, so a file put there
        // by hand cannot pose as another source.
        if (lookup.state == EntryState::Live && lookup.entry && EntryFileName(lookup.entry->name) == fileName)
            sources.push_back(std::move(*lookup.entry));
        else if (lookup.state == EntryState::Stale)
            stale.push_back(path);
    }
    closedir(dir);
    for (const auto& path : stale)
        RemoveIfStale(folder, path);
    std::sort(sources.begin(), sources.end(),
              [](const SourceEntry& a, const SourceEntry& b) { return a.name < b.name; });
    return sources;
}

std::optional<SourceEntry> FindLiveSource(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + EntryFileName(name);
    auto lookup = LookUp(path);
    if (lookup.state == EntryState::Stale)
        RemoveIfStale(folder, path);
    if (lookup.state != EntryState::Live || !lookup.entry || lookup.entry->name != name)
        return std::nullopt;
    return lookup.entry;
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
