/*
 * Publishes composed pictures, audio and metadata as one network source and reads back what its
 * receivers report. The constructor tries the given name and numbered fallbacks, each trimmed to
 * the byte budget left after the host name, and ends the process when none is accepted. SendVideo
 * reallocates its two copy buffers whenever the picture size changes, after flushing the
 * asynchronous send still in flight, then fills the buffer chosen by the frame counter's low bit.
 * Audio is copied into a buffer of its own and sent under the mutex the destructor takes, so a
 * send in progress finishes before the instance is destroyed.
 */
#include "NdiSender.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ipp.h>

#include "AvPicture.h"
#include "FatalExit.h"
#include "Utf8.h"

namespace multiviewer
{

namespace
{

// Ten attempts in all: the name, then name_1 to name_9.
constexpr int kFallbackNames = 9;
constexpr uint32_t kCaptureTimeoutMs = 100;

// NDI carries the full name of a source, "MACHINE (name)", in at most this many bytes.
constexpr size_t kMaxFullNameBytes = 253;

// Bytes left for the name of a source that this machine publishes.
size_t NameBudget()
{
    // Reading at most 255 bytes leaves the last byte zero, so strlen stops inside the array; when
    // gethostname fails the host counts as empty.
    char host[256] = {};
    const size_t hostBytes = gethostname(host, sizeof host - 1) == 0 ? std::strlen(host) : 0;
    // For host "studio", 6 + 3 = 9 bytes go to the host and " ()", leaving 253 - 9 = 244; a host
    // of 253 bytes or more leaves 0.
    return kMaxFullNameBytes - std::min(hostBytes + std::strlen(" ()"), kMaxFullNameBytes);
}

// The name under which the i-th attempt publishes: the name, or for i > 0 the name followed by
// "_" and i, cut at a character boundary so that the whole goes out on the network.
std::string Candidate(const std::string& name, int i, size_t budget)
{
    // With budget 244 and i = 3 the suffix "_3" takes 2 bytes and the name is cut to at most 242;
    // a budget smaller than the suffix leaves no room for the name and the suffix stands alone.
    const std::string suffix = i == 0 ? "" : "_" + std::to_string(i);
    return std::string(Utf8Prefix(name, budget - std::min(suffix.size(), budget))) + suffix;
}

int BytesPerPixel(int pixelFormat)
{
    // Every format but RGBA counts two bytes a pixel, which sets both the row length of a copy and
    // the smallest picture accepted.
    return pixelFormat == PixelFormatRgba ? 4 : 2;
}

}  // namespace

CNdiSender::CNdiSender(const std::string& name) : m_name(name)
{
    const size_t budget = NameBudget();
    // Stops at the first candidate the library accepts; that candidate is kept apart from m_name.
    for (int i = 0; i <= kFallbackNames && !m_instance; ++i)
    {
        const std::string candidate = Candidate(name, i, budget);
        NDIlib_send_create_t settings;
        settings.p_ndi_name = candidate.c_str();
        settings.p_groups = nullptr;
        settings.clock_video = false;
        settings.clock_audio = false;
        m_instance = NDIlib_send_create_v2(&settings);
        if (m_instance)
            m_registeredName = candidate;
    }
    if (!m_instance)
    {
        // The compositor's other threads still run: exit handlers must not destroy what they use.
        std::printf("Could not create NDI source: %s\n", name.c_str());
        std::fflush(stdout);
        ExitAfterFatalError();
    }
    // The audio frame starts empty; SendAudio sets the fields it sends.
    m_audioFrame.sample_rate = 0;
    m_audioFrame.no_channels = 0;
    m_audioFrame.no_samples = 0;
    m_audioFrame.timecode = 0;
}

CNdiSender::~CNdiSender()
{
    // An empty send waits until the library no longer reads the last picture.
    NDIlib_send_send_video_async_v2(m_instance, nullptr);
    // Taking the mutex lets a SendAudio already sending finish before the instance goes.
    std::lock_guard lock(m_mutex);
    NDIlib_send_destroy(m_instance);
    m_instance = nullptr;
}

void CNdiSender::SendVideo(const uint8_t* picture, int byteSize, int width, int height, int rateN, int rateD,
                           int64_t timecode, int frameFormatType, int pixelFormat, bool noCopy)
{
    if (width <= 0 || height <= 0)
        return;
    // For 1920 x 1080 UYVY: rowBytes = 3840 and neededBytes = 3840 x 1080 = 8,294,400.
    const int rowBytes = width * BytesPerPixel(pixelFormat);
    const int64_t neededBytes = static_cast<int64_t>(rowBytes) * height;
    // A size change reallocates both buffers; the null send first waits until the library lets go
    // of the picture it may still be reading, which exists only once a picture has been sent.
    if (width != m_lastWidth || height != m_lastHeight)
    {
        m_lastWidth = width;
        m_lastHeight = height;
        if (m_frameCounter > 0)
            NDIlib_send_send_video_async_v2(m_instance, nullptr);
        // Never smaller than the rows that a copy writes, whatever size the caller claims.
        m_copyBufferBytes = static_cast<int>(std::max<int64_t>(byteSize, neededBytes));
        for (auto& buffer : m_copyBuffers)
            buffer = std::make_unique<uint8_t[]>(m_copyBufferBytes);
    }
    // A null picture still resizes the buffers above but sends nothing.
    if (!picture)
        return;
    // A picture shorter than its rows would be read past its end.
    if (byteSize < neededBytes || (noCopy && pixelFormat == PixelFormatYuyv422))
        return;

    m_videoFrame.xres = width;
    m_videoFrame.yres = height;
    // Only progressive pictures set the format type and aspect ratio; other types keep whatever
    // the frame last held.
    if (frameFormatType == NDIlib_frame_format_type_progressive)
    {
        m_videoFrame.frame_format_type = NDIlib_frame_format_type_progressive;
        m_videoFrame.picture_aspect_ratio = static_cast<float>(width) / static_cast<float>(height);
    }
    switch (pixelFormat)
    {
    case PixelFormatYuv420p:
        m_videoFrame.FourCC = NDIlib_FourCC_video_type_I420;
        m_videoFrame.line_stride_in_bytes = 0;
        break;
    case PixelFormatUyvy422:
    case PixelFormatYuyv422:
        m_videoFrame.FourCC = NDIlib_FourCC_video_type_UYVY;
        m_videoFrame.line_stride_in_bytes = width * 2;
        break;
    case PixelFormatNv12:
        m_videoFrame.FourCC = NDIlib_FourCC_video_type_NV12;
        m_videoFrame.line_stride_in_bytes = 0;
        break;
    case PixelFormatRgba:
        m_videoFrame.FourCC = NDIlib_FourCC_video_type_RGBA;
        m_videoFrame.line_stride_in_bytes = 0;
        break;
    default:
        break;
    }
    m_videoFrame.frame_rate_N = rateN;
    m_videoFrame.frame_rate_D = rateD;
    m_videoFrame.timecode = timecode;
    m_videoFrame.p_metadata = nullptr;

    if (noCopy)
    {
        m_videoFrame.p_data = const_cast<uint8_t*>(picture);
    }
    else
    {
        // The counter's low bit alternates the buffers, so the one written is never the one last
        // handed to the library, which may read it until the next send.
        uint8_t* buffer = m_copyBuffers[m_frameCounter & 1].get();
        CopyIntoBuffer(picture, width, height, pixelFormat, buffer);
        m_videoFrame.p_data = buffer;
    }
    NDIlib_send_send_video_async_v2(m_instance, &m_videoFrame);
    // Counted after the send, so GetCurrentBuffer then names the buffer the next copy will fill,
    // not the one just sent.
    ++m_frameCounter;
}

void CNdiSender::CopyIntoBuffer(const uint8_t* picture, int width, int height, int pixelFormat, uint8_t* buffer)
{
    const int rowBytes = width * BytesPerPixel(pixelFormat);
    if (pixelFormat == PixelFormatYuyv422)
    {
        // Swapping the bytes of every 16-bit word turns Y0 Cb Y1 Cr into Cb Y0 Cr Y1.
        ippiCbYCr422ToYCbCr422_8u_C2R(picture, rowBytes, buffer, rowBytes, IppiSize{width, height});
        return;
    }
    // rowBytes x height fits m_copyBufferBytes, since SendVideo sized the buffers to at least that
    // and only passes pictures of that size or more.
    std::memcpy(buffer, picture, static_cast<size_t>(rowBytes) * height);
}

void CNdiSender::SendAudio(const float* samples, int samplesPerChannel, int channels, int sampleRate, int64_t timecode)
{
    if (!samples || samplesPerChannel <= 0 || channels <= 0)
        return;
    // Reallocated only when the shape changes: 1600 samples of 2 channels take 3200 floats, planar
    // with a channel stride of 6400 bytes.
    if (samplesPerChannel != m_lastSamples || channels != m_lastChannels)
    {
        m_lastSamples = samplesPerChannel;
        m_lastChannels = channels;
        m_audioBuffer = std::make_unique<float[]>(static_cast<size_t>(samplesPerChannel) * channels);
        m_audioFrame.channel_stride_in_bytes = samplesPerChannel * static_cast<int>(sizeof(float));
    }
    std::memcpy(m_audioBuffer.get(), samples, sizeof(float) * samplesPerChannel * channels);
    m_audioFrame.sample_rate = sampleRate;
    m_audioFrame.no_channels = channels;
    m_audioFrame.no_samples = samplesPerChannel;
    m_audioFrame.timecode = timecode;
    m_audioFrame.p_data = m_audioBuffer.get();
    std::lock_guard lock(m_mutex);
    NDIlib_send_send_audio_v2(m_instance, &m_audioFrame);
}

void CNdiSender::SendMetadata(const std::string& text)
{
    NDIlib_metadata_frame_t frame;
    // The length is the byte count of text, without the terminating zero.
    frame.length = static_cast<int>(text.size());
    frame.p_data = const_cast<char*>(text.c_str());
    NDIlib_send_send_metadata(m_instance, &frame);
}

std::string CNdiSender::CaptureTally()
{
    NDIlib_metadata_frame_t metadata;
    switch (NDIlib_send_capture(m_instance, &metadata, kCaptureTimeoutMs))
    {
    case NDIlib_frame_type_metadata:
    {
        // The text is copied before the library's buffer is freed; a null payload becomes an empty
        // string.
        std::string text(metadata.p_data ? metadata.p_data : "");
        NDIlib_send_free_metadata(m_instance, &metadata);
        return text;
    }
    // A status change is only printed and yields empty text, without asking for tally.
    case NDIlib_frame_type_status_change:
        std::printf("sender status change\n");
        return {};
    default:
        break;
    }
    // Nothing else arrived, so the tally is asked for; on_program true and on_preview false give
    // <ndi_tally on_program="true" on_preview="false"/>.
    NDIlib_tally_t tally;
    if (!NDIlib_send_get_tally(m_instance, &tally, kCaptureTimeoutMs))
        return {};
    return std::string("<ndi_tally on_program=\"") + (tally.on_program ? "true" : "false") + "\" on_preview=\"" +
           (tally.on_preview ? "true" : "false") + "\"/>";
}

}  // namespace multiviewer
