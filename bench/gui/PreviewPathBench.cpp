// The live preview path of one 1080p slot: the compositor's preview thread turns a composed
// picture into BGRA (at its own size, and shrunk to the sizes the views show it at), the GUI
// thread uploads it into the slot's texture. Each step alone and the whole path, with the upload
// once as a new RGB texture image defined from scratch every frame and once as a write into the
// slot texture's existing RGBA storage. Runs on a private Xvfb with Mesa's software renderer on
// the calling thread, so the CPU time includes the driver's copy; glFinish makes each iteration
// complete its upload.
#include "GuiTestContext.h"
#include "PreviewConversion.h"
#include "RocketRenderInterface.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace multiviewer;

namespace
{

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct PreviewPicture
{
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 2);
    AVPicture picture{};

    PreviewPicture()
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
        picture.data[0] = bytes.data();
        picture.linesize[0] = kWidth * 2;
    }
};

// The render interface with slot 0 loaded, on the benchmark's GL window.
struct Slot
{
    CRocketRenderInterface renderInterface{{kWidth, kHeight}};

    Slot()
    {
        GlTestWindow();
        Rml::TextureHandle handle = 0;
        Rml::Vector2i dimensions;
        renderInterface.LoadTexture(handle, dimensions, "video://0");
    }
};

void PreviewPath_Conversion(benchmark::State& state)
{
    PreviewPicture source;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    CPreviewConverter converter;
    for (auto _ : state)
    {
        converter.Convert(source.picture, kWidth, kHeight, bgra.data());
        benchmark::DoNotOptimize(bgra.data());
    }
}

// The conversion shrunk to width x height: the full-screen view below the title bar of a 1080p
// window (1856 x 1044), the same of a 720p window (1216 x 684), an overview thumbnail (608 x 338).
void PreviewPath_ConversionShrunk(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    PreviewPicture source;
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    CPreviewConverter converter;
    for (auto _ : state)
    {
        converter.Convert(source.picture, kWidth, kHeight, width, height, bgra.data());
        benchmark::DoNotOptimize(bgra.data());
    }
}

void PreviewPath_UploadAsNewRgbImage(benchmark::State& state)
{
    Slot slot;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4, 90);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(*slot.renderInterface.GetVideoTexture(0)));
    for (auto _ : state)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        glFinish();
    }
}

void PreviewPath_UploadIntoSlot(benchmark::State& state)
{
    Slot slot;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4, 90);
    for (auto _ : state)
    {
        slot.renderInterface.UploadVideoFrame(0, bgra.data(), kWidth, kHeight);
        glFinish();
    }
}

void PreviewPath_Whole(benchmark::State& state)
{
    Slot slot;
    PreviewPicture source;
    std::vector<uint8_t> bgra(static_cast<size_t>(kWidth) * kHeight * 4);
    CPreviewConverter converter;
    for (auto _ : state)
    {
        converter.Convert(source.picture, kWidth, kHeight, bgra.data());
        slot.renderInterface.UploadVideoFrame(0, bgra.data(), kWidth, kHeight);
        glFinish();
    }
}

}  // namespace

BENCHMARK(PreviewPath_Conversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreviewPath_ConversionShrunk)
    ->Args({1856, 1044})
    ->Args({1216, 684})
    ->Args({608, 338})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PreviewPath_UploadAsNewRgbImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreviewPath_UploadIntoSlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreviewPath_Whole)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
