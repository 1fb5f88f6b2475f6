// Video capture throughput of the receiver cache: 16 receivers, one per source, captured by 8
// threads as compose workers do. "Serialised" is the former design kept here as the baseline:
// one exclusive lock over every capture of every connection, and a full copy with byte
// reordering on each capture. "PerConnection" is the cache as it is: a lock per connection,
// and the synchroniser's picture shared, never copied, until its source sends the next one.
//
// "CopyPerConnection" sits between them: the lock per connection, but still a copy on each
// capture, to tell the two changes apart.
//
// The sources send 1920 x 1080 UYVY at 25 frames per second, so most captures find the
// picture they found before, as when a compositor ticks faster than its sources or several
// cells show one source.
#include <benchmark/benchmark.h>

#include <NDIlib.h>
#include <ippi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Logging.h"
#include "NdiReceiver.h"

namespace
{

using multiviewer::CNdiReceiver;
using multiviewer::VideoFrame;

constexpr int kSources = 16;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kFrameInterval = std::chrono::milliseconds(40);

// Publishes kSources sources from one thread.
class CSources
{
public:
    CSources()
    {
        for (int i = 0; i < kSources; ++i)
        {
            const std::string name = "BENCH " + std::to_string(i);
            NDIlib_send_create_t settings;
            settings.p_ndi_name = name.c_str();
            settings.clock_video = false;
            m_senders.push_back(NDIlib_send_create_v2(&settings));
            if (m_senders.back() == nullptr)
                throw std::runtime_error("cannot publish " + name);
            m_names.push_back(NDIlib_send_get_source_name(m_senders.back())->p_ndi_name);
        }
        m_thread = std::thread(&CSources::Run, this);
    }

    ~CSources()
    {
        m_stop = true;
        m_thread.join();
        for (NDIlib_send_instance_t sender : m_senders)
            NDIlib_send_destroy(sender);
    }

    const std::vector<std::string>& Names() const { return m_names; }

private:
    void Run()
    {
        std::vector<uint8_t> picture(static_cast<size_t>(kWidth) * kHeight * 2, 128);
        NDIlib_video_frame_v2_t frame;
        frame.xres = kWidth;
        frame.yres = kHeight;
        frame.frame_rate_N = 25;
        frame.frame_rate_D = 1;
        frame.p_data = picture.data();
        frame.line_stride_in_bytes = kWidth * 2;
        auto next = std::chrono::steady_clock::now();
        while (!m_stop)
        {
            for (NDIlib_send_instance_t sender : m_senders)
                NDIlib_send_send_video_v2(sender, &frame);
            next += kFrameInterval;
            std::this_thread::sleep_until(next);
        }
    }

    std::vector<NDIlib_send_instance_t> m_senders;
    std::vector<std::string> m_names;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The former capture: a new buffer with the picture reordered into Y0 Cb Y1 Cr.
VideoFrame CopyReordered(const NDIlib_video_frame_v2_t& source)
{
    if (source.p_data == nullptr || source.xres <= 0 || source.yres <= 0)
        return {};
    VideoFrame frame;
    frame.Pixels.reset(new uint8_t[static_cast<size_t>(source.yres) * source.line_stride_in_bytes]);
    ippiCbYCr422ToYCbCr422_8u_C2R(source.p_data, source.line_stride_in_bytes, frame.Pixels.get(),
                                  source.line_stride_in_bytes, {source.xres, source.yres});
    frame.Width = source.xres;
    frame.Height = source.yres;
    frame.LineStride = source.line_stride_in_bytes;
    return frame;
}

// The former capture path (a copy on every capture) with its own network receiver and frame
// synchroniser per source, under one lock for all sources or a lock of its own.
class CCopyingCapture
{
public:
    CCopyingCapture(const std::string& name, bool lockForAll) : m_lock(lockForAll ? s_lockForAll : m_ownLock)
    {
        NDIlib_recv_create_v3_t settings;
        settings.source_to_connect_to.p_ndi_name = name.c_str();
        settings.color_format = NDIlib_recv_color_format_fastest;
        settings.allow_video_fields = false;
        m_receiver = NDIlib_recv_create_v4(&settings);
        m_frameSync = NDIlib_framesync_create(m_receiver);
    }

    ~CCopyingCapture()
    {
        NDIlib_framesync_destroy(m_frameSync);
        NDIlib_recv_destroy(m_receiver);
    }

    VideoFrame Capture()
    {
        std::unique_lock lock(m_lock);
        NDIlib_video_frame_v2_t source;
        NDIlib_framesync_capture_video(m_frameSync, &source, NDIlib_frame_format_type_progressive);
        VideoFrame frame = CopyReordered(source);
        NDIlib_framesync_free_video(m_frameSync, &source);
        return frame;
    }

private:
    static inline std::shared_mutex s_lockForAll;
    std::shared_mutex m_ownLock;
    std::shared_mutex& m_lock;
    NDIlib_recv_instance_t m_receiver = nullptr;
    NDIlib_framesync_instance_t m_frameSync = nullptr;
};

// Everything the benchmarks share, made once: a private registry folder, the sources, and
// both kinds of capture connected to every source.
struct CWorld
{
    CWorld()
    {
        char program[] = "bench_CaptureThroughput";
        char* argv[] = {program, nullptr};
        multiviewer::InitLogging(1, argv, "", "", false);
        std::string folder = (std::filesystem::temp_directory_path() / "mv-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        registry = folder;
        setenv("NDI_LAYER_DIR", folder.c_str(), 1);
        NDIlib_initialize();
        sources = std::make_unique<CSources>();
        for (const std::string& name : sources->Names())
        {
            receivers.push_back(std::make_unique<CNdiReceiver>(name, false, false, false));
            serialised.push_back(std::make_unique<CCopyingCapture>(name, true));
            copyPerConnection.push_back(std::make_unique<CCopyingCapture>(name, false));
        }
        WaitForPictures();
    }

    ~CWorld()
    {
        receivers.clear();
        serialised.clear();
        copyPerConnection.clear();
        sources.reset();
        std::error_code ignored;
        std::filesystem::remove_all(registry, ignored);
    }

    void WaitForPictures()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < kSources; ++i)
        {
            for (;;)
            {
                VideoFrame frame;
                receivers[i]->GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
                if (frame.HasPicture() && serialised[i]->Capture().HasPicture() &&
                    copyPerConnection[i]->Capture().HasPicture())
                    break;
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("the sources never showed up");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    std::filesystem::path registry;
    std::unique_ptr<CSources> sources;
    std::vector<std::unique_ptr<CNdiReceiver>> receivers;
    std::vector<std::unique_ptr<CCopyingCapture>> serialised;
    std::vector<std::unique_ptr<CCopyingCapture>> copyPerConnection;
};

CWorld& World()
{
    static CWorld world;
    return world;
}

// Each thread captures its own share of the receivers in turn, one capture per iteration.
template <class CaptureOne>
void RunCaptures(benchmark::State& state, CaptureOne captureOne)
{
    World();
    const int threads = state.threads();
    int cell = state.thread_index();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(captureOne(cell));
        cell += threads;
        if (cell >= kSources)
            cell = state.thread_index();
    }
    state.SetItemsProcessed(state.iterations());
}

void Serialised(benchmark::State& state)
{
    RunCaptures(state, [](int cell) { return World().serialised[cell]->Capture().Width; });
}

void CopyPerConnection(benchmark::State& state)
{
    RunCaptures(state, [](int cell) { return World().copyPerConnection[cell]->Capture().Width; });
}

void PerConnection(benchmark::State& state)
{
    RunCaptures(state, [](int cell) {
        VideoFrame frame;
        World().receivers[cell]->GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
        return frame.Width;
    });
}

}  // namespace

BENCHMARK(Serialised)->Threads(8)->UseRealTime()->MinTime(3.0);
BENCHMARK(CopyPerConnection)->Threads(8)->UseRealTime()->MinTime(3.0);
BENCHMARK(PerConnection)->Threads(8)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
