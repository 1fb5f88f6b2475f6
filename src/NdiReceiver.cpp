/*
 * Wraps one source for the compositors. Frames come from the shared receiver cache, and a small
 * one-colour placeholder stands in when there is no cache or the capture fails. A receiver
 * registers with the cache only when it has a name, and unregisters on the same condition. Audio
 * levels and the last picture format are kept under m_mutex, so other threads can read them while
 * frames are captured.
 */
#include "NdiReceiver.h"

#include <algorithm>

#include "NdiReceiverCache.h"

namespace multiviewer
{
namespace
{

constexpr int32_t kPlaceholderWidth = 16;
constexpr int32_t kPlaceholderHeight = 9;
// Rows lie twice as far apart as 16 pixels need.
constexpr int32_t kPlaceholderStride = 64;
constexpr size_t kPlaceholderBytes = 580;

// A 16 x 9 picture of one colour in the byte order of the render mode: the network's UYVY
// when pictures are composed on the GPU, else the CPU compositor's Y0 Cb Y1 Cr.
VideoFrame MakePlaceholder(uint8_t y, uint8_t cb, uint8_t cr)
{
    VideoFrame frame;
    frame.Pixels.reset(new uint8_t[kPlaceholderBytes]());
    frame.Width = kPlaceholderWidth;
    frame.Height = kPlaceholderHeight;
    frame.LineStride = kPlaceholderStride;
    const bool gpuOrder = CNdiReceiverCache::Instance()->IsGpuMode();
    // In GPU order the group is Cb Y Cr Y, otherwise Y Cb Y Cr; either way one group is two pixels
    // of the given colour.
    const uint8_t group[4] = {gpuOrder ? cb : y, gpuOrder ? y : cb, gpuOrder ? cr : y, gpuOrder ? y : cr};
    // Fills 16 × 9 × 4 = 576 bytes, which at the 64-byte stride covers all 9 rows in full, padding
    // included.
    for (int32_t i = 0; i < kPlaceholderWidth * kPlaceholderHeight * 4; i += 4)
        std::copy(group, group + 4, frame.Pixels.get() + i);
    return frame;
}

}  // namespace

CNdiReceiver::CNdiReceiver(const std::string& name, bool lowQuality, bool receiveAudio, bool audioOnly)
    : CNdiReceiver(name, lowQuality, receiveAudio, audioOnly, kBlack)
{}

CNdiReceiver::CNdiReceiver(const std::string& name, bool lowQuality, bool receiveAudio, bool audioOnly,
                           YCbCr placeholderColour)
    : m_name(name), m_lowQuality(lowQuality), m_receiveAudio(receiveAudio), m_audioOnly(audioOnly),
      m_placeholder(MakePlaceholder(placeholderColour.Y, placeholderColour.Cb, placeholderColour.Cr))
{
    // An unnamed receiver never enters the cache, so its captures always fail and it shows only
    // its placeholder.
    if (!m_name.empty())
        CNdiReceiverCache::Instance()->RegisterNdiReceiver(this);
}

CNdiReceiver::~CNdiReceiver()
{
    if (!m_name.empty())
    {
        // The cache may already be gone at shutdown, so a null instance is skipped.
        if (CNdiReceiverCache* cache = CNdiReceiverCache::Instance())
            cache->UnregisterNdiReiver(this);
    }
    // Chunks still queued at destruction have their samples freed here.
    m_audioQueue.DrainEach([](AudioFrame& chunk) { chunk.FreeSamples(); });
}

void CNdiReceiver::GetVideoFrame(VideoFrame& frame, NDIlib_frame_format_type_e fieldType)
{
    CNdiReceiverCache* cache = CNdiReceiverCache::Instance();
    // A missing cache or a failed capture gives the placeholder instead.
    if (cache == nullptr || !cache->CaptureVideo(this, frame, fieldType))
    {
        frame = m_placeholder;
        return;
    }
    // Only a frame with a picture updates the stored format; otherwise the previous format stays.
    if (frame.HasPicture())
    {
        std::lock_guard lock(m_mutex);
        m_lastFrameFormat.Width = frame.Width;
        m_lastFrameFormat.Height = frame.Height;
        m_lastFrameFormat.FrameRateN = frame.FrameRateN;
        m_lastFrameFormat.FrameRateD = frame.FrameRateD;
    }
}

VideoFrame CNdiReceiver::GetLastFrameFormat() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFrameFormat;
}

std::vector<float> CNdiReceiver::GetAudioLevels() const
{
    std::vector<float> levels;
    GetAudioLevels(levels);
    return levels;
}

void CNdiReceiver::GetAudioLevels(std::vector<float>& levels) const
{
    std::lock_guard lock(m_mutex);
    levels = m_audioLevels;
}

size_t CNdiReceiver::GetAudioChannelCount() const
{
    std::lock_guard lock(m_mutex);
    return m_audioLevels.size();
}

void CNdiReceiver::SetAudioLevels(const std::vector<float>& levels)
{
    std::lock_guard lock(m_mutex);
    m_audioLevels = levels;
}

void CNdiReceiver::SetTally(bool onProgram, bool onPreview)
{
    m_onProgram = onProgram;
    m_onPreview = onPreview;
}

// An unnamed cell gets the blue placeholder and does not register with the cache; a named one
// shows black until frames arrive.
CNoNdiReceiver::CNoNdiReceiver(const std::string& name)
    : CNdiReceiver(name, false, false, false, name.empty() ? kEmptyCellBlue : kBlack)
{}

}  // namespace multiviewer
