#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <memory>

#include "AudioBlockConverter.h"
#include "Frames.h"

namespace multiviewer
{

class IAudioDeviceSetting;

// Plays blocks of interleaved 32-bit float audio on a local playback device through SDL's queued
// audio. Opens the device that the AudioPlaybackDevice setting names (the default one when it is
// empty), falling back to the default device; a device that cannot be opened is forgotten in the
// settings, so later sinks go straight to the default. Used by one thread at a time.
class CSdlAudioSink
{
public:
    // Opens and starts the device for blocks of `channels` at `frequency` Hz, on the device that
    // the setting names. SDL's audio subsystem must be started; when no device opens, or the
    // layout cannot be played (CAudioBlockConverter::IsPlayableLayout), the sink stays silent.
    CSdlAudioSink(int channels, int frequency, IAudioDeviceSetting& device);
    ~CSdlAudioSink();

    CSdlAudioSink(const CSdlAudioSink&) = delete;
    CSdlAudioSink& operator=(const CSdlAudioSink&) = delete;

    // Converts one block (interleaved float, or mono in either layout) to the device's layout and
    // queues it, cut at about 200 ms. Returns 0 when it was queued or skipped because the device
    // already holds that much, and -1 for a silent sink, a refused block or a failure of SDL. The
    // first block refused for its rate or channel count is named in a WARNING; later ones are not.
    int QueueAudio(const AudioFrame& block);

    // Bytes per sample of an SDL audio format; 0, with an error logged, for a format it does not know.
    static int GetSampleSize(SDL_AudioFormat format);

    // 0 when no device could be opened.
    SDL_AudioDeviceID GetDevice() const { return m_device; }
    const SDL_AudioSpec& GetSpec() const { return m_spec; }

private:
    SDL_AudioDeviceID OpenDevice(IAudioDeviceSetting& setting);
    void LogSkippedBlocks();
    void WarnUnplayable(int channels, int rate);

    SDL_AudioSpec m_spec{};  // before the open the wanted spec, afterwards the obtained one
    SDL_AudioDeviceID m_device = 0;
    int32_t m_sampleSize = 0;
    std::unique_ptr<CAudioBlockConverter> m_converter;  // made on the first block
    uint32_t m_queueLimitBytes = 0;
    int64_t m_skippedBlocks = 0;  // skipped since the last block that was queued
    bool m_unplayableWarned = false;
};

}  // namespace multiviewer
