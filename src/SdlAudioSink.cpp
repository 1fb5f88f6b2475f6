#include "SdlAudioSink.h"

#include "AudioDeviceSetting.h"

#include <easylogging++.h>

#include <algorithm>
#include <string>

namespace multiviewer
{
namespace
{

// Allowed changes: frequency, format, channels and buffer samples may all differ from the wish.
constexpr int kAllowAnyChange = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE;
// A block is skipped while the device's queue holds more than this much audio, so a source a
// little faster than the device, or a burst after a stall, cannot grow latency and memory; a
// block that would add more is cut there. At the highest rates the limit in bytes holds first,
// so that one output never takes more than about a megabyte: twice the limit in the queue, once
// in the conversion.
constexpr int kQueueLimitMilliseconds = 200;
constexpr int64_t kQueueLimitMaxBytes = 256 * 1024;

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

bool IsPlayable(const AudioFrame& block)
{
    return block.Samples && block.BitsPerSample == AudioFrame::kBitsPerSample &&
           (block.SampleFormat == AudioFrame::kInterleavedFloatFormat || block.Channels == 1);
}

// SDL keeps data of its own per thread (the text of the last error, which a refused device
// sets) and frees it by itself only on the threads it starts. A sink is opened on threads of
// ours (the audio monitor's, started anew at each showing of the full-screen view), so SDL is
// asked to free that data when such a thread ends.
void FreeSdlThreadDataAtThreadEnd()
{
    struct CSdlThreadData
    {
        ~CSdlThreadData() { SDL_TLSCleanup(); }
    };
    thread_local CSdlThreadData data;
    static_cast<void>(data);
}

}  // namespace

CSdlAudioSink::CSdlAudioSink(int channels, int frequency, IAudioDeviceSetting& device)
{
    if (!CAudioBlockConverter::IsPlayableLayout(channels, frequency))
    {
        // Every block of the source would be refused: no device is opened for it, and the device
        // setting is kept.
        WarnUnplayable(channels, frequency);
        return;
    }
    m_spec.format = AUDIO_F32SYS;
    // SDL's devices take at most eight channels.
    m_spec.channels = static_cast<Uint8>(std::min(channels, CAudioBlockConverter::kMaxConvertedChannels));
    m_spec.freq = frequency;
    m_spec.samples = 0;
    m_spec.callback = nullptr;

    m_device = OpenDevice(device);
    if (m_device == 0)
        return;

    m_sampleSize = GetSampleSize(m_spec.format);
    if (m_sampleSize == 0)
    {
        // Nothing could ever be taken out of a stream into this format: stay silent instead.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        return;
    }
    const int64_t frameBytes = int64_t{m_spec.channels} * m_sampleSize;
    const int64_t limit =
        std::min(int64_t{m_spec.freq} * frameBytes * kQueueLimitMilliseconds / 1000, kQueueLimitMaxBytes);
    m_queueLimitBytes = static_cast<uint32_t>(limit - limit % std::max<int64_t>(frameBytes, 1));
    SDL_PauseAudioDevice(m_device, 0);
    LOG(DEBUG) << "Opened audio device (format: " << Hex(m_spec.format) << ", channels: " << int{m_spec.channels}
               << ", freq: " << m_spec.freq;
}

SDL_AudioDeviceID CSdlAudioSink::OpenDevice(IAudioDeviceSetting& setting)
{
    const std::string name = setting.GetAudioPlaybackDevice();
    FreeSdlThreadDataAtThreadEnd();

    const SDL_AudioSpec wanted = m_spec;
    SDL_AudioDeviceID device = 0;
    bool failed = false;
    for (int attempt = 0; attempt < 2 && device == 0; ++attempt)
    {
        const bool named = attempt == 0 && !name.empty();
        SDL_AudioSpec obtained{};
        device = SDL_OpenAudioDevice(named ? name.c_str() : nullptr, 0, &wanted, &obtained, kAllowAnyChange);
        if (device != 0)
        {
            m_spec = obtained;
            break;
        }
        failed = true;
        LOG(ERROR) << "Failed to open audio device: " << SDL_GetError();
        if (named)
            LOG(INFO) << "Retrying with default audio device";
    }

    // Later sinks go straight to the default device.
    if (failed)
        setting.ForgetAudioPlaybackDevice(name);
    return device;
}

CSdlAudioSink::~CSdlAudioSink()
{
    LogSkippedBlocks();
    m_converter.reset();
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
}

int CSdlAudioSink::GetSampleSize(SDL_AudioFormat format)
{
    switch (format)
    {
    case AUDIO_U8:
    case AUDIO_S8:
        return 1;
    case AUDIO_U16LSB:
    case AUDIO_S16LSB:
    case AUDIO_U16MSB:
    case AUDIO_S16MSB:
        return 2;
    case AUDIO_S32LSB:
    case AUDIO_F32LSB:
    case AUDIO_S32MSB:
    case AUDIO_F32MSB:
        return 4;
    default:
        LOG(ERROR) << "Unsupported sample format: " << Hex(format);
        return 0;
    }
}

int CSdlAudioSink::QueueAudio(const AudioFrame& block)
{
    if (m_device == 0 || !IsPlayable(block))
        return -1;
    if (!CAudioBlockConverter::IsPlayableLayout(block.Channels, block.SampleRate))
    {
        WarnUnplayable(block.Channels, block.SampleRate);
        return -1;
    }
    if (SDL_GetQueuedAudioSize(m_device) > m_queueLimitBytes)
    {
        ++m_skippedBlocks;
        return 0;
    }
    LogSkippedBlocks();

    if (!m_converter)
        m_converter = std::make_unique<CAudioBlockConverter>(
            AudioDeviceLayout{m_spec.format, m_spec.channels, m_spec.freq, m_sampleSize});
    const int bytes = m_converter->Convert(block.Samples, block.SamplesPerChannel, block.Channels, block.SampleRate,
                                           static_cast<int>(m_queueLimitBytes));
    if (bytes <= 0)
        return bytes;
    return SDL_QueueAudio(m_device, m_converter->Output(), static_cast<Uint32>(bytes));
}

void CSdlAudioSink::WarnUnplayable(int channels, int rate)
{
    if (m_unplayableWarned)
        return;
    m_unplayableWarned = true;
    LOG(WARNING) << "Audio of " << channels << " channels at " << rate << " Hz cannot be played; it is dropped";
}

void CSdlAudioSink::LogSkippedBlocks()
{
    if (m_skippedBlocks == 0)
        return;
    LOG(DEBUG) << "Skipped " << m_skippedBlocks << " audio blocks while the device queue was full";
    m_skippedBlocks = 0;
}

}  // namespace multiviewer
