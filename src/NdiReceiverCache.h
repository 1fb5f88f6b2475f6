#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <NDIlib.h>

#include "Frames.h"
#include "Singleton.h"

namespace multiviewer
{

class CNdiReceiver;
class CPinnedMemoryManger;
struct TallyState;

// Owns every network connection of the process. Receivers with the same source name, quality
// and audio-only choice share one connection, which has its own threads: one that waits for the
// source to show up, one that turns tally metadata into the receivers' tally flags and one that
// captures audio a thirtieth of a second at a time, meters it and hands each receiver that
// wants audio a copy. Video is pulled: compose workers capture the latest picture on request.
// A connection whose last receiver leaves is torn down on a thread of its own.
class CNdiReceiverCache : public CSingleton<CNdiReceiverCache>
{
public:
    // The cache, created on first use. Its connections look sources up in the finder until the
    // cache is destroyed, so the finder is created first: services created earlier are
    // destroyed later at process exit.
    static CNdiReceiverCache* Instance();

    CNdiReceiverCache();
    // Tears down the connections still open and waits for the teardowns still running.
    ~CNdiReceiverCache() override;

    void RegisterNdiReceiver(CNdiReceiver* receiver);
    void UnregisterNdiReiver(CNdiReceiver* receiver);
    // The latest picture of the receiver's connection into frame; unchanged while the
    // connection is not up. False when the receiver is not registered.
    bool CaptureVideo(CNdiReceiver* receiver, VideoFrame& frame, NDIlib_frame_format_type_e fieldType);
    // True when the network layer decodes received video straight into blocks of the
    // page-locked pool, so the GPU compositor uploads them without a copy. Decided at
    // construction: the GPU render device in effect (ActiveRenderDevice 1) makes the pool.
    bool IsGpuMode() const { return m_pool != nullptr; }
    // The page-locked pool of GPU mode, else null. It lives as long as a connection or a captured
    // frame still uses its blocks.
    std::shared_ptr<CPinnedMemoryManger> GetPinnedPool() const { return m_pool; }

    // The network layer's video allocator in GPU mode, with the pool as context: UYVY (and UYVA,
    // taken without its alpha plane) pictures go into pool blocks holding one reference for the
    // network layer; other formats are refused.
    static bool AllocateVideoBuffer(void* pool, NDIlib_video_frame_v2_t* frame);
    static bool FreeVideoBuffer(void* pool, const NDIlib_video_frame_v2_t* frame);
    // Returns once no connection is being torn down, so all of their threads have ended.
    void WaitForTeardowns();

private:
    struct CacheKey
    {
        std::string Name;
        bool LowQuality = false;
        bool AudioOnly = false;
        bool operator==(const CacheKey&) const = default;
    };
    struct CacheKeyHash
    {
        size_t operator()(const CacheKey& key) const;
    };
    struct CacheEntry;
    using EntryPointer = std::unique_ptr<CacheEntry>;

    void ConnectThread(CacheEntry& entry);
    bool Connect(CacheEntry& entry);
    void MetadataThread(CacheEntry& entry);
    void AudioThread(CacheEntry& entry);
    // Levels to every receiver of the entry, a copy of the chunk to those that want audio.
    void FanOutAudio(CacheEntry& entry, const AudioFrame& chunk, const std::vector<float>& levels);
    void FanOutTally(CacheEntry& entry, const TallyState& tally);
    void TeardownThread(EntryPointer entry);
    static void DestroyEntry(CacheEntry& entry);

    // Made before any connection and released after the last of them, since connections and
    // frames give blocks back to it.
    std::shared_ptr<CPinnedMemoryManger> m_pool;
    std::shared_mutex m_lock;  // over both maps and every entry's receiver list
    std::unordered_map<CacheKey, EntryPointer, CacheKeyHash> m_entries;
    std::unordered_map<const CNdiReceiver*, CacheEntry*> m_receivers;

    // Teardowns run on detached threads; the destructor waits until none is left, since they
    // still use the network library and the log, which end with the process.
    std::mutex m_teardownMutex;
    std::condition_variable m_teardownsDone;
    int m_teardownsRunning = 0;
};

}  // namespace multiviewer
