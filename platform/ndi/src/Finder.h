// Discovery: lists the live sources of the registry folder and waits for that list to change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NDIlib.h"
#include "Registry.h"

namespace ndi_layer
{

class Finder
{
public:
    // nullptr when creation is switched to fail or there is no registry folder.
    static std::unique_ptr<Finder> Create(const NDIlib_find_create_t& settings);

    bool WaitForSources(uint32_t timeoutMs);
    const NDIlib_source_t* CurrentSources(uint32_t* count);

private:
    Finder(std::string folder, bool showLocalSources);
    // Rescans; true when the list differs from the one last seen.
    bool Rescan();

    const std::string folder_;
    const bool showLocalSources_;
    RegistryWatcher watcher_;
    std::vector<SourceEntry> seen_;       // the list at the last rescan
    std::vector<SourceEntry> published_;  // the texts behind the last returned array
    std::vector<NDIlib_source_t> array_;
};

}  // namespace ndi_layer
