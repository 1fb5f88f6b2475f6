// What the CPU and GPU compositor benchmarks share: the job taken from the benchmark's
// arguments (sources, height, preview, overlays, paced), the multiview settings and capture seam
// over in-memory sources, and the measured run with its common counters.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Clock.h"
#include "CompositorBenchSupport.h"
#include "MultiTransmitter.h"
#include "NdiReceiver.h"

namespace multiviewer::bench
{

class ComposeBenchJob
{
public:
    // Arguments: number of sources, source height (720 or 1080), preview on (0 or 1), overlays
    // on (0 or 1), paced by the system clock (1) or unpaced (0).
    explicit ComposeBenchJob(const benchmark::State& state)
        : m_sourceCount(static_cast<int>(state.range(0))), m_preview(state.range(2) != 0),
          m_settings(LayoutFor(m_sourceCount))
    {
        const int sourceHeight = static_cast<int>(state.range(1));
        const bool overlays = state.range(3) != 0;
        for (int i = 0; i < m_sourceCount; ++i)
            m_sources.push_back(MakeSource(sourceHeight * 16 / 9, sourceHeight, i));
        m_settings.Name = "bench";
        m_settings.VevizerorResolution = PresetIndex("1080p60");
        m_settings.NdiMode = 0;
        m_settings.ShowAnalytics = overlays;
        for (int i = 0; i < m_sourceCount; ++i)
            m_settings.Sources[i] =
                SourceSettings("BENCH SOURCE " + std::to_string(i), "", "", overlays, overlays, overlays);
        m_seams.Clock = state.range(4) != 0 ? nullptr : &m_clock;
        m_seams.Capture = [this](int cell, CNdiReceiver&, VideoFrame& frame) {
            if (cell < m_sourceCount)
                frame = m_sources[cell];
            ++m_captures;
        };
    }

    VevizerorSettings& Settings() { return m_settings; }
    const MultiTransmitterSeams& Seams() const { return m_seams; }
    int SourceCount() const { return m_sourceCount; }
    int CellCount() const { return static_cast<int>(m_settings.Sources.size()); }

    // Sets the compositor up as a busy multiview shows (meters at -3 dB, program tally), starts
    // it, lets it warm up, then runs it for runTime and sets fps, cpu_ms_per_frame, cores and
    // output_height. A frame is capturesPerTick captures.
    void Run(benchmark::State& state, CMultiTransmitter& compositor, int capturesPerTick, std::chrono::seconds runTime)
    {
        compositor.SetPreviewEnabled(m_preview);
        compositor.UpdateSettings(m_settings);
        for (int i = 0; i < m_sourceCount; ++i)
        {
            compositor.GetReceiver(i)->SetAudioLevels(std::vector<float>(8, 0.7f));
            compositor.GetReceiver(i)->SetTally(true, false);
        }
        compositor.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm-up: pools, streams and buffers
        const int64_t firstCaptures = m_captures;
        const double firstCpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(runTime);
        const double cpu = ProcessCpuSeconds() - firstCpu;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double frames = static_cast<double>(m_captures - firstCaptures) / capturesPerTick;
        state.counters["fps"] = frames / seconds;
        state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / frames;
        state.counters["cores"] = cpu / seconds;
        state.counters["output_height"] = GetResolutionPreset(m_settings.VevizerorResolution).Height;
    }

private:
    const int m_sourceCount;
    const bool m_preview;
    std::vector<VideoFrame> m_sources;
    VevizerorSettings m_settings;
    CRunawayClock m_clock;
    std::atomic<int64_t> m_captures{0};
    MultiTransmitterSeams m_seams;
};

}  // namespace multiviewer::bench
