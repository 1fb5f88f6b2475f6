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
//
// A block goes into the stream in small pieces, and what comes out of one block is cut at a
// limit, so neither the stream nor the output holds more than about that limit, whatever the
// block's length and however far its rate lies below the device's.
class CAudioBlockConverter
{
public:
    // SDL's resampler reads past its buffers at rates far from the device's, so rates outside
    // the range of real audio are refused, as are channel counts that no source sends.
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 384000;
    static constexpr int kMaxChannels = 64;
    // SDL converts at most eight channels: of a block with more, the first eight (the positions
    // that SDL's channel layouts name) are converted and the others left out.
    static constexpr int kMaxConvertedChannels = 8;

    static bool IsPlayableLayout(int channels, int rate)
    {
        return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
    }

    explicit CAudioBlockConverter(const AudioDeviceLayout& device);
    ~CAudioBlockConverter();

    CAudioBlockConverter(const CAudioBlockConverter&) = delete;
    CAudioBlockConverter& operator=(const CAudioBlockConverter&) = delete;

    // Converts `frames` sample frames of `channels` interleaved floats at `rate` Hz, taking out at
    // most maxBytes; the rest of a longer block is dropped. Returns the number of converted bytes
    // now in Output() (0 while the stream holds them back), or -1 for a layout that cannot be
    // played or a failure of the stream.
    int Convert(const float* samples, int frames, int channels, int rate, int maxBytes);

    const uint8_t* Output() const { return m_output.data(); }

private:
    bool MatchStream(int channels, int rate);
    // The stream's whole device frames, up to `room` bytes, appended to the output at `taken`.
    int TakeOut(int taken, int room);
    // A piece of the block as the stream takes it: the block itself, or its first eight channels.
    const float* StreamPiece(const float* samples, int first, int frames, int channels);

    AudioDeviceLayout m_device;
    SDL_AudioStream* m_stream = nullptr;
    int m_streamChannels = 0;
    int m_streamRate = 0;
    std::vector<uint8_t> m_output;
    std::vector<float> m_piece;  // a piece of a block with more channels than SDL converts
};

}  // namespace multiviewer
