// Helpers for the pipeline's tests: network sources sent from inside the test process into a
// registry folder of the process's own, and polling with a deadline.
#pragma once

#include <NDIlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pipeline_test
{

// Polls until the condition holds or the time-out passes; the condition's last value. The
// time-out only guards against a hang: a busy machine may hold a sanitizer build back for many
// seconds, and the wait ends as soon as the condition holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A source published by this process: a small UYVY picture (bytes Cb Y0 Cr Y1 = 10 20 30 40,
// but for the last four bytes, which number the pictures sent) and, once set, square-wave audio
// of the given per-channel peaks, sent every 20 ms.
class CTestSource
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;

    explicit CTestSource(const std::string& name);
    ~CTestSource();
    CTestSource(const CTestSource&) = delete;
    CTestSource& operator=(const CTestSource&) = delete;

    // "HOST (name)", as receivers ask for it.
    const std::string& FullName() const { return m_fullName; }
    void SetAudio(int sampleRate, const std::vector<float>& peaks);
    void SendMetadata(const std::string& text);
    // Stops sending pictures (the receivers keep the last one) and returns the number of the
    // last picture sent, once no send is under way.
    uint32_t PauseVideo();
    void ResumeVideo();
    // The number of a picture of this source as received, with its row stride.
    static uint32_t PictureNumber(const uint8_t* pixels, int lineStride);
    // Receivers connected now.
    int Connections();

private:
    void Run();
    void SendAudio();

    NDIlib_send_instance_t m_sender = nullptr;
    std::string m_fullName;
    std::mutex m_audioMutex;
    int m_sampleRate = 0;
    std::vector<float> m_peaks;
    std::mutex m_videoMutex;
    std::condition_variable m_videoChanged;
    bool m_videoPaused = false;   // under m_videoMutex
    bool m_sendingVideo = false;  // a picture is being sent; under m_videoMutex
    uint32_t m_lastPicture = 0;   // under m_videoMutex
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace pipeline_test
