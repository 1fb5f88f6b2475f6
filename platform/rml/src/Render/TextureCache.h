#pragma once

#include <unordered_map>

#include "Rml/RenderInterface.h"

namespace Rml
{

// Every texture named by a source string ("gui/img/x.svg", "video://3"), shared by all
// documents so that one source is one texture. Loaded on first use through the render
// interface; emptied only by ReleaseTextures, after which sources load again when next used.
class TextureCache
{
public:
    struct Texture
    {
        TextureHandle handle = 0;
        Vector2i dimensions;
    };

    static TextureCache& Instance();

    // The texture of the source; handle 0 when it cannot be loaded (tried again only after
    // the next ReleaseAll).
    const Texture& Get(const String& source, RenderInterface* render_interface);
    void ReleaseAll();
    // Grows on every ReleaseAll: geometry made with older handles must be made again.
    unsigned Generation() const { return generation_; }

private:
    struct Entry
    {
        Texture texture;
        RenderInterface* owner = nullptr;
    };
    std::unordered_map<String, Entry> entries_;
    unsigned generation_ = 0;
};

}  // namespace Rml
