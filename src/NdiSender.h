#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <NDIlib.h>

#include "Ndi.h"

namespace multiviewer
{

// Publishes one composed multiview as a network source. Video goes out asynchronously: in copy
// mode each picture is copied into one of two buffers that alternate, so the buffer being filled
// is never the one the library may still be reading. Audio goes out synchronously.
class CNdiSender : public CNdi
{
public:
    // Registers the source under `name`, or, while that is refused, under name_1 .. name_9, each
    // cut (at a character boundary) so that the full network name fits what NDI carries; the
    // name itself is kept as given. When no candidate is accepted it prints "Could not create
    // NDI source: <name>" and ends the process with exit code 1.
    explicit CNdiSender(const std::string& name);
    ~CNdiSender() override;

    CNdiSender(const CNdiSender&) = delete;
    CNdiSender& operator=(const CNdiSender&) = delete;

    // Sends one picture. pixelFormat is a PixelFormatCode: UYVY and RGBA are sent as they are;
    // YUYV (Y0 Cb Y1 Cr) is reordered into UYVY while it is copied, so composed pictures need no
    // separate byte-swap pass. With noCopy the caller's bytes are sent and must stay unchanged
    // until the next call (YUYV is refused there, since it cannot go out without a copy).
    // Without picture bytes nothing is sent.
    void SendVideo(const uint8_t* picture, int byteSize, int width, int height, int rateN, int rateD, int64_t timecode,
                   int frameFormatType, int pixelFormat, bool noCopy);
    // Sends one chunk of planar float audio.
    void SendAudio(const float* samples, int samplesPerChannel, int channels, int sampleRate, int64_t timecode);
    void SendMetadata(const std::string& text);
    // Waits up to 100 ms for news from the receivers: a metadata text, or a tally change as an
    // ndi_tally element; empty otherwise.
    std::string CaptureTally();

    const std::string& GetName() const { return m_name; }
    // The name under which the source was registered (the name or a numbered fallback).
    const std::string& GetRegisteredName() const { return m_registeredName; }
    const uint8_t* GetCurrentBuffer() const { return m_copyBuffers[m_frameCounter & 1].get(); }
    int64_t GetFrameCounter() const { return m_frameCounter; }

private:
    void CopyIntoBuffer(const uint8_t* picture, int width, int height, int pixelFormat, uint8_t* buffer);

    std::string m_name;
    std::string m_registeredName;
    int32_t m_lastWidth = 0;
    int32_t m_lastHeight = 0;
    int32_t m_lastSamples = -1;
    int32_t m_lastChannels = -1;
    int64_t m_frameCounter = 0;
    std::unique_ptr<uint8_t[]> m_copyBuffers[2];
    int m_copyBufferBytes = 0;
    NDIlib_send_instance_t m_instance = nullptr;
    NDIlib_video_frame_v2_t m_videoFrame;
    NDIlib_audio_frame_v2_t m_audioFrame;
    std::unique_ptr<float[]> m_audioBuffer;
    std::mutex m_mutex;  // audio sends against the destruction of the instance and buffers
};

}  // namespace multiviewer
