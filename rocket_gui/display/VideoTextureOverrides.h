#pragma once

#include <cstdint>
#include <mutex>

namespace multiviewer
{

// Where a compositor that renders into a GL texture of its own shows it: in place of a video
// slot's texture, drawn by the GUI. The GUI's render interface is the one in the program.
class IVideoTextureOverrides
{
public:
    // From any thread: draw the GL texture in place of the slot's current texture.
    virtual void SetVideoTextureOverride(int slot, int32_t glTexture) = 0;
    // Drops every override that draws the texture. Called before the texture is deleted: GL
    // reuses texture names, so a stale override would show some later texture.
    virtual void RemoveVideoTextureOverride(int32_t glTexture) = 0;
    // Held by the writer of a slot's override texture while it writes it; the GUI brings the
    // texture up to date and draws it only under the same lock. Empty for a slot outside the table.
    virtual std::unique_lock<std::mutex> LockVideoTextureOverride(int slot) = 0;

protected:
    ~IVideoTextureOverrides() = default;
};

}  // namespace multiviewer
