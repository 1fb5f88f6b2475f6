/*
 * Keeps the bookkeeping of shared connections: receivers are keyed by source name, quality and
 * audio-only choice, and the first receiver of a key creates an entry whose connect thread is
 * started under the lock. Both maps and each entry's receiver list sit under one shared mutex:
 * register and unregister take it exclusively, while video capture and the audio and tally
 * fan-outs called from connection threads take it shared. When the last receiver of an entry
 * leaves, the entry is pulled out of the map and destroyed on a detached thread that is counted,
 * so the destructor can wait for all of them. In GPU mode the static allocator pair lets the
 * network layer decode into blocks of the page-locked pool.
 */
#include "NdiReceiverCache.h"

#include <algorithm>
#include <thread>

#include <easylogging++.h>

#include "AudioLevels.h"
#include "NdiReceiverCacheEntry.h"
#include "NdiFinder.h"
#include "NdiReceiver.h"
#include "PinnedMemoryManager.h"
#include "RenderDevice.h"
#include "TallyMetadata.h"

namespace multiviewer
{
namespace
{

// Folds each byte in by XOR and then a multiply, so equal byte runs give equal hashes and an empty
// name hashes to the start value.
uint64_t Fnv1a(const void* data, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

size_t CNdiReceiverCache::CacheKeyHash::operator()(const CacheKey& key) const
{
    // Both flags go through the same one-byte hash, so a key with only LowQuality set and one with
    // only AudioOnly set hash alike; operator== still tells them apart.
    const uint8_t lowQuality = key.LowQuality ? 1 : 0;
    const uint8_t audioOnly = key.AudioOnly ? 1 : 0;
    return static_cast<size_t>(Fnv1a(key.Name.data(), key.Name.size()) ^ Fnv1a(&lowQuality, 1) ^ Fnv1a(&audioOnly, 1));
}

CNdiReceiverCache* CNdiReceiverCache::Instance()
{
    CNdiFinder::Instance();
    return CSingleton<CNdiReceiverCache>::Instance();
}

CNdiReceiverCache::CNdiReceiverCache()
{
    if (ActiveRenderDevice == 1)
        m_pool = std::make_shared<CPinnedMemoryManger>();
}

bool CNdiReceiverCache::AllocateVideoBuffer(void* pool, NDIlib_video_frame_v2_t* frame)
{
    const bool alpha = frame->FourCC == NDIlib_FourCC_video_type_UYVA;
    if ((frame->FourCC != NDIlib_FourCC_video_type_UYVY && !alpha) || frame->xres <= 0 || frame->yres <= 0)
    {
        frame->line_stride_in_bytes = 0;
        frame->p_data = nullptr;
        return false;
    }
    auto* blocks = static_cast<CPinnedMemoryManger*>(pool);
    // Computed in 64 bits so large sizes do not overflow int: 1920 x 1080 UYVY needs 1080 x 1920 x
    // 2 = 4,147,200 bytes and UYVA twice that, while the stride stays xres x 2.
    const uint64_t bytes = uint64_t(frame->yres) * uint64_t(frame->xres) * 2 * (alpha ? 2 : 1);
    frame->line_stride_in_bytes = frame->xres * 2;
    frame->p_data = static_cast<uint8_t*>(blocks->GetMemoryBlock(bytes));
    // Told UYVY, the library writes no alpha plane; the reference taken next is the one
    // FreeVideoBuffer gives back.
    frame->FourCC = NDIlib_FourCC_video_type_UYVY;
    blocks->AddRef(frame->p_data);
    return true;
}

bool CNdiReceiverCache::FreeVideoBuffer(void* pool, const NDIlib_video_frame_v2_t* frame)
{
    static_cast<CPinnedMemoryManger*>(pool)->Release(frame->p_data);
    return true;
}

CNdiReceiverCache::~CNdiReceiverCache()
{
    // Entries are moved out under the lock and destroyed after it is released: DestroyEntry joins
    // the audio and metadata threads, whose fan-outs take the same lock shared and would block
    // behind an exclusive hold.
    std::vector<EntryPointer> remaining;
    {
        std::unique_lock lock(m_lock);
        for (auto& [key, entry] : m_entries)
            remaining.push_back(std::move(entry));
        m_entries.clear();
        m_receivers.clear();
    }
    for (EntryPointer& entry : remaining)
        DestroyEntry(*entry);
    WaitForTeardowns();
}

void CNdiReceiverCache::WaitForTeardowns()
{
    std::unique_lock lock(m_teardownMutex);
    m_teardownsDone.wait(lock, [this] { return m_teardownsRunning == 0; });
}

void CNdiReceiverCache::RegisterNdiReceiver(CNdiReceiver* receiver)
{
    CacheKey key{receiver->GetName(), receiver->IsLowQuality(), receiver->IsAudioOnly()};
    std::unique_lock lock(m_lock);
    auto found = m_entries.find(key);
    if (found != m_entries.end())
    {
        LOG(DEBUG) << "using cached ndi receiver: " << key.Name << key.LowQuality;
    }
    else
    {
        LOG(DEBUG) << "creating new ndi receiver: " << key.Name << key.LowQuality;
        auto entry = std::make_unique<CacheEntry>(key.Name, key.LowQuality, key.AudioOnly);
        // The thread gets a reference to the entry; the entry lives on the heap behind its
        // unique_ptr, so moving the pointer into the map leaves that address unchanged.
        entry->ConnectThread = std::thread(&CNdiReceiverCache::ConnectThread, this, std::ref(*entry));
        found = m_entries.emplace(std::move(key), std::move(entry)).first;
    }
    found->second->Receivers.push_back(receiver);
    m_receivers[receiver] = found->second.get();
}

void CNdiReceiverCache::UnregisterNdiReiver(CNdiReceiver* receiver)
{
    EntryPointer unused;
    {
        std::unique_lock lock(m_lock);
        auto attached = m_receivers.find(receiver);
        if (attached == m_receivers.end())
            return;
        CacheEntry& entry = *attached->second;
        m_receivers.erase(attached);
        std::erase(entry.Receivers, receiver);
        LOG(DEBUG) << "removing ndi receiver: " << entry.Name << entry.LowQuality;
        if (entry.Receivers.empty())
        {
            LOG(DEBUG) << "destroying no longer used ndi receiver: " << entry.Name << entry.LowQuality;
            // The key is rebuilt from the entry's own fields, which are the ones it was stored
            // under.
            auto node = m_entries.extract(CacheKey{entry.Name, entry.LowQuality, entry.AudioOnly});
            unused = std::move(node.mapped());
        }
    }
    if (!unused)
        return;
    {
        // Counted before the thread exists, so a WaitForTeardowns starting meanwhile cannot return
        // before this teardown has run.
        std::lock_guard lock(m_teardownMutex);
        ++m_teardownsRunning;
    }
    std::thread(&CNdiReceiverCache::TeardownThread, this, std::move(unused)).detach();
}

void CNdiReceiverCache::TeardownThread(EntryPointer entry)
{
    DestroyEntry(*entry);
    entry.reset();
    // The last touch of the cache: once the count is down, the destructor may go on.
    std::lock_guard lock(m_teardownMutex);
    --m_teardownsRunning;
    m_teardownsDone.notify_all();
}

bool CNdiReceiverCache::CaptureVideo(CNdiReceiver* receiver, VideoFrame& frame, NDIlib_frame_format_type_e fieldType)
{
    // Shared: captures of different connections run side by side; each connection serialises
    // its own, and register and unregister wait for them.
    std::shared_lock lock(m_lock);
    auto attached = m_receivers.find(receiver);
    if (attached == m_receivers.end())
        return false;
    CacheEntry& entry = *attached->second;
    // Null until the connection is up and always null for an audio-only entry, so such receivers
    // keep frame unchanged while the call still returns true.
    if (entry.FrameSync.load() != nullptr)
        frame = entry.Picture.Capture(fieldType);
    return true;
}

void CNdiReceiverCache::FanOutAudio(CacheEntry& entry, const AudioFrame& chunk, const std::vector<float>& levels)
{
    std::shared_lock lock(m_lock);
    for (CNdiReceiver* receiver : entry.Receivers)
    {
        receiver->SetAudioLevels(levels);
        if (!receiver->IsReceivingAudio())
            continue;
        // Each receiver gets its own copy, freed here when its queue is full; at 30 chunks a
        // second a queue of 100 holds about 3.3 seconds.
        AudioFrame copy = CopyAudioFrame(chunk);
        if (!receiver->GetAudioQueue().TryPush(copy))
            copy.FreeSamples();
    }
}

void CNdiReceiverCache::FanOutTally(CacheEntry& entry, const TallyState& tally)
{
    std::shared_lock lock(m_lock);
    for (CNdiReceiver* receiver : entry.Receivers)
        receiver->SetTally(tally.OnProgram, tally.OnPreview);
}

}  // namespace multiviewer
