// 1080p UYVY through the network video layer from sender processes to receivers in this
// process: frames per second received and CPU time (both sides together) per frame, for one
// source and for eight at once, sent as fast as possible and paced at 60 frames per second,
// with pictures in shared memory and, beside them, through the sockets (shared memory
// switched off).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "NDIlib.h"

namespace
{

constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kSendTime = std::chrono::seconds(3);

double CpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// In a child process: publishes one source and, once a receiver is there, sends for kSendTime.
[[noreturn]] void RunSender(const std::string& name, bool paced)
{
    NDIlib_send_create_t settings;
    settings.p_ndi_name = name.c_str();
    settings.clock_video = paced;
    NDIlib_send_instance_t sender = NDIlib_send_create_v2(&settings);
    if (!sender || NDIlib_send_get_no_connections(sender, 20000) == 0)
        _exit(1);
    std::vector<uint8_t> picture(size_t{kWidth} * kHeight * 2, 0x80);
    NDIlib_video_frame_v2_t frame;
    frame.xres = kWidth;
    frame.yres = kHeight;
    frame.frame_rate_N = 60;
    frame.frame_rate_D = 1;
    frame.p_data = picture.data();
    const auto end = std::chrono::steady_clock::now() + kSendTime;
    for (uint32_t n = 0; std::chrono::steady_clock::now() < end; ++n)
    {
        picture[0] = static_cast<uint8_t>(n);
        NDIlib_send_send_video_async_v2(sender, &frame);
    }
    NDIlib_send_destroy(sender);
    _exit(0);
}

void Transport(benchmark::State& state)
{
    const int sources = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    const bool shared = state.range(2) != 0;
    if (!shared)
        setenv("NDI_LAYER_FAIL", "shm", 1);
    char folder[] = "/tmp/ndi-bench-XXXXXX";
    if (!mkdtemp(folder))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("NDI_LAYER_DIR", folder, 1);
    for (auto _ : state)
    {
        std::vector<pid_t> children;
        for (int i = 0; i < sources; ++i)
        {
            const pid_t child = fork();
            if (child == 0)
                RunSender("bench" + std::to_string(i), paced);
            children.push_back(child);
        }
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        std::atomic<long> frames{0};
        std::atomic<int> running{sources};
        std::vector<std::thread> receivers;
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        std::string upper = host;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (int i = 0; i < sources; ++i)
            receivers.emplace_back([&, i] {
                const std::string name = upper + " (bench" + std::to_string(i) + ")";
                NDIlib_recv_create_v3_t settings;
                settings.source_to_connect_to.p_ndi_name = name.c_str();
                settings.color_format = NDIlib_recv_color_format_fastest;
                NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
                int quietTurns = 0;
                bool started = false;
                // Until the sender has been quiet for a while after it began.
                while (quietTurns < (started ? 5 : 300))
                {
                    NDIlib_video_frame_v2_t frame;
                    if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) == NDIlib_frame_type_video)
                    {
                        ++frames;
                        started = true;
                        quietTurns = 0;
                        NDIlib_recv_free_video_v2(receiver, &frame);
                    }
                    else
                    {
                        ++quietTurns;
                    }
                }
                NDIlib_recv_destroy(receiver);
                --running;
            });
        double childCpu = 0;
        for (pid_t child : children)
        {
            int status;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            childCpu += CpuSeconds(usage);
        }
        for (auto& receiver : receivers)
            receiver.join();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double receiverCpu = CpuSeconds(after) - CpuSeconds(before);
        const double seconds = std::chrono::duration<double>(kSendTime).count();
        state.counters["fps_per_source"] = static_cast<double>(frames) / seconds / sources;
        state.counters["cpu_ms_per_frame"] =
            frames ? (childCpu + receiverCpu) * 1000.0 / static_cast<double>(frames) : 0.0;
        state.counters["sender_cpu_ms_per_frame"] = frames ? childCpu * 1000.0 / static_cast<double>(frames) : 0.0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    unsetenv("NDI_LAYER_DIR");
    unsetenv("NDI_LAYER_FAIL");
    rmdir(folder);
}

BENCHMARK(Transport)
    ->ArgNames({"sources", "paced60", "shared"})
    ->ArgsProduct({{1, 8}, {0, 1}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
