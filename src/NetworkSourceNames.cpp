#include "NetworkSourceNames.h"

#include <shared_mutex>

#include "NdiFinder.h"
#include "SourceNames.h"
#include "StringHelpers.h"

namespace multiviewer
{

std::vector<std::string> CopyNetworkSourceNames(CNdiFinder& finder, const std::string& upperFilter)
{
    std::vector<std::string> names;
    // One buffer for every upper-case copy: the list is rebuilt on each keystroke of a filter.
    std::string upperName;
    std::shared_lock lock(finder.GetSourcesLock());
    const NdiSourceMap& sources = finder.GetSources();
    names.reserve(sources.size());
    for (const auto& [name, source] : sources)
    {
        if (name.find(RetransmitMarker) != std::string::npos)
            continue;
        if (!upperFilter.empty())
        {
            upperName.assign(name);
            if (ToUpper(upperName).find(upperFilter) == std::string::npos)
                continue;
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace multiviewer
