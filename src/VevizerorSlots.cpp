#include "VevizerorSlots.h"

#include "MultiTransmitterGpu.h"
#include "RenderDevice.h"
#include "Settings.h"
#include "ShownName.h"

#include <easylogging++.h>

#include <algorithm>
#include <mutex>

namespace multiviewer
{
namespace
{

// A cell that shows the same source in the new record goes on with the live record's recorder:
// the new record may be a copy made before the recorder started (which would drop it) or after
// it ended (which would bring it back).
void KeepLiveRecordings(const VevizerorSettings& live, VevizerorSettings& incoming)
{
    const size_t cells = std::min(live.Sources.size(), incoming.Sources.size());
    for (size_t i = 0; i < cells; ++i)
    {
        if (incoming.Sources[i].SourceName == live.Sources[i].SourceName)
            incoming.Sources[i].Recording = live.Sources[i].Recording;
    }
}

}  // namespace

CompositorFactory RenderDeviceCompositorFactory(std::function<IVideoTextureOverrides*()> textures)
{
    return [textures = std::move(textures)](int slot, VevizerorSettings& live,
                                            const std::string& name) -> std::unique_ptr<CMultiTransmitter> {
        if (ActiveRenderDevice == 1)
            return std::make_unique<CMultiTransmitterGpu>(slot, &live, name, textures ? textures() : nullptr);
        return std::make_unique<CMultiTransmitter>(&live, name);
    };
}

CVevizerorSlots::CVevizerorSlots(CSettings& settings, CompositorFactory factory)
    : m_settings(settings), m_factory(std::move(factory))
{}

CVevizerorSlots::~CVevizerorSlots()
{
    DestroyTransmitters();
}

VevizerorSettings& CVevizerorSlots::GetVevizerorSettings(int slot)
{
    return m_settings.Vevizerors.at(static_cast<size_t>(slot));
}

void CVevizerorSlots::StartAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        ApplyVevizeror(slot, VevizerorSettings(0));
}

void CVevizerorSlots::StartMissing()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (!GetTransmitter(slot))
            ApplyVevizeror(slot, GetVevizerorSettings(slot));
    }
}

void CVevizerorSlots::DestroyTransmitters()
{
    for (auto& compositor : m_compositors)
        compositor.reset();
}

bool CVevizerorSlots::SetVevizeror(int slot, const VevizerorSettings& record)
{
    VevizerorSettings& live = GetVevizerorSettings(slot);
    const VevizerorSettings previous = live;
    VevizerorSettings incoming = record;
    KeepLiveRecordings(live, incoming);
    if (incoming.Name.empty())
        incoming.Name = "multiviewer " + std::to_string(slot + 1);
    {
        // The slot's compositor reads the record from its own threads.
        std::unique_lock<std::mutex> lock;
        if (CMultiTransmitter* compositor = GetTransmitter(slot))
            lock = compositor->LockSettings();
        live = std::move(incoming);
    }
    const bool changed = CarryOverlayFlags(slot, previous);
    // Saved after the carried-over flags are in, so the file holds what the slot shows.
    m_settings.Save();
    return ApplyCompositor(slot, changed);
}

bool CVevizerorSlots::ApplyVevizeror(int slot, const VevizerorSettings& previous)
{
    return ApplyCompositor(slot, CarryOverlayFlags(slot, previous));
}

bool CVevizerorSlots::CarryOverlayFlags(int slot, const VevizerorSettings& previous)
{
    VevizerorSettings& live = GetVevizerorSettings(slot);
    const bool changed = !GetTransmitter(slot) || previous != live;
    if (changed && previous.Layout != 0)
    {
        std::unique_lock<std::mutex> lock;
        if (CMultiTransmitter* compositor = GetTransmitter(slot))
            lock = compositor->LockSettings();
        const size_t cells = std::min(previous.Sources.size(), live.Sources.size());
        for (size_t i = 0; i < cells; ++i)
        {
            live.Sources[i].ShowAudioMeter = previous.Sources[i].ShowAudioMeter;
            live.Sources[i].ShowTallyIndicator = previous.Sources[i].ShowTallyIndicator;
            live.Sources[i].ShowSourceName = previous.Sources[i].ShowSourceName;
        }
    }
    return changed;
}

bool CVevizerorSlots::ApplyCompositor(int slot, bool changed)
{
    VevizerorSettings& live = GetVevizerorSettings(slot);
    std::unique_ptr<CMultiTransmitter>& compositor = m_compositors.at(static_cast<size_t>(slot));
    if (live.Layout == 0)
    {
        compositor.reset();
        return false;
    }
    if (!changed)
    {
        compositor->UpdateSettings(live);
        return false;
    }
    compositor.reset();
    // Only the start of a name reaches the network and the log: the compositor is named with the
    // bounded start the views show, so a huge stored name is not copied and formatted again.
    compositor = m_factory(slot, live, live.Name.empty() ? std::to_string(slot) : ShownName(live.Name));
    if (!compositor)
    {
        LOG(ERROR) << "No compositor could be made for multiview " << slot + 1;
        return false;
    }
    compositor->Start();
    compositor->UpdateSettings(live);
    return true;
}

}  // namespace multiviewer
