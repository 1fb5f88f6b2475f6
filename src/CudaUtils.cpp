/*
 * Chooses the CUDA device at start-up and reads the command-line arguments that steer the choice.
 * Without a "device" argument, FindCudaDevice takes the device with the highest estimated
 * throughput from gpuGetMaxGflopsDeviceId, which counts cores per multiprocessor with
 * _ConvertSMVer2Cores. With one, it parses "device=N" and checks it through gpuDeviceInit. Both
 * paths call cudaSetDevice on the calling thread. Arguments are compared after their leading
 * dashes are removed.
 */
#include "CudaUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <easylogging++.h>

#include "FatalExit.h"

namespace multiviewer
{
namespace
{

// Compute capability and compute mode are attributes: the toolkit's property record no longer
// carries the clock rate or the compute mode.
int Attribute(cudaDeviceAttr attribute, int device)
{
    int value = 0;
    if (cudaDeviceGetAttribute(&value, attribute, device) != cudaSuccess)
        return 0;
    return value;
}

// The argument without its leading dashes.
const char* WithoutDashes(const char* argument)
{
    // Because of CountLeadingChars, "--x" stays "--x" while "--device=1" becomes "device=1".
    return argument + CountLeadingChars('-', argument);
}

int DeviceCount()
{
    int count = 0;  // a failing count leaves it unset
    if (cudaGetDeviceCount(&count) != cudaSuccess)
        return 0;
    return count;
}

}  // namespace

int CountLeadingChars(char character, const char* text)
{
    int count = 0;
    while (text[count] == character)
        ++count;
    // For "--x" the count is 2, but only one character follows, so 0 is returned and the dashes
    // are kept.
    return std::strlen(text + count) >= 2 ? count : 0;
}

bool HasCommandLineFlag(int argc, const char** argv, const char* name)
{
    const std::string_view wanted(name);
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument(WithoutDashes(argv[i]));
        // Everything from the first '=' on is cut away, so "device=1" and a bare "device" both
        // match "device". An argument without '=' is compared whole.
        if (argument.substr(0, argument.find('=')) == wanted)
            return true;
    }
    return false;
}

int GetCommandLineInt(int argc, const char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    int value = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = WithoutDashes(argv[i]);
        if (std::strncmp(argument, name, length) != 0)
            continue;
        const char* number = argument + length;
        if (*number == '=')
            ++number;
        // The loop does not stop at a match, so the last matching argument decides the value.
        value = std::atoi(number);
    }
    return value;
}

int _ConvertSMVer2Cores(int major, int minor)
{
    struct CoresPerVersion
    {
        int Version;  // major × 16 + minor
        int Cores;
    };
    static constexpr CoresPerVersion kTable[] = {
        {0x10, 8},   {0x11, 8},   {0x12, 8},   {0x13, 8},   {0x20, 32},  {0x21, 48},  {0x30, 192},
        {0x32, 192}, {0x35, 192}, {0x50, 128}, {0x52, 128}, {0x53, 128}, {0x60, 64},  {0x61, 128},
        {0x62, 128}, {0x70, 64},  {0x72, 64},  {0x75, 64},  {0x80, 64},  {0x86, 128},
    };
    // Capability 7.5 gives 7 × 16 + 5 = 117, that is 0x75, which the table maps to 64 cores.
    const int version = major * 16 + minor;
    for (const CoresPerVersion& entry : kTable)
    {
        if (entry.Version == version)
            return entry.Cores;
    }
    constexpr int kDefaultCores = 192;
    LOG(INFO) << "MapSMtoCores for SM " << major << "." << minor << " is undefined.  Default to use " << kDefaultCores
              << " Cores/SM";
    return kDefaultCores;
}

int gpuGetMaxGflopsDeviceId()
{
    const int count = DeviceCount();
    if (count == 0)
    {
        LOG(ERROR) << "gpuGetMaxGflopsDeviceId() CUDA error: no devices supporting CUDA.";
        return -1;
    }
    struct Candidate
    {
        int Major = 0;
        int Minor = 0;
        bool Usable = false;
        uint64_t Performance = 0;
    };
    // Entries start unusable, so a device whose record cannot be read never becomes the choice.
    std::vector<Candidate> candidates(static_cast<size_t>(count));
    int bestMajor = 0;
    for (int device = 0; device < count; ++device)
    {
        cudaDeviceProp properties{};
        if (cudaGetDeviceProperties(&properties, device) != cudaSuccess)
            continue;
        Candidate& candidate = candidates[static_cast<size_t>(device)];
        candidate.Major = properties.major;
        candidate.Minor = properties.minor;
        candidate.Usable = Attribute(cudaDevAttrComputeMode, device) != cudaComputeModeProhibited;
        if (!candidate.Usable)
            continue;
        // The 9999 major of an emulated device is kept out of bestMajor, so it cannot narrow the
        // choice to itself.
        if (properties.major > 0 && properties.major < 9999 && properties.major > bestMajor)
            bestMajor = properties.major;
        const bool emulatedDevice = properties.major == 9999 && properties.minor == 9999;
        const uint64_t cores =
            emulatedDevice ? 1 : static_cast<uint64_t>(_ConvertSMVer2Cores(properties.major, properties.minor));
        // Clock rate is in kHz; for example, 10 multiprocessors at 1,500,000 kHz with 64 cores
        // give 960,000,000.
        candidate.Performance = static_cast<uint64_t>(properties.multiProcessorCount) *
                                static_cast<uint64_t>(Attribute(cudaDevAttrClockRate, device)) * cores;
    }
    // No usable device gives -1, not device 0.
    int best = -1;
    uint64_t bestPerformance = 0;
    for (int device = 0; device < count; ++device)
    {
        const Candidate& candidate = candidates[static_cast<size_t>(device)];
        // When the newest usable major is 3 or more, only devices of that major compete. Below 3,
        // every usable device does.
        if (!candidate.Usable || !(bestMajor < 3 || candidate.Major == bestMajor))
            continue;
        // A strict comparison, so on equal performance the lower-numbered device is kept.
        if (best == -1 || candidate.Performance > bestPerformance)
        {
            best = device;
            bestPerformance = candidate.Performance;
        }
    }
    return best;
}

int gpuDeviceInit(int deviceId)
{
    const int count = DeviceCount();
    if (count == 0)
    {
        LOG(ERROR) << "gpuDeviceInit() CUDA error: no devices supporting CUDA.";
        ExitAfterFatalError();
    }
    // A negative id falls back to device 0. Since count is at least 1 here, device 0 always
    // exists.
    if (deviceId < 0)
        deviceId = 0;
    if (deviceId > count - 1)
    {
        LOG(ERROR) << ">> " << count << " CUDA capable GPU device(s) detected. <<";
        LOG(ERROR) << ">> gpuDeviceInit (-device=" << deviceId << ") is not a valid GPU device. <<";
        // The result is negative for any id past the last device; id 3 with two devices gives -3.
        return -deviceId;
    }
    if (Attribute(cudaDevAttrComputeMode, deviceId) == cudaComputeModeProhibited)
    {
        LOG(ERROR) << "Error: device is running in <Compute Mode Prohibited>, no threads can use ::cudaSetDevice().";
        return -1;
    }
    cudaDeviceProp properties{};
    cudaGetDeviceProperties(&properties, deviceId);
    if (properties.major < 1)
    {
        LOG(ERROR) << "gpuDeviceInit(): GPU device does not support CUDA.";
        ExitAfterFatalError();
    }
    // The device becomes current only for the thread that runs this call.
    cudaSetDevice(deviceId);
    LOG(INFO) << "gpuDeviceInit() CUDA Device [" << deviceId << "]: \"" << properties.name << "\"";
    return deviceId;
}

int FindCudaDevice(int argc, const char** argv)
{
    // HasCommandLineFlag also accepts a bare "device" with no "=". In that case no "device="
    // argument follows, value stays 0, and device 0 is checked.
    if (!HasCommandLineFlag(argc, argv, "device"))
    {
        const int device = gpuGetMaxGflopsDeviceId();
        if (device != -1)
        {
            cudaSetDevice(device);
            cudaDeviceProp properties{};
            cudaGetDeviceProperties(&properties, device);
            LOG(INFO) << "GPU Device " << device << ": \"" << properties.name << "\" with compute capability "
                      << properties.major << "." << properties.minor;
        }
        return device;
    }
    int value = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = WithoutDashes(argv[i]);
        if (std::strncmp(argument, "device=", 7) == 0)
            value = std::atoi(argument + 7);
    }
    // For example, "device=-1" ends the process here rather than falling back to device 0.
    if (value < 0)
    {
        LOG(ERROR) << "Invalid command line parameter";
        ExitAfterFatalError();
    }
    const int device = gpuDeviceInit(value);
    if (device < 0)
    {
        LOG(ERROR) << "exiting...";
        ExitAfterFatalError();
    }
    return device;
}

void LogError(const std::string& text)
{
    LOG(ERROR) << text;
}

}  // namespace multiviewer
