// The registry folder in which senders announce their sources. Each source is one file, named
// after the source, that its sender creates exclusively and keeps locked for its life: a taken
// name cannot be claimed twice, and the lock vanishes with a crashed sender, so finders never
// list a source whose sender is gone, and whoever comes across such a stale entry removes it
// with the socket it names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ndi_layer
{

struct SourceEntry
{
    std::string name;     // "HOST (name)", any bytes but zero
    std::string address;  // path of the sender's listening socket
};

// One announced source; withdrawn when destroyed.
class SourceRegistration
{
public:
    // Announces the source; nullptr when a live sender already holds the name, something that
    // is not an entry lies under its file name, or the folder is not writable. A stale entry of
    // a dead sender is replaced.
    static std::unique_ptr<SourceRegistration> Claim(const std::string& folder, const SourceEntry& entry);
    ~SourceRegistration();
    SourceRegistration(const SourceRegistration&) = delete;
    SourceRegistration& operator=(const SourceRegistration&) = delete;

private:
    SourceRegistration(std::string path, int lockedFd) : path_(std::move(path)), fd_(lockedFd) {}
    std::string path_;
    int fd_;
};

// The file name that stands for a source name: safe bytes kept and every other byte as %XX
// when that is short enough, else a digest of the name. Never contains "/".
std::string EntryFileName(const std::string& sourceName);

// A socket path in the folder that no other sender, living or dead, has used.
std::string NewSocketPath(const std::string& folder);

// Every source whose sender is alive, sorted by name. Stale entries met on the way are removed.
std::vector<SourceEntry> ListLiveSources(const std::string& folder);

// The live source of this name, if any. A stale entry under its name is removed.
std::optional<SourceEntry> FindLiveSource(const std::string& folder, const std::string& name);

// Wakes a waiting finder when entries come and go in the folder. Sender deaths show up as the
// close of their entry file; a periodic rescan by the caller covers anything missed.
class RegistryWatcher
{
public:
    explicit RegistryWatcher(const std::string& folder);
    ~RegistryWatcher();
    RegistryWatcher(const RegistryWatcher&) = delete;
    RegistryWatcher& operator=(const RegistryWatcher&) = delete;

    // Waits up to timeoutMs for an event in the folder; drains what arrived.
    void WaitForEvent(int timeoutMs);

private:
    int fd_ = -1;
};

}  // namespace ndi_layer
