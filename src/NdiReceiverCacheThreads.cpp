// The threads of one shared connection: connect, metadata, audio, and its teardown.
#include <cmath>
#include <thread>
#include <vector>

#include <easylogging++.h>

#include "AudioLevels.h"
#include "IntervalTimer.h"
#include "NdiFinder.h"
#include "NdiReceiverCacheEntry.h"
#include "TallyMetadata.h"

namespace multiviewer
{
namespace
{

// The connect thread looks for the source again every 100 ms; the metadata wait bounds how long
// that thread takes to notice Stop.
constexpr auto kConnectRetryPause = std::chrono::milliseconds(100);
constexpr uint32_t kMetadataWaitMs = 100;
constexpr uint32_t kAudioOnlyWaitMs = 2000;
// Thirty chunks a second at 48 kHz give 48000 / 30 = 1600 samples each, the size asked for before
// any audio has arrived.
constexpr double kAudioChunksPerSecond = 30.0;
constexpr int kAudioTimerMarginMs = 1;
constexpr int kDefaultSamplesPerChunk = 1600;  // 48 kHz
// Sample rates beyond this are not believed: a peer must not make us ask for huge chunks.
constexpr int kMaxSampleRate = 384000;

NDIlib_recv_bandwidth_e BandwidthFor(bool lowQuality, bool audioOnly)
{
    // Audio-only wins over the quality choice.
    if (audioOnly)
        return NDIlib_recv_bandwidth_audio_only;
    return lowQuality ? NDIlib_recv_bandwidth_lowest : NDIlib_recv_bandwidth_highest;
}

}  // namespace

void CNdiReceiverCache::ConnectThread(CacheEntry& entry)
{
    // Retries until the finder lists the source or the entry is stopped; on success it starts the
    // other two threads and ends, so they only ever see published instances.
    while (!entry.Stop)
    {
        if (Connect(entry))
        {
            entry.MetadataThread = std::thread(&CNdiReceiverCache::MetadataThread, this, std::ref(entry));
            entry.AudioThread = std::thread(&CNdiReceiverCache::AudioThread, this, std::ref(entry));
            return;
        }
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + kConnectRetryPause);
    }
}

bool CNdiReceiverCache::Connect(CacheEntry& entry)
{
    CNdiFinder* finder = CNdiFinder::Instance();
    if (finder == nullptr)
        return false;
    // The finder's lock stays held until the return, so the found source stays in the map while
    // the receiver is created from it.
    std::shared_lock lock(finder->GetSourcesLock());
    const NdiSourceMap& sources = finder->GetSources();
    const auto found = sources.find(entry.Name);
    if (found == sources.end())
        return false;

    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to = found->second.ToNdi();
    settings.color_format = NDIlib_recv_color_format_fastest;
    settings.bandwidth = BandwidthFor(entry.LowQuality, entry.AudioOnly);
    settings.allow_video_fields = false;
    settings.p_ndi_recv_name = nullptr;
    NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
    if (receiver == nullptr)
        return false;
    // In GPU mode pictures are decoded straight into page-locked blocks.
    const bool pooled = m_pool && !entry.AudioOnly;
    if (pooled)
        NDIlib_recv_set_video_allocator(receiver, m_pool.get(), AllocateVideoBuffer, FreeVideoBuffer);
    // An audio-only connection gets no frame sync and no pooled allocator; its audio is captured
    // from the receiver directly.
    NDIlib_framesync_instance_t frameSync = entry.AudioOnly ? nullptr : NDIlib_framesync_create(receiver);
    // The picture is attached before the instances are published, so a capture that sees FrameSync
    // set finds it attached.
    entry.Picture.Attach(receiver, frameSync, pooled ? m_pool : nullptr);
    entry.FrameSync = frameSync;
    entry.Receiver = receiver;
    return true;
}

void CNdiReceiverCache::MetadataThread(CacheEntry& entry)
{
    NDIlib_recv_instance_t receiver = entry.Receiver;
    while (!entry.Stop)
    {
        NDIlib_metadata_frame_t metadata;
        // With no video or audio buffers passed, only metadata frames need freeing; other results,
        // such as a timeout, loop back to check Stop.
        if (NDIlib_recv_capture_v3(receiver, nullptr, nullptr, &metadata, kMetadataWaitMs) !=
            NDIlib_frame_type_metadata)
            continue;
        if (metadata.p_data != nullptr && metadata.length > 0)
        {
            if (const auto tally = ParseTallyMetadata({metadata.p_data, static_cast<size_t>(metadata.length)}))
                FanOutTally(entry, *tally);
        }
        NDIlib_recv_free_metadata(receiver, &metadata);
    }
}

void CNdiReceiverCache::AudioThread(CacheEntry& entry)
{
    NDIlib_recv_instance_t receiver = entry.Receiver;
    NDIlib_framesync_instance_t frameSync = entry.FrameSync;
    CIntervalTimer timer(kAudioChunksPerSecond, kAudioTimerMarginMs);
    int samplesPerChunk = kDefaultSamplesPerChunk;
    std::vector<float> levels;  // reused from chunk to chunk
    while (!entry.Stop)
    {
        timer.BeginTick();
        NDIlib_audio_frame_v3_t received;
        bool captured = false;
        if (entry.AudioOnly)
        {
            captured = NDIlib_recv_capture_v3(receiver, nullptr, &received, nullptr, kAudioOnlyWaitMs) ==
                       NDIlib_frame_type_audio;
        }
        else
        {
            // Zero sample rate and channel count take the source's own; this call does not block,
            // so the timer below paces the loop.
            NDIlib_framesync_capture_audio_v2(frameSync, &received, 0, 0, samplesPerChunk);
            captured = true;
        }
        AudioFrame chunk;
        if (captured && ComputeAudioLevels(received, chunk, levels))
        {
            // Rates outside 1 to 384000 keep the previous size; otherwise it follows the source,
            // e.g. 32000 / 30 = 1066.7, rounded up to 1067.
            if (received.sample_rate > 0 && received.sample_rate <= kMaxSampleRate)
                samplesPerChunk = static_cast<int>(std::ceil(received.sample_rate / kAudioChunksPerSecond));
            FanOutAudio(entry, chunk, levels);
            // Receivers were handed copies, so the chunk's own samples are freed here.
            chunk.FreeSamples();
        }
        // The blocking capture paces the audio-only loop by itself; only the frame-sync path waits
        // for the timer.
        if (entry.AudioOnly)
        {
            if (captured)
                NDIlib_recv_free_audio_v3(receiver, &received);
        }
        else
        {
            NDIlib_framesync_free_audio_v2(frameSync, &received);
            timer.WaitForNextTick();
        }
    }
}

void CNdiReceiverCache::DestroyEntry(CacheEntry& entry)
{
    // Each loop of the three threads polls Stop, so each ends within one wait: 100 ms for
    // metadata, one tick or up to 2 s of capture for audio.
    entry.Stop = true;
    // The connect thread first: once it has ended, no other thread or instance can appear.
    for (std::thread* thread : {&entry.ConnectThread, &entry.MetadataThread, &entry.AudioThread})
    {
        if (thread->joinable())
            thread->join();
    }
    // The instances go once no frame shows one of their pictures any more.
    entry.FrameSync = nullptr;
    entry.Receiver = nullptr;
    entry.Picture.Detach();
}

}  // namespace multiviewer
