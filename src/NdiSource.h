#pragma once

#include <string>
#include <unordered_map>

#include <NDIlib.h>

namespace multiviewer
{

// A source as discovery reports it, with copies of its two texts, so that it stays valid for
// as long as the record lives.
struct NdiSource
{
    std::string Name;
    std::string UrlAddress;

    // The library's view of the record; valid while the record is alive and unchanged.
    NDIlib_source_t ToNdi() const { return {Name.c_str(), UrlAddress.c_str()}; }
};

// Sources by full name ("HOST (name)").
using NdiSourceMap = std::unordered_map<std::string, NdiSource>;

// Copies a discovery list into a map; a later source with the same name replaces an earlier one.
inline void FillSourceMap(NdiSourceMap& map, const NDIlib_source_t* sources, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const NDIlib_source_t& source = sources[i];
        if (source.p_ndi_name == nullptr)
            continue;
        map[source.p_ndi_name] = NdiSource{source.p_ndi_name, source.p_url_address ? source.p_url_address : ""};
    }
}

}  // namespace multiviewer
