#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "MultiTransmitter.h"
#include "VevizerorSettings.h"

namespace multiviewer
{

class CSettings;
class IVideoTextureOverrides;

// Makes the compositor of a slot from its live record and its name; the slots start it.
using CompositorFactory =
    std::function<std::unique_ptr<CMultiTransmitter>(int slot, VevizerorSettings& live, const std::string& name)>;

// The compositor for the render device in effect when it is made (ActiveRenderDevice): the GPU
// compositor for 1, showing its picture through the overrides that textures gives (none when it
// gives null); else the CPU compositor with its previews.
CompositorFactory RenderDeviceCompositorFactory(std::function<IVideoTextureOverrides*()> textures);

// The six multiview slots: each slot's live record (kept in the settings) and the compositor that
// composes it, or none while the slot is empty. Used on the main thread only.
class CVevizerorSlots
{
public:
    static constexpr int kSlotCount = 6;

    CVevizerorSlots(CSettings& settings, CompositorFactory factory);
    // Deletes every compositor.
    ~CVevizerorSlots();

    CVevizerorSlots(const CVevizerorSlots&) = delete;
    CVevizerorSlots& operator=(const CVevizerorSlots&) = delete;

    // Applies every slot as if it had been empty before: each compositor is built anew.
    void StartAll();
    // Applies each slot that has no compositor, so that every non-empty slot composes.
    void StartMissing();
    // Deletes every compositor (each stops and joins its threads).
    void DestroyTransmitters();

    // Replaces every field of the slot's live record with the record's, keeping the running
    // recorders of cells that still show the same source; an empty name becomes "multiviewer
    // N". Saves the settings and applies the slot. True when a new compositor was created.
    bool SetVevizeror(int slot, const VevizerorSettings& record);
    // Keeps, updates, re-creates or deletes the slot's compositor after its live record changed
    // from previous. A re-created multiview keeps the overlay flags of previous by cell index
    // (unless previous was an empty slot). True when a new compositor was created.
    bool ApplyVevizeror(int slot, const VevizerorSettings& previous);

    VevizerorSettings& GetVevizerorSettings(int slot);
    CMultiTransmitter* GetTransmitter(int slot) { return m_compositors.at(static_cast<size_t>(slot)).get(); }

private:
    // Steps of ApplyVevizeror: whether the compositor must be built anew, with the flags carried
    // over when it must; then the compositor's side.
    bool CarryOverlayFlags(int slot, const VevizerorSettings& previous);
    bool ApplyCompositor(int slot, bool changed);

    CSettings& m_settings;
    CompositorFactory m_factory;
    std::array<std::unique_ptr<CMultiTransmitter>, kSlotCount> m_compositors;
};

}  // namespace multiviewer
