// The registry folder in which senders announce their sources. Each source is one file, named
// after the source, that its sender creates exclusively and keeps locked for its life: a taken
// name cannot be claimed twice, and the lock vanishes with a crashed sender, so finders never
// list a source whose sender is gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ndi_layer
{

struct SourceEntry
{
    std::string name;     // "HOST (name)"
    std::string address;  // path of the sender's listening socket
};

// One announced source; withdrawn when destroyed.
class SourceRegistration
{
public:
    // Announces the source; nullptr when a live sender already holds the name or the folder is
    // not writable. A stale entry of a dead sender is replaced.
    static std::unique_ptr<SourceRegistration> Claim(const std::string& folder, const SourceEntry& entry);
    ~SourceRegistration();
    SourceRegistration(const SourceRegistration&) = delete;
    SourceRegistration& operator=(const SourceRegistration&) = delete;

private:
    SourceRegistration(std::string path, int lockedFd) : path_(std::move(path)), fd_(lockedFd) {}
    std::string path_;
    int fd_;
};

// The file name that stands for a source name: safe bytes kept, every other byte as %XX.
std::string EntryFileName(const std::string& sourceName);

// Every source whose sender is alive, sorted by name.
std::vector<SourceEntry> ListLiveSources(const std::string& folder);

// The live source of this name, if any.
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
