// 1080p UYVY through the network video layer from sender processes to receivers in this
// process: frames per second received and CPU time (both sides together) per frame received,
// for one source and for eight at once, sent as fast as possible and paced at 60 frames per
// second, with pictures in shared memory and, beside them, through the sockets (shared memory
// switched off). "cpu_ms_per_frame" covers the whole run, start-up and tear-down of the
// senders included; "steady_cpu_ms_per_frame" covers only kMeasureTime once kWarmUp has passed,
// when connections stand and buffers have been touched: the cost of each further frame.
// "steady_sleeps_per_frame" counts the times a thread of either side blocked in that window, per
// frame: each costs a wake-up, which is what a paced frame mostly pays for.
//
// "Floor" is what two processes pay on this machine for the part of a paced picture transport
// that nothing can avoid: the sender wakes on a 60 Hz schedule, copies the picture into shared
// memory and writes a few bytes on a Unix socket; the receiver wakes on the socket and reads
// them. Measured the same way as the transport, it shows how much of a paced frame is the
// machine's wake-ups and copy, and how much is the transport.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <sys/socket.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "NDIlib.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kMeasureTime = std::chrono::seconds(3);

double CpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds and voluntary context switches of this process so far.
struct Usage
{
    double cpu = 0;
    double sleeps = 0;

    static Usage Now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        return {static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9,
                static_cast<double>(usage.ru_nvcsw)};
    }
    Usage operator-(const Usage& earlier) const { return {cpu - earlier.cpu, sleeps - earlier.sleeps}; }
    Usage& operator+=(const Usage& more)
    {
        cpu += more.cpu;
        sleeps += more.sleeps;
        return *this;
    }
};

// The time window in which both sides measure their steady CPU time.
struct Window
{
    Clock::time_point begin, end;
};

// Calls send with a rising picture number until the window has ended; what the calling process
// spent within the window.
template <typename Send>
Usage SendUntilWindowEnds(Window window, Send send)
{
    bool windowBegun = false;
    Usage atBegin;
    for (uint32_t n = 0;; ++n)
    {
        const auto now = Clock::now();
        if (!windowBegun && now >= window.begin)
        {
            windowBegun = true;
            atBegin = Usage::Now();
        }
        if (now >= window.end)
            break;
        send(n);
    }
    return windowBegun ? Usage::Now() - atBegin : Usage{};
}

void Report(int report, const Usage& spent)
{
    (void)!write(report, &spent, sizeof spent);
}

// In a child process: publishes one source and, once a receiver is there, sends until the
// window has ended; writes its Usage within the window to the pipe.
[[noreturn]] void RunSender(const std::string& name, bool paced, Window window, int report)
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
    Report(report, SendUntilWindowEnds(window, [&](uint32_t n) {
               picture[0] = static_cast<uint8_t>(n);
               NDIlib_send_send_video_async_v2(sender, &frame);
           }));
    NDIlib_send_destroy(sender);
    _exit(0);
}

// Per source: startSender(source, window, report) runs its sending end in a child process
// (never returning there) and returns its id, or -1 when it could not start; receive(source, frames) its receiving end
// in a thread of this process until the sender has gone, counting the pictures received. Sets the counters.
template <typename StartSender, typename Receive>
void Measure(benchmark::State& state, int sources, StartSender startSender, Receive receive)
{
    int reports[2];
    if (pipe(reports) != 0)
    {
        state.SkipWithError("no pipe");
        return;
    }
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const Window window{start + kWarmUp, start + kWarmUp + kMeasureTime};
        std::vector<pid_t> children;
        for (int i = 0; i < sources; ++i)
            children.push_back(startSender(i, window, reports[1]));
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        std::atomic<long> frames{0};
        std::vector<std::thread> receivers;
        for (int i = 0; i < sources; ++i)
            receivers.emplace_back([&, i] { receive(i, frames); });
        std::this_thread::sleep_until(window.begin);
        const long framesBefore = frames;
        const Usage receiverBefore = Usage::Now();
        std::this_thread::sleep_until(window.end);
        const long steadyFrames = frames - framesBefore;
        const Usage steadyReceiver = Usage::Now() - receiverBefore;
        double childCpu = 0;
        Usage steadySenders;
        bool allMeasured = true;
        for (pid_t child : children)
        {
            if (child < 0)
            {
                allMeasured = false;
                continue;
            }
            int status;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            childCpu += CpuSeconds(usage);
            Usage spent;
            allMeasured = allMeasured && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                          read(reports[0], &spent, sizeof spent) == sizeof spent && spent.cpu > 0;
            steadySenders += spent;
        }
        for (auto& receiver : receivers)
            receiver.join();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double receiverCpu = CpuSeconds(after) - CpuSeconds(before);
        if (!allMeasured || framesBefore == 0 || steadyFrames == 0)
        {
            state.SkipWithError("a sender was not connected before the measured window");
            break;
        }
        const double seconds = std::chrono::duration<double>(kMeasureTime).count();
        const auto perFrame = [](double cpu, long count) { return cpu * 1000.0 / static_cast<double>(count); };
        state.counters["fps_per_source"] = static_cast<double>(steadyFrames) / seconds / sources;
        state.counters["cpu_ms_per_frame"] = perFrame(childCpu + receiverCpu, frames);
        state.counters["sender_cpu_ms_per_frame"] = perFrame(childCpu, frames);
        state.counters["steady_cpu_ms_per_frame"] = perFrame(steadySenders.cpu + steadyReceiver.cpu, steadyFrames);
        state.counters["steady_sender_cpu_ms_per_frame"] = perFrame(steadySenders.cpu, steadyFrames);
        state.counters["steady_sleeps_per_frame"] =
            (steadySenders.sleeps + steadyReceiver.sleeps) / static_cast<double>(steadyFrames);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    close(reports[0]);
    close(reports[1]);
}

std::string UpperHostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string upper = host;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Receives one source until its sender has been quiet for a while after it began.
void ReceiveSource(const std::string& name, std::atomic<long>& frames)
{
    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to.p_ndi_name = name.c_str();
    settings.color_format = NDIlib_recv_color_format_fastest;
    NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
    int quietTurns = 0;
    bool started = false;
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
    const std::string host = UpperHostName();
    Measure(
        state, sources,
        [&](int source, Window window, int report) {
            const pid_t child = fork();
            if (child == 0)
                RunSender("bench" + std::to_string(source), paced, window, report);
            return child;
        },
        [&](int source, std::atomic<long>& frames) {
            ReceiveSource(host + " (bench" + std::to_string(source) + ")", frames);
        });
    unsetenv("NDI_LAYER_DIR");
    unsetenv("NDI_LAYER_FAIL");
    rmdir(folder);
}

// Wakes on a fixed schedule of frames, as a sender that clocks its video does.
class Pacer
{
public:
    explicit Pacer(Clock::duration period) : period_(period) {}
    void Wait()
    {
        const auto now = Clock::now();
        if (next_ < now - period_)
            next_ = now;
        std::this_thread::sleep_until(next_);
        next_ += period_;
    }

private:
    const Clock::duration period_;
    Clock::time_point next_{};
};

void Floor(benchmark::State& state)
{
    const int sources = static_cast<int>(state.range(0));
    const size_t pictureBytes = size_t{kWidth} * kHeight * 2;
    std::vector<int> sockets(sources, -1);  // the receiving ends
    std::vector<void*> buffers(sources, MAP_FAILED);
    bool ready = true;
    for (int i = 0; i < sources && ready; ++i)
        buffers[i] = mmap(nullptr, pictureBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    for (void* buffer : buffers)
        ready = ready && buffer != MAP_FAILED;
    if (ready)
        Measure(
            state, sources,
            [&](int source, Window window, int report) {
                int pair[2];
                if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                    return pid_t{-1};
                const pid_t child = fork();
                if (child == 0)
                {
                    std::vector<uint8_t> picture(pictureBytes, 0x80);
                    auto* shared = static_cast<uint8_t*>(buffers[source]);
                    Pacer pacer(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60)));
                    Report(report, SendUntilWindowEnds(window, [&](uint32_t n) {
                               pacer.Wait();
                               picture[0] = static_cast<uint8_t>(n);
                               std::memcpy(shared, picture.data(), pictureBytes);
                               (void)!write(pair[1], &n, sizeof n);
                           }));
                    _exit(0);
                }
                close(pair[1]);  // the receiver sees the end once the child's copy closes
                sockets[source] = pair[0];
                return child;
            },
            [&](int source, std::atomic<long>& frames) {
                uint32_t n;
                while (read(sockets[source], &n, sizeof n) == sizeof n)
                    ++frames;
            });
    else
        state.SkipWithError("no shared memory");
    for (int fd : sockets)
        if (fd >= 0)
            close(fd);
    for (void* buffer : buffers)
        if (buffer != MAP_FAILED)
            munmap(buffer, pictureBytes);
}

BENCHMARK(Transport)
    ->ArgNames({"sources", "paced60", "shared"})
    ->ArgsProduct({{1, 8}, {0, 1}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(Floor)->ArgName("sources")->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
