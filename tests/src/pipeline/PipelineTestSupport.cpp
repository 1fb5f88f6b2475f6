/*
 * Publishes test sources into a registry folder private to this process, and polls conditions with
 * a deadline. Each CTestSource publishes a sender in its constructor, then starts a thread that
 * sends a numbered UYVY picture and any set audio every 20 ms until the destructor stops it.
 * PauseVideo and the sending thread share a mutex and condition variable, so a caller learns the
 * number of the last picture fully sent.
 */
#include "PipelineTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "TempFolder.h"

namespace pipeline_test
{
namespace
{

// Every test process announces and finds sources in a folder of its own, set before anything
// starts, so tests running side by side never see each other's sources.
struct PrivateRegistry
{
    // The variable is set while this static object is constructed, before main runs any test.
    PrivateRegistry() { setenv("NDI_LAYER_DIR", folder.Path().c_str(), 1); }
    CTempFolder folder;
};
const PrivateRegistry s_registry;

constexpr auto kSendInterval = std::chrono::milliseconds(20);

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        // Past the deadline the condition is checked once more, so one that became true during the
        // last sleep still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

CTestSource::CTestSource(const std::string& name)
{
    if (!NDIlib_initialize())
        throw std::runtime_error("the network library cannot start");
    NDIlib_send_create_t settings;
    settings.p_ndi_name = name.c_str();
    settings.clock_video = false;
    settings.clock_audio = false;
    m_sender = NDIlib_send_create_v2(&settings);
    if (m_sender == nullptr)
        throw std::runtime_error("cannot publish " + name);
    m_fullName = NDIlib_send_get_source_name(m_sender)->p_ndi_name;
    // The thread starts last because Run sends through m_sender.
    m_thread = std::thread(&CTestSource::Run, this);
}

CTestSource::~CTestSource()
{
    // The thread is stopped and joined before the sender is destroyed, so no send can use a
    // destroyed instance.
    m_stop = true;
    m_thread.join();
    NDIlib_send_destroy(m_sender);
}

void CTestSource::SetAudio(int sampleRate, const std::vector<float>& peaks)
{
    std::lock_guard lock(m_audioMutex);
    m_sampleRate = sampleRate;
    m_peaks = peaks;
}

void CTestSource::SendMetadata(const std::string& text)
{
    NDIlib_metadata_frame_t metadata;
    metadata.length = static_cast<int>(text.size());
    metadata.p_data = const_cast<char*>(text.c_str());
    NDIlib_send_send_metadata(m_sender, &metadata);
}

int CTestSource::Connections()
{
    return NDIlib_send_get_no_connections(m_sender, 0);
}

void CTestSource::Run()
{
    // UYVY takes two bytes a pixel: 64 x 36 x 2 = 4608 bytes, filled four bytes at a time.
    std::vector<uint8_t> picture(kWidth * kHeight * 2);
    for (size_t i = 0; i < picture.size(); i += 4)
    {
        picture[i] = 10;
        picture[i + 1] = 20;
        picture[i + 2] = 30;
        picture[i + 3] = 40;
    }
    NDIlib_video_frame_v2_t video;
    video.xres = kWidth;
    video.yres = kHeight;
    video.FourCC = NDIlib_FourCC_video_type_UYVY;
    video.frame_rate_N = 50;
    video.frame_rate_D = 1;
    video.p_data = picture.data();
    video.line_stride_in_bytes = kWidth * 2;
    // Sleeping until a running deadline keeps the 20 ms cadence however long each send takes.
    auto next = std::chrono::steady_clock::now();
    for (uint32_t number = 1; !m_stop; ++number)
    {
        bool send = false;
        {
            std::lock_guard lock(m_videoMutex);
            // m_sendingVideo is set under the lock PauseVideo takes, so a pause either stops this
            // send or waits for it to end.
            send = m_sendingVideo = !m_videoPaused;
        }
        if (send)
        {
            // The last four bytes carry the picture number in native byte order, where
            // PictureNumber reads it back.
            std::memcpy(picture.data() + picture.size() - sizeof number, &number, sizeof number);
            NDIlib_send_send_video_v2(m_sender, &video);
            {
                std::lock_guard lock(m_videoMutex);
                m_lastPicture = number;
                m_sendingVideo = false;
            }
            m_videoChanged.notify_all();
        }
        SendAudio();
        next += kSendInterval;
        std::this_thread::sleep_until(next);
    }
}

uint32_t CTestSource::PauseVideo()
{
    std::unique_lock lock(m_videoMutex);
    m_videoPaused = true;
    m_videoChanged.wait(lock, [this] { return !m_sendingVideo; });
    return m_lastPicture;
}

void CTestSource::ResumeVideo()
{
    std::lock_guard lock(m_videoMutex);
    m_videoPaused = false;
}

uint32_t CTestSource::PictureNumber(const uint8_t* pixels, int lineStride)
{
    uint32_t number = 0;
    // With a 128-byte stride this is 35 x 128 + 128 - 4 = 4604, the last four bytes.
    std::memcpy(&number, pixels + static_cast<size_t>(kHeight - 1) * lineStride + kWidth * 2 - sizeof number,
                sizeof number);
    return number;
}

void CTestSource::SendAudio()
{
    std::lock_guard lock(m_audioMutex);
    if (m_sampleRate == 0 || m_peaks.empty())
        return;
    // One send every 20 ms is 50 a second, so 48000 Hz gives 960 samples a channel, alternating
    // +peak and -peak.
    const int samples = m_sampleRate / 50;
    std::vector<float> planar(static_cast<size_t>(samples) * m_peaks.size());
    for (size_t c = 0; c < m_peaks.size(); ++c)
    {
        for (int i = 0; i < samples; ++i)
            planar[c * samples + i] = (i % 2 == 0) ? m_peaks[c] : -m_peaks[c];
    }
    NDIlib_audio_frame_v2_t audio;
    audio.sample_rate = m_sampleRate;
    audio.no_channels = static_cast<int>(m_peaks.size());
    audio.no_samples = samples;
    audio.p_data = planar.data();
    // The channels are planar, one after another: 960 samples x 4 bytes = 3840 bytes apart.
    audio.channel_stride_in_bytes = samples * static_cast<int>(sizeof(float));
    NDIlib_send_send_audio_v2(m_sender, &audio);
}

}  // namespace pipeline_test
