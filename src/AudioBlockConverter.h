#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>

namespace multiviewer
{

// The sample layout of an open playback device.
struct AudioDeviceLayout
{
    SDL_AudioFormat Format = 0;
    int Channels = 0;
    int Frequency = 0;
    int SampleSize = 0;  // bytes per sample of Format

    int FrameBytes() const { return SampleSize * Channels; }
};

// Converts blocks of interleaved 32-bit float samples to a device's layout through one SDL audio
// stream. Everything the stream holds in whole device frames is taken out after each block, so a
// device with more channels or a higher rate than the blocks builds no backlog. A block with
// other channels or another rate than the one before starts a new stream.
class CAudioBlockConverter
{
public:
    explicit CAudioBlockConverter(const AudioDeviceLayout& device);
    ~CAudioBlockConverter();

    CAudioBlockConverter(const CAudioBlockConverter&) = delete;
    CAudioBlockConverter& operator=(const CAudioBlockConverter&) = delete;

    // Converts `frames` sample frames of `channels` interleaved floats at `rate` Hz. Returns the
    // number of converted bytes now in Output() (0 while the stream holds them back), or -1
    // when SDL refuses the layout or the stream fails.
    int Convert(const float* samples, int frames, int channels, int rate);

    const uint8_t* Output() const { return m_output.data(); }

private:
    bool MatchStream(int channels, int rate);

    AudioDeviceLayout m_device;
    SDL_AudioStream* m_stream = nullptr;
    int m_streamChannels = 0;
    int m_streamRate = 0;
    std::vector<uint8_t> m_output;
};

}  // namespace multiviewer
