/*
 * Keeps one process-wide map from each source to its texture and the render interface that loaded
 * it. ReleaseAll can then hand each handle back to its owner before it clears the map and advances
 * the generation.
 */
#include "TextureCache.h"

#include "Rml/Log.h"

namespace Rml
{

TextureCache& TextureCache::Instance()
{
    static TextureCache cache;
    return cache;
}

const TextureCache::Texture& TextureCache::Get(const String& source, RenderInterface* render_interface)
{
    auto it = entries_.find(source);
    // A hit returns the cached texture, even a failed load. With no render interface, a miss
    // returns a shared empty texture and caches nothing, so a later call with an interface still
    // loads it.
    if (it != entries_.end() || !render_interface)
    {
        static const Texture none;
        return it != entries_.end() ? it->second.texture : none;
    }
    Entry entry;
    entry.owner = render_interface;
    if (!render_interface->LoadTexture(entry.texture.handle, entry.texture.dimensions, source))
    {
        Log::Message(Log::LT_WARNING, "Texture %s could not be loaded", source.c_str());
        entry.texture = {};
    }
    return entries_.emplace(source, entry).first->second.texture;
}

void TextureCache::ReleaseAll()
{
    for (auto& [source, entry] : entries_)
        if (entry.texture.handle && entry.owner)
            entry.owner->ReleaseTexture(entry.texture.handle);
    entries_.clear();
    ++generation_;
}

}  // namespace Rml
