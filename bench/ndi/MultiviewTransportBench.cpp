// What a whole multiview costs the composing process: a 4 x 4 1080p60 multiview with overlays
// over 16 1080p30 sources published by other processes, in cores of this process, beside the
// same multiview over in-memory sources (compose only), all in one run. The network runs take
// their pictures through shared memory and, beside them, through the sockets (shared memory
// switched off); "times_compose_only" is the ratio of their cores to those of composing alone.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Environment.h"
#include "Logging.h"
#include "MultiTransmitter.h"
#include "NDIlib.h"
#include "NdiReceiver.h"
#include "OverlayFont.h"
#include "CompositorBenchSupport.h"
#include "ResolutionPresets.h"

namespace
{

using namespace multiviewer;
using namespace multiviewer::bench;

constexpr int kSources = 16;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kWarmUp = std::chrono::seconds(3);
constexpr auto kRunTime = std::chrono::seconds(5);

std::vector<uint8_t> Gradient(int seed)
{
    std::vector<uint8_t> picture(size_t{kWidth} * kHeight * 2);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 3 + i / (kWidth * 2) + seed * 40);
    return picture;
}

// In a child process: one 1080p30 source, paced by the library, until killed.
[[noreturn]] void RunSource(int index)
{
    NDIlib_send_create_t settings;
    const std::string name = "MULTIVIEW " + std::to_string(index);
    settings.p_ndi_name = name.c_str();
    NDIlib_send_instance_t sender = NDIlib_send_create_v2(&settings);
    if (!sender)
        _exit(1);
    std::vector<uint8_t> picture = Gradient(index);
    NDIlib_video_frame_v2_t frame;
    frame.xres = kWidth;
    frame.yres = kHeight;
    frame.frame_rate_N = 30;
    frame.frame_rate_D = 1;
    frame.p_data = picture.data();
    for (uint32_t n = 0;; ++n)
    {
        picture[0] = static_cast<uint8_t>(n);
        NDIlib_send_send_video_v2(sender, &frame);
    }
}

double composeOnlyCores = 0;

// One registry folder for the whole run: the process's finder watches the folder it first saw.
class RegistryFolder
{
public:
    RegistryFolder()
    {
        if (mkdtemp(path_) != nullptr)
            setenv("NDI_LAYER_DIR", path_, 1);
    }
    ~RegistryFolder()
    {
        std::error_code ignored;  // killed sources leave their entries; the folder goes with them
        std::filesystem::remove_all(path_, ignored);
    }

private:
    char path_[64] = "/tmp/ndi-multiview-bench-XXXXXX";
};

// Arguments: sources from the network (1) or in memory (0); pictures in shared memory (1) or
// through the sockets (0).
void Multiview(benchmark::State& state)
{
    char program[] = "bench_multiview_transport";
    char* argv[] = {program, nullptr};
    InitLogging(1, argv, "", "", false);
    multiviewer::testing::UseSystemOverlayFont();
    const bool network = state.range(0) != 0;
    const bool shared = state.range(1) != 0;
    static RegistryFolder registry;
    if (!shared)
        setenv("NDI_LAYER_FAIL", "shm", 1);

    VevizerorSettings settings(4);
    settings.Name = "bench";
    settings.VevizerorResolution = PresetIndex("1080p60");
    settings.NdiMode = 0;
    settings.ShowAnalytics = true;
    for (int i = 0; i < kSources; ++i)
        settings.Sources[i] =
            SourceSettings(ndi_layer::HostName() + " (MULTIVIEW " + std::to_string(i) + ")", "", "", true, true, true);
    std::vector<VideoFrame> inMemory;
    MultiTransmitterSeams seams;
    if (!network)
    {
        for (int i = 0; i < kSources; ++i)
        {
            const auto picture = Gradient(i);
            VideoFrame frame;
            frame.Pixels = std::shared_ptr<uint8_t[]>(new uint8_t[picture.size()]);
            std::copy(picture.begin(), picture.end(), frame.Pixels.get());
            frame.Order = PixelOrder::CbYCr;
            frame.Width = kWidth;
            frame.Height = kHeight;
            frame.FrameRateN = 30;
            frame.FrameRateD = 1;
            frame.LineStride = kWidth * 2;
            frame.FrameFormatType = 1;
            frame.CaptureTime = 1;
            inMemory.push_back(frame);
        }
        seams.Capture = [&](int cell, CNdiReceiver&, VideoFrame& frame) {
            if (cell < kSources)
                frame = inMemory[cell];
        };
    }

    for (auto _ : state)
    {
        std::vector<pid_t> children;
        for (int i = 0; network && i < kSources; ++i)
        {
            const pid_t child = fork();
            if (child == 0)
                RunSource(i);
            children.push_back(child);
        }
        {
            CMultiTransmitter compositor(&settings, settings.Name, seams);
            compositor.UpdateSettings(settings);
            for (int i = 0; i < kSources; ++i)
            {
                compositor.GetReceiver(i)->SetAudioLevels(std::vector<float>(8, 0.7f));
                compositor.GetReceiver(i)->SetTally(true, false);
            }
            compositor.Start();
            std::this_thread::sleep_for(kWarmUp);  // connections come up, pools and buffers fill
            const double firstCpu = ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(kRunTime);
            const double cores = (ProcessCpuSeconds() - firstCpu) /
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.counters["cores"] = cores;
            if (!network)
                composeOnlyCores = cores;
            else if (composeOnlyCores > 0)
                state.counters["times_compose_only"] = cores / composeOnlyCores;
            int connected = 0;
            for (int i = 0; i < kSources; ++i)
                connected += compositor.GetReceiver(i)->GetLastFrameFormat().Width == kWidth ? 1 : 0;
            state.counters["sources_seen"] = connected;
        }
        for (pid_t child : children)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    unsetenv("NDI_LAYER_FAIL");
}

BENCHMARK(Multiview)
    ->ArgNames({"network", "shared"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
