// The device work of one GPU compositor tick at 720p with four 720p sources, beside its resizes
// alone: each source uploaded as UYVY, converted to RGBA and resized into its 640 x 360 tile;
// the tile borders drawn; the picture converted back to UYVY and read back. A tick has 33 ms at
// 30 frames a second. On a device when there is one, else on the emulated runtime (labelled so).
#include <benchmark/benchmark.h>

#include <npp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "CudaBenchDevice.h"
#include "CudaKernels.h"
#include "KernelRecords.h"
#include "VevizerorLayout.h"

namespace
{

using namespace multiviewer;

// Each source fills one quadrant of a 2 x 2 grid, so a tile is kWidth / 2 by kHeight / 2, that is
// 640 x 360.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPixels = kWidth * kHeight;
constexpr int kSources = 4;
// RunTicks divides the mean tick time by this: a 10 ms tick gives a budget share of 10 / 33.3 =
// 0.3.
constexpr double kTickBudgetMs = 1000.0 / 30.0;

// The argument is a byte count, not an element count, so callers size UYVY buffers at 2 bytes per
// pixel and RGBA at 4 even though both are typed uchar4.
template <class T>
T* DeviceBuffer(size_t bytes)
{
    void* buffer = nullptr;
    cudaMalloc(&buffer, bytes);
    return static_cast<T*>(buffer);
}

// Device buffers of one tick, made once like the compositor's.
class CTickBuffers
{
public:
    CTickBuffers()
    {
        cudaStreamCreate(&stream);
        for (int i = 0; i < kSources; ++i)
        {
            uyvySources[i] = DeviceBuffer<uchar4>(size_t{kPixels} * 2);
            rgbaSources[i] = DeviceBuffer<uchar4>(size_t{kPixels} * 4);
        }
        picture = DeviceBuffer<uchar4>(size_t{kPixels} * 4);
        uyvyPicture = DeviceBuffer<uchar4>(size_t{kPixels} * 2);
        // Page-locked host memory lets the cudaMemcpyAsync calls in Tick run as true asynchronous
        // copies on the stream.
        cudaMallocHost(&hostSource, size_t{kPixels} * 2);
        cudaMallocHost(&hostPicture, size_t{kPixels} * 2);
        // The i * 7 pattern wraps modulo 256, so the bytes vary. All four sources upload this same
        // host picture.
        std::vector<uint8_t> pattern(size_t{kPixels} * 2);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<uint8_t>(i * 7);
        std::copy(pattern.begin(), pattern.end(), static_cast<uint8_t*>(hostSource));

        Rectangle rectangles[kSources];
        TallyInfo tally[kSources];
        for (int i = 0; i < kSources; ++i)
        {
            // For i = 3: x = 640 and y = 360, giving the rectangle {640, 360, 1280, 720}, the
            // bottom-right quadrant that ResizeSource also targets.
            const int x = (i % 2) * kWidth / 2;
            const int y = (i / 2) * kHeight / 2;
            rectangles[i] = Rectangle{x, y, x + kWidth / 2, y + kHeight / 2};
            tally[i] = TallyInfo{4, i == 0 ? 2 : 0};
        }
        deviceRectangles = DeviceBuffer<Rectangle>(sizeof(rectangles));
        deviceTally = DeviceBuffer<TallyInfo>(sizeof(tally));
        // Rectangles and tally are uploaded once here, so each Tick launches the border drawing
        // without copying them again.
        cudaMemcpy(deviceRectangles, rectangles, sizeof(rectangles), cudaMemcpyHostToDevice);
        cudaMemcpy(deviceTally, tally, sizeof(tally), cudaMemcpyHostToDevice);
    }

    ~CTickBuffers()
    {
        for (int i = 0; i < kSources; ++i)
        {
            cudaFree(uyvySources[i]);
            cudaFree(rgbaSources[i]);
        }
        cudaFree(picture);
        cudaFree(uyvyPicture);
        cudaFree(deviceRectangles);
        cudaFree(deviceTally);
        cudaFreeHost(hostSource);
        cudaFreeHost(hostPicture);
        cudaStreamDestroy(stream);
    }

    void ResizeSource(int i)
    {
        // NppiRect is x, y, width, height. The destination ROI is the tile within the full
        // picture, so the whole 1280 x 720 source is scaled into it by nearest neighbour.
        const NppiRect tile{(i % 2) * kWidth / 2, (i / 2) * kHeight / 2, kWidth / 2, kHeight / 2};
        NppStreamContext context{};
        context.hStream = stream;
        nppiResize_8u_C4R_Ctx(reinterpret_cast<const Npp8u*>(rgbaSources[i]), kWidth * 4, {kWidth, kHeight},
                              {0, 0, kWidth, kHeight}, reinterpret_cast<Npp8u*>(picture), kWidth * 4, {kWidth, kHeight},
                              tile, NPPI_INTER_NN, context);
    }

    // Every step is queued on one stream in order. Each source is uploaded, converted and resized
    // before the next, then the borders are drawn over the tiles, and the picture is converted
    // back and read.
    void Tick()
    {
        for (int i = 0; i < kSources; ++i)
        {
            cudaMemcpyAsync(uyvySources[i], hostSource, size_t{kPixels} * 2, cudaMemcpyHostToDevice, stream);
            LaunchConvertUYVYToRGB(stream, kPixels, uyvySources[i], rgbaSources[i]);
            ResizeSource(i);
        }
        LaunchDrawRects(stream, kSources, deviceTally, deviceRectangles, picture, kWidth);
        LaunchConvertRGBToUYVY(stream, kPixels, picture, uyvyPicture);
        cudaMemcpyAsync(hostPicture, uyvyPicture, size_t{kPixels} * 2, cudaMemcpyDeviceToHost, stream);
        // Without this wait the benchmark loop would time only the launches, not the device work.
        cudaStreamSynchronize(stream);
    }

    // There are no uploads or conversions here, so only the four resize launches and the wait are
    // timed.
    void ResizesOnly()
    {
        for (int i = 0; i < kSources; ++i)
            ResizeSource(i);
        cudaStreamSynchronize(stream);
    }

    cudaStream_t stream = nullptr;
    uchar4* uyvySources[kSources] = {};
    uchar4* rgbaSources[kSources] = {};
    uchar4* picture = nullptr;
    uchar4* uyvyPicture = nullptr;
    Rectangle* deviceRectangles = nullptr;
    TallyInfo* deviceTally = nullptr;
    void* hostSource = nullptr;
    void* hostPicture = nullptr;
};

// "budget share": the mean tick time over the 33 ms a tick has at 30 frames a second.
template <void (CTickBuffers::*Work)()>
void RunTicks(benchmark::State& state)
{
    if (!bench::PrepareBenchDevice(state))
        return;
    // The buffers are made before the clock starts, so allocation stays out of the timed ticks.
    CTickBuffers buffers;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        (buffers.*Work)();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["budget share"] = elapsed.count() / static_cast<double>(state.iterations()) / kTickBudgetMs;
}

void ResizesOnly(benchmark::State& state)
{
    RunTicks<&CTickBuffers::ResizesOnly>(state);
}
// Real time is used because the thread spends the tick waiting on the device in
// cudaStreamSynchronize.
BENCHMARK(ResizesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeTick(benchmark::State& state)
{
    RunTicks<&CTickBuffers::Tick>(state);
}
BENCHMARK(WholeTick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
