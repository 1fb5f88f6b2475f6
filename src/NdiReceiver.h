#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <NDIlib.h>

#include "FrameQueue.h"
#include "Frames.h"
#include "Ndi.h"

namespace multiviewer
{

// A consumer's handle on one network source. It never talks to the network itself: a receiver
// with a name registers with the receiver cache for its whole life, pulls the latest picture of
// the shared connection on request and is fed audio, audio levels and tally by the connection's
// threads.
class CNdiReceiver : public CNdi
{
public:
    static constexpr size_t kAudioQueueCapacity = 100;

    CNdiReceiver(const std::string& name, bool lowQuality, bool receiveAudio, bool audioOnly);
    ~CNdiReceiver() override;

    CNdiReceiver(const CNdiReceiver&) = delete;
    CNdiReceiver& operator=(const CNdiReceiver&) = delete;

    // The latest picture of the source. A receiver without a name gets its placeholder; one
    // whose connection has no picture yet gets a frame without a picture.
    void GetVideoFrame(VideoFrame& frame, NDIlib_frame_format_type_e fieldType);

    const VideoFrame& GetPlaceholderFrame() const { return m_placeholder; }
    // Size and rate of the last picture captured (nothing else is set).
    VideoFrame GetLastFrameFormat() const;
    const std::string& GetName() const { return m_name; }
    bool IsLowQuality() const { return m_lowQuality; }
    bool IsReceivingAudio() const { return m_receiveAudio; }
    bool IsAudioOnly() const { return m_audioOnly; }

    // Chunks for this receiver; whoever pops one frees its samples.
    CFrameQueue<AudioFrame>& GetAudioQueue() { return m_audioQueue; }
    std::vector<float> GetAudioLevels() const;
    // The same into levels, whose memory is reused when it has room.
    void GetAudioLevels(std::vector<float>& levels) const;
    // The number of audio levels, without copying them.
    size_t GetAudioChannelCount() const;
    void SetAudioLevels(const std::vector<float>& levels);

    bool IsOnProgram() const { return m_onProgram; }
    bool IsOnPreview() const { return m_onPreview; }
    void SetTally(bool onProgram, bool onPreview);

    bool GetShowAudioMeter() const { return m_showAudioMeter; }
    bool GetShowSourceName() const { return m_showSourceName; }
    bool GetShowTallyIndicator() const { return m_showTallyIndicator; }
    void SetShowAudioMeter(bool show) { m_showAudioMeter = show; }
    void SetShowSourceName(bool show) { m_showSourceName = show; }
    void SetShowTallyIndicator(bool show) { m_showTallyIndicator = show; }

protected:
    struct YCbCr
    {
        uint8_t Y, Cb, Cr;
    };
    static constexpr YCbCr kBlack{0, 128, 128};

    // placeholderColour fills the 16 x 9 placeholder, in the byte order of the render mode.
    CNdiReceiver(const std::string& name, bool lowQuality, bool receiveAudio, bool audioOnly, YCbCr placeholderColour);

private:
    const std::string m_name;
    const bool m_lowQuality;
    const bool m_receiveAudio;
    const bool m_audioOnly;
    CFrameQueue<AudioFrame> m_audioQueue{kAudioQueueCapacity};
    mutable std::mutex m_mutex;  // guards the audio levels and the last frame format
    std::vector<float> m_audioLevels;
    VideoFrame m_lastFrameFormat;
    const VideoFrame m_placeholder;
    std::atomic<bool> m_onProgram{false};
    std::atomic<bool> m_onPreview{false};
    std::atomic<bool> m_showAudioMeter{false};
    std::atomic<bool> m_showSourceName{false};
    std::atomic<bool> m_showTallyIndicator{false};
};

// Stands for a cell without a source (empty name: a dark blue placeholder) or a clock tile
// (black). A clock tile registers under its clock name like any named receiver; no network
// source carries such a name, so it never connects.
class CNoNdiReceiver : public CNdiReceiver
{
public:
    explicit CNoNdiReceiver(const std::string& name);
    ~CNoNdiReceiver() override = default;

private:
    static constexpr YCbCr kEmptyCellBlue{34, 200, 116};
};

}  // namespace multiviewer
