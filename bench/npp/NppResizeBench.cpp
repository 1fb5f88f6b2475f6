// The GPU compositor's per-tick resize work: four 1280 x 720 RGBA sources into the four 640 x 360
// tiles of a 1280 x 720 picture, on a device when there is one, else on the emulated runtime
// (labelled so).
#include <benchmark/benchmark.h>

#include <npp.h>

#include "CudaBenchDevice.h"

namespace
{

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void FourSourcesIntoFourTiles(benchmark::State& state)
{
    if (!multiviewer::bench::PrepareBenchDevice(state))
        return;
    void* sources[4] = {};
    void* picture = nullptr;
    size_t pitch = 0;
    for (void*& source : sources)
    {
        cudaMalloc(&source, size_t{kWidth} * kHeight * 4);
        cudaMemset(source, 0x40, size_t{kWidth} * kHeight * 4);
    }
    cudaMallocPitch(&picture, &pitch, kWidth * 4, kHeight);
    NppStreamContext context{};
    for (auto _ : state)
    {
        for (int tile = 0; tile < 4; ++tile)
        {
            const NppiRect destination{(tile % 2) * kWidth / 2, (tile / 2) * kHeight / 2, kWidth / 2, kHeight / 2};
            nppiResize_8u_C4R_Ctx(static_cast<const Npp8u*>(sources[tile]), kWidth * 4, {kWidth, kHeight},
                                  {0, 0, kWidth, kHeight}, static_cast<Npp8u*>(picture), static_cast<int>(pitch),
                                  {kWidth, kHeight}, destination, NPPI_INTER_NN, context);
        }
        cudaDeviceSynchronize();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    for (void* source : sources)
        cudaFree(source);
    cudaFree(picture);
}
BENCHMARK(FourSourcesIntoFourTiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
