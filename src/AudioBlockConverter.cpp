#include "AudioBlockConverter.h"

namespace multiviewer
{

CAudioBlockConverter::CAudioBlockConverter(const AudioDeviceLayout& device) : m_device(device) {}

CAudioBlockConverter::~CAudioBlockConverter()
{
    if (m_stream)
        SDL_FreeAudioStream(m_stream);
}

bool CAudioBlockConverter::MatchStream(int channels, int rate)
{
    if (m_stream && channels == m_streamChannels && rate == m_streamRate)
        return true;
    if (m_stream)
        SDL_FreeAudioStream(m_stream);
    m_stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), rate, m_device.Format,
                                  static_cast<Uint8>(m_device.Channels), m_device.Frequency);
    m_streamChannels = channels;
    m_streamRate = rate;
    return m_stream != nullptr;
}

int CAudioBlockConverter::Convert(const float* samples, int frames, int channels, int rate)
{
    // SDL takes at most eight channels; the byte count below must fit an int.
    constexpr int64_t kMaxBlockBytes = 64 * 1024 * 1024;
    if (channels < 1 || channels > 8 || rate <= 0 || frames <= 0 || m_device.FrameBytes() <= 0 ||
        int64_t{frames} * channels * 4 > kMaxBlockBytes)
        return -1;
    if (!MatchStream(channels, rate))
        return -1;
    if (SDL_AudioStreamPut(m_stream, samples, frames * channels * static_cast<int>(sizeof(float))) != 0)
        return -1;

    const int available = SDL_AudioStreamAvailable(m_stream);
    const int wholeFrames = available - available % m_device.FrameBytes();
    if (wholeFrames <= 0)
        return 0;
    if (m_output.size() < static_cast<size_t>(wholeFrames))
        m_output.resize(static_cast<size_t>(wholeFrames));
    return SDL_AudioStreamGet(m_stream, m_output.data(), wholeFrames);
}

}  // namespace multiviewer
