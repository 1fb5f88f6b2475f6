// Each job on a 1080p picture, once through the image-processing layer and once through
// libswscale; compare the two lines of each pair.
#include <benchmark/benchmark.h>
#include <ipp.h>

#include <cstdint>
#include <vector>

// swscale's headers are C, so their declarations are wrapped in extern "C" to link against the
// library's unmangled names.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{

// The source size for every job; CountSourceBytes uses it too, so each benchmark reports the
// source picture's bytes.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<Ipp8u> Picture422(int width, int height)
{
    // Packed 4:2:2 holds two bytes per pixel; casting to size_t first keeps the product out of
    // int: 1920 * 1080 * 2 = 4,147,200 bytes.
    std::vector<Ipp8u> picture(static_cast<std::size_t>(width) * height * 2);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<Ipp8u>((i * 31) ^ (i >> 9));
    return picture;
}

// Sets the bytes-processed counter from the source picture, so both sides report the same unit.
void CountSourceBytes(benchmark::State& state)
{
    // Only the source size counts, so a resize to 960 x 540 reports as many bytes as a full-size
    // conversion: after 100 iterations, 100 * 4,147,200 = 414,720,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

void Layer_Resize(benchmark::State& state)
{
    // The destination width and height come from the registered Args, e.g. {960, 540} for a
    // quarter cell.
    const IppiSize dstSize{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const std::vector<Ipp8u> src = Picture422(kWidth, kHeight);
    std::vector<Ipp8u> dst(static_cast<std::size_t>(dstSize.width) * dstSize.height * 2);
    const IppiRect roi{0, 0, kWidth, kHeight};
    int bufferSize = 0;
    // The work buffer's size depends on the source rectangle, the destination size and the
    // interpolation, so it is asked for and allocated once, outside the timed loop.
    ippiResizeYCbCr422GetBufSize(roi, dstSize, IPPI_INTER_LINEAR, &bufferSize);
    Ipp8u* work = ippsMalloc_8u(bufferSize);
    for (auto _ : state)
    {
        // The source step is 1920 * 2 = 3840 bytes per row; the destination step for a 960-wide
        // cell is 1920.
        ippiResizeYCbCr422_8u_C2R(src.data(), {kWidth, kHeight}, kWidth * 2, roi, dst.data(), dstSize.width * 2,
                                  dstSize, IPPI_INTER_LINEAR, work);
        // Keeps the compiler from dropping the writes into the destination as unused.
        benchmark::DoNotOptimize(dst.data());
    }
    ippsFree(work);
    CountSourceBytes(state);
}

// One swscale conversion of a 1080p picture into the given size and format.
void Swscale(benchmark::State& state, AVPixelFormat srcFormat, int dstWidth, int dstHeight, AVPixelFormat dstFormat,
             int dstBytesPerPixel, int flags)
{
    const std::vector<Ipp8u> src = Picture422(kWidth, kHeight);
    // The destination holds dstBytesPerPixel bytes per pixel, e.g. 1920 * 1080 * 4 = 8,294,400
    // bytes for BGRA.
    std::vector<Ipp8u> dst(static_cast<std::size_t>(dstWidth) * dstHeight * dstBytesPerPixel);
    // The context is built once, outside the timed loop, so only the conversion itself is
    // measured.
    SwsContext* context =
        sws_getContext(kWidth, kHeight, srcFormat, dstWidth, dstHeight, dstFormat, flags, nullptr, nullptr, nullptr);
    // Packed formats need only the first plane and its step.
    const std::uint8_t* srcPlanes[] = {src.data()};
    const int srcSteps[] = {kWidth * 2};
    std::uint8_t* dstPlanes[] = {dst.data()};
    const int dstSteps[] = {dstWidth * dstBytesPerPixel};
    for (auto _ : state)
    {
        // One slice from row 0 over all 1080 rows converts the whole picture per call.
        sws_scale(context, srcPlanes, srcSteps, 0, kHeight, dstPlanes, dstSteps);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(context);
    CountSourceBytes(state);
}

void Swscale_Resize(benchmark::State& state)
{
    Swscale(state, AV_PIX_FMT_YUYV422, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
            AV_PIX_FMT_YUYV422, 2, SWS_BILINEAR);
}

void Layer_SwapBytes(benchmark::State& state)
{
    std::vector<Ipp8u> picture = Picture422(kWidth, kHeight);
    for (auto _ : state)
    {
        // Swaps the two bytes of each of the 1920 * 1080 16-bit words in place; each iteration
        // undoes the one before, so the picture alternates between the two byte orders at the same
        // cost.
        ippsSwapBytes_16u_I(reinterpret_cast<Ipp16u*>(picture.data()), kWidth * kHeight);
        benchmark::DoNotOptimize(picture.data());
    }
    CountSourceBytes(state);
}

// swscale cannot work in place: it writes a second picture.
void Swscale_SwapBytes(benchmark::State& state)
{
    // Turning YUYV into UYVY at the same size with point sampling is the same byte swap, written
    // to a second buffer.
    Swscale(state, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_UYVY422, 2, SWS_POINT);
}

void Layer_CbYCrToBGRA(benchmark::State& state)
{
    const std::vector<Ipp8u> src = Picture422(kWidth, kHeight);
    std::vector<Ipp8u> dst(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        // The 255 fills the fourth channel of each BGRA pixel.
        ippiCbYCr422ToBGR_8u_C2C4R(src.data(), kWidth * 2, dst.data(), kWidth * 4, {kWidth, kHeight}, 255);
        benchmark::DoNotOptimize(dst.data());
    }
    CountSourceBytes(state);
}

// The compositor's preview conversion: its pictures are in the other byte order.
void Layer_YCbCrToBGRA(benchmark::State& state)
{
    const std::vector<Ipp8u> src = Picture422(kWidth, kHeight);
    std::vector<Ipp8u> dst(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        ippiYCbCr422ToBGR_8u_C2C4R(src.data(), kWidth * 2, dst.data(), kWidth * 4, {kWidth, kHeight}, 255);
        benchmark::DoNotOptimize(dst.data());
    }
    CountSourceBytes(state);
}

void Swscale_YCbCrToBGRA(benchmark::State& state)
{
    Swscale(state, AV_PIX_FMT_YUYV422, kWidth, kHeight, AV_PIX_FMT_BGRA, 4, SWS_POINT);
}

void Swscale_CbYCrToBGRA(benchmark::State& state)
{
    Swscale(state, AV_PIX_FMT_UYVY422, kWidth, kHeight, AV_PIX_FMT_BGRA, 4, SWS_POINT);
}

}  // namespace

// Cells of a 2 x 2 (1/4) and a 4 x 4 (1/16) layout of a 1080p picture.
BENCHMARK(Layer_Resize)->Args({960, 540})->Args({480, 270})->Unit(benchmark::kMicrosecond);
// The same two sizes as Layer_Resize, so each pair of lines compares like with like.
BENCHMARK(Swscale_Resize)->Args({960, 540})->Args({480, 270})->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_SwapBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Swscale_SwapBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_CbYCrToBGRA)->Unit(benchmark::kMicrosecond);
BENCHMARK(Swscale_CbYCrToBGRA)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layer_YCbCrToBGRA)->Unit(benchmark::kMicrosecond);
BENCHMARK(Swscale_YCbCrToBGRA)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
