#include "Finder.h"

#include <chrono>

#include "Environment.h"

namespace ndi_layer
{

namespace
{

// How often the folder is rescanned when no change was signalled, so that a missed event
// delays a change by no more than this.
constexpr int kRescanMs = 200;

bool SameSources(const std::vector<SourceEntry>& a, const std::vector<SourceEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].address != b[i].address)
            return false;
    return true;
}

}  // namespace

std::unique_ptr<Finder> Finder::Create(const NDIlib_find_create_t& settings)
{
    if (FailureRequested("finder"))
        return nullptr;
    std::string folder = RegistryFolder();
    if (folder.empty())
        return nullptr;
    return std::unique_ptr<Finder>(new Finder(std::move(folder), settings.show_local_sources));
}

Finder::Finder(std::string folder, bool showLocalSources)
    : folder_(std::move(folder)), showLocalSources_(showLocalSources), watcher_(folder_)
{}

bool Finder::Rescan()
{
    // Every source of this transport runs on this machine, so without local sources none shows.
    auto sources = showLocalSources_ ? ListLiveSources(folder_) : std::vector<SourceEntry>{};
    if (SameSources(sources, seen_))
        return false;
    seen_ = std::move(sources);
    return true;
}

bool Finder::WaitForSources(uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (Rescan())
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        watcher_.WaitForEvent(static_cast<int>(std::min<long long>(left, kRescanMs)));
    }
}

const NDIlib_source_t* Finder::CurrentSources(uint32_t* count)
{
    Rescan();
    published_ = seen_;
    array_.clear();
    for (const auto& source : published_)
        array_.push_back(NDIlib_source_t{source.name.c_str(), source.address.c_str()});
    if (count)
        *count = static_cast<uint32_t>(array_.size());
    return array_.empty() ? nullptr : array_.data();
}

}  // namespace ndi_layer
