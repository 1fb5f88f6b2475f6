#include "AudioBlockConverter.h"

#include <algorithm>
#include <cstddef>

namespace multiviewer
{
namespace
{

// Input frames put into the stream at a time: at least enough for the resampler to give out
// something, at most few enough that one piece's conversion stays small.
constexpr int64_t kMinPieceFrames = 64;
constexpr int64_t kMaxPieceFrames = 16384;

}  // namespace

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

int CAudioBlockConverter::Convert(const float* samples, int frames, int channels, int rate, int maxBytes)
{
    const int frameBytes = m_device.FrameBytes();
    if (!IsPlayableLayout(channels, rate) || frames <= 0 || frameBytes <= 0 || m_device.Frequency <= 0)
        return -1;
    const int streamChannels = std::min(channels, kMaxConvertedChannels);
    if (!MatchStream(streamChannels, rate))
        return -1;

    const int wanted = std::max(maxBytes, 0) / frameBytes * frameBytes;
    int taken = 0;
    int put = 0;  // input frames in the stream so far
    while (taken < wanted)
    {
        const int got = TakeOut(taken, wanted - taken);
        if (got < 0)
            return -1;
        taken += got;
        if (got > 0)
            continue;
        if (put == frames)
            break;
        // About as much input as fills the room left, so the stream never holds much more.
        const int64_t roomFrames = (wanted - taken) / frameBytes;
        const int64_t fitting = roomFrames * rate / m_device.Frequency + 1;
        const int piece =
            static_cast<int>(std::min<int64_t>(frames - put, std::clamp(fitting, kMinPieceFrames, kMaxPieceFrames)));
        const float* from = StreamPiece(samples, put, piece, channels);
        if (SDL_AudioStreamPut(m_stream, from, piece * streamChannels * static_cast<int>(sizeof(float))) != 0)
            return -1;
        put += piece;
    }
    // A block cut at the limit: what the stream still holds of it is dropped with its rest.
    if (put < frames || SDL_AudioStreamAvailable(m_stream) > 0)
        SDL_AudioStreamClear(m_stream);
    return taken;
}

int CAudioBlockConverter::TakeOut(int taken, int room)
{
    const int available = SDL_AudioStreamAvailable(m_stream);
    const int bytes = std::min(available - available % m_device.FrameBytes(), room);
    if (bytes <= 0)
        return 0;
    if (m_output.size() < static_cast<size_t>(taken + bytes))
        m_output.resize(static_cast<size_t>(taken + bytes));
    return SDL_AudioStreamGet(m_stream, m_output.data() + taken, bytes);
}

const float* CAudioBlockConverter::StreamPiece(const float* samples, int first, int frames, int channels)
{
    const float* piece = samples + static_cast<ptrdiff_t>(first) * channels;
    if (channels <= kMaxConvertedChannels)
        return piece;
    m_piece.resize(static_cast<size_t>(frames) * kMaxConvertedChannels);
    for (int frame = 0; frame < frames; ++frame)
        std::copy_n(piece + static_cast<ptrdiff_t>(frame) * channels, kMaxConvertedChannels,
                    m_piece.begin() + static_cast<ptrdiff_t>(frame) * kMaxConvertedChannels);
    return m_piece.data();
}

}  // namespace multiviewer
