/*
 * Tests the CUDA setup helpers against an emulated runtime: the cores-per-multiprocessor table,
 * device choice, one-time initialisation of CCuda, the command-line helpers and the choice of
 * render device. Each test builds a CEmulatedCuda from a list of devices made by MakeDevice and,
 * where logging matters, opens a CLogLines before the calls so it records their output. The tests
 * then check both the returned values and the exact log lines. The initialisation test also shows
 * the device binding each thread needs: a new thread calls MakeDeviceCurrent before it allocates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Cuda.h"
#include "CudaUtils.h"
#include "EmulatedCuda.h"
#include "LogLines.h"
#include "RenderDevice.h"

using namespace multiviewer;

namespace
{

// Builds the name from the version, so "GPU 8.6" is the name the expected log lines quote; the
// compute mode stays cudaComputeModeDefault unless a test passes cudaComputeModeProhibited.
mvcuemu::EmulatedDevice MakeDevice(int major, int minor, int multiprocessors, int clockKHz,
                                   int mode = cudaComputeModeDefault)
{
    mvcuemu::EmulatedDevice device;
    device.Name = "GPU " + std::to_string(major) + "." + std::to_string(minor);
    device.Major = major;
    device.Minor = minor;
    device.MultiProcessorCount = multiprocessors;
    device.ClockRateKHz = clockKHz;
    device.ComputeMode = mode;
    return device;
}

// By cores × multiprocessors × clock, 8.6 gives 128 × 28 × 1.8 GHz ≈ 6.5e12 and 7.5 gives 64 × 80
// × 1.7 GHz ≈ 8.7e12, so the Turing device is faster raw yet must lose to the newer major version.
const mvcuemu::EmulatedDevice kAmpere = MakeDevice(8, 6, 28, 1'800'000);
const mvcuemu::EmulatedDevice kTuring = MakeDevice(7, 5, 80, 1'700'000);

// Compares whole lines exactly, so a prefix or a changed word fails the check.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CudaCores, TableAndTheLoggedDefault)
{
    const struct
    {
        int Major, Minor, Cores;
    } cases[] = {{1, 0, 8},  {1, 3, 8},   {2, 0, 32}, {2, 1, 48}, {3, 5, 192}, {5, 3, 128},
                 {6, 0, 64}, {6, 2, 128}, {7, 5, 64}, {8, 0, 64}, {8, 6, 128}, {9, 0, 192}};
    // Opened before the lookups so it records them; the expectation says only the 9.0 lookup logs,
    // falling back to 192 cores.
    CLogLines log;
    for (const auto& c : cases)
        EXPECT_EQ(_ConvertSMVer2Cores(c.Major, c.Minor), c.Cores) << c.Major << "." << c.Minor;
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"INFO MapSMtoCores for SM 9.0 is undefined.  Default to use 192 Cores/SM"});
}

TEST(CudaDeviceChoice, NewestMajorVersionWinsOverRawPerformance)
{
    struct Case
    {
        const char* What;
        std::vector<mvcuemu::EmulatedDevice> Devices;
        int Expected;
    };
    // In "faster of one major version" both devices are 7.5, and 80 × 1.7 GHz beats 40 × 1.0 GHz,
    // so index 1 wins; -1 means no usable device.
    const Case cases[] = {
        {"8.6 first", {kAmpere, kTuring}, 0},
        {"8.6 second", {kTuring, kAmpere}, 1},
        {"equal devices keep the lower index", {kTuring, kTuring}, 0},
        {"faster of one major version", {MakeDevice(7, 5, 40, 1'000'000), kTuring}, 1},
        {"a prohibited device is passed over",
         {MakeDevice(8, 6, 28, 1'800'000, cudaComputeModeProhibited), kTuring},
         1},
        {"every device prohibited", {MakeDevice(8, 6, 28, 1, cudaComputeModeProhibited)}, -1},
        {"no device", {}, -1},
    };
    for (const Case& c : cases)
    {
        // Rebuilt for each case, so one case's device list never leaks into the next.
        CEmulatedCuda cuda({}, c.Devices);
        EXPECT_EQ(gpuGetMaxGflopsDeviceId(), c.Expected) << c.What;
    }
}

TEST(CudaInit, ChoosesOnceAndEveryThreadWorksOnTheChosenDevice)
{
    // The 8.6 device is listed second, so choosing index 1 proves the choice went by version and
    // not by list order.
    CEmulatedCuda cuda({}, {kTuring, kAmpere});
    CCuda setup;
    CLogLines log;
    ASSERT_TRUE(setup.Init(0, nullptr, false, false));
    EXPECT_EQ(setup.GetDeviceId(), 1);
    EXPECT_EQ(setup.GetComputeCapability(), std::make_pair(8, 6));
    EXPECT_TRUE(HasLine(log.Lines(), "INFO GPU Device 1: \"GPU 8.6\" with compute capability 8.6"));
    EXPECT_TRUE(HasLine(log.Lines(), "INFO CUDA initialized. Compute capability 8.6"));

    // A second call changes nothing, even when the devices did.
    mvcuemu::SetDevices({kAmpere, kTuring});
    // The line count taken after the devices are swapped lets the test show that the repeated Init
    // logged nothing and kept index 1.
    const size_t linesBefore = log.Lines().size();
    EXPECT_TRUE(setup.Init(0, nullptr, false, false));
    EXPECT_EQ(setup.GetDeviceId(), 1);
    EXPECT_EQ(log.Lines().size(), linesBefore);
    // Restores the first order so that device 1 is again the 8.6 device for the thread and NPP
    // checks below.
    mvcuemu::SetDevices({kTuring, kAmpere});

    int deviceOfThread = -1;
    void* memory = nullptr;
    // The current CUDA device is per thread, so the worker must call MakeDeviceCurrent first; both
    // its device query and its allocation are then expected on device 1.
    std::thread worker([&] {
        setup.MakeDeviceCurrent();
        cudaGetDevice(&deviceOfThread);
        cudaMalloc(&memory, 16);
    });
    worker.join();
    EXPECT_EQ(deviceOfThread, 1);
    EXPECT_EQ(mvcuemu::DeviceOfPointer(memory), 1);
    cudaFree(memory);

    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), cudaSuccess);
    // The context should carry device 1's attributes: 28 multiprocessors and compute capability
    // 8.6, plus the stream's own non-blocking flag.
    const NppStreamContext context = setup.GetNppStreamContext(stream);
    EXPECT_EQ(context.hStream, stream);
    EXPECT_EQ(context.nCudaDeviceId, 1);
    EXPECT_EQ(context.nMultiProcessorCount, 28);
    EXPECT_EQ(context.nMaxThreadsPerBlock, 1024);
    EXPECT_EQ(context.nCudaDevAttrComputeCapabilityMajor, 8);
    EXPECT_EQ(context.nCudaDevAttrComputeCapabilityMinor, 6);
    EXPECT_EQ(context.nStreamFlags, unsigned{cudaStreamNonBlocking});
    cudaStreamDestroy(stream);
}

TEST(CudaInit, WithoutADriverFailsWithTheRuntimesReason)
{
    // An empty device list; the two expected errors are the device search's and then the runtime's
    // reason.
    CEmulatedCuda cuda({}, {});
    CCuda setup;
    CLogLines log;
    EXPECT_FALSE(setup.Init(0, nullptr, false, false));
    EXPECT_FALSE(setup.IsReady());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ERROR gpuGetMaxGflopsDeviceId() CUDA error: no devices supporting CUDA.",
                               "ERROR CUDA initialization failed: CUDA driver version is insufficient for CUDA "
                               "runtime version"}));
    EXPECT_FALSE(setup.Init(0, nullptr, false, false)) << "a failed start is not retried";
}

TEST(CudaCommandLine, FlagsIntegersAndLeadingCharacters)
{
    // Mixes a name with a value, a bare "--width", the dashless "width7", a lone "-", a lone "--"
    // and a name with three leading dashes.
    const char* argv[] = {"program", "--device=2", "-x", "--width", "width7", "--width=9", "-", "--", "---ab"};
    const int argc = static_cast<int>(std::size(argv));
    EXPECT_TRUE(HasCommandLineFlag(argc, argv, "device"));
    EXPECT_TRUE(HasCommandLineFlag(argc, argv, "width"));
    EXPECT_TRUE(HasCommandLineFlag(argc, argv, "ab"));
    EXPECT_FALSE(HasCommandLineFlag(argc, argv, "x")) << "one character after the dash: the dash stays";
    EXPECT_FALSE(HasCommandLineFlag(argc, argv, "dev"));
    EXPECT_FALSE(HasCommandLineFlag(argc, argv, "program")) << "the program's own name is no argument";
    EXPECT_EQ(GetCommandLineInt(argc, argv, "width"), 9) << "the last argument that starts with the name";
    EXPECT_EQ(GetCommandLineInt(argc, argv, "device"), 2);
    EXPECT_EQ(GetCommandLineInt(argc, argv, "height"), 0);

    const struct
    {
        char Character;
        const char* Text;
        int Count;
    } counts[] = {{'-', "--ab", 2}, {'-', "--a", 0}, {'-', "-", 0}, {'-', "ab", 0}, {'x', "xxxyz", 3}};
    // Leading characters are counted only when at least two characters follow them: "--ab" gives
    // 2, but "--a" and "-" give 0.
    for (const auto& c : counts)
        EXPECT_EQ(CountLeadingChars(c.Character, c.Text), c.Count) << c.Text;
}

TEST(CudaCommandLine, ADeviceArgumentSelectsItOrEndsTheProcess)
{
    CEmulatedCuda cuda({}, {kTuring, kAmpere});
    const char* chooseFirst[] = {"program", "--device=0"};
    CLogLines log;
    EXPECT_EQ(FindCudaDevice(2, chooseFirst), 0) << "taken as given, though the other is faster";
    EXPECT_TRUE(HasLine(log.Lines(), "INFO gpuDeviceInit() CUDA Device [0]: \"GPU 7.5\""));

    // With one dash or none the argument is still taken, and an index beyond the two devices, or a
    // negative one, ends the process with code 1.
    const char* beyond[] = {"program", "-device=5"};
    EXPECT_EXIT(FindCudaDevice(2, beyond), testing::ExitedWithCode(1), "");
    const char* negative[] = {"program", "device=-1"};
    EXPECT_EXIT(FindCudaDevice(2, negative), testing::ExitedWithCode(1), "");
}

TEST(RenderDeviceChoice, TheGpuOnlyWhenAskedForAndCudaIsUp)
{
    // Setting 0 always gives 0; settings 1 and 2 give 1 only when CUDA is ready; setting 1 without
    // CUDA falls back to 0 with a single warning.
    const struct
    {
        int32_t Setting;
        bool CudaReady;
        int32_t Expected;
        bool Warned;
    } cases[] = {
        {0, true, 0, false}, {0, false, 0, false}, {1, true, 1, false}, {1, false, 0, true}, {2, true, 1, false}};
    for (const auto& c : cases)
    {
        // Opened for each case, so warnings are counted one case at a time.
        CLogLines log;
        EXPECT_EQ(ChooseRenderDevice(c.Setting, c.CudaReady), c.Expected) << c.Setting << " " << c.CudaReady;
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with("WARNING "); }),
                  c.Warned ? 1 : 0);
    }
}

}  // namespace
