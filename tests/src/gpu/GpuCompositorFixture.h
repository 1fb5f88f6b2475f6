// The GPU compositor on the emulated device in GPU mode of the receiver cache, its network output
// received in this process. Sources are either test-source processes or frames handed in through
// the capture seam, so a test can say exactly what each tile shows in each tick.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EmulatedCuda.h"
#include "MultiTransmitterGpu.h"
#include "NdiReceiverCache.h"
#include "NdiTestSupport.h"
#include "OverlayFont.h"
#include "PinnedMemoryManager.h"
#include "RenderDevice.h"
#include "pipeline/CompositorOutput.h"

namespace multiviewer::testing
{

constexpr int k720p30 = 5;
constexpr int k1080p30 = 13;

// A packed UYVY picture of one colour as the network delivers it; rows stride bytes apart.
inline VideoFrame UyvyFrame(int width, int height, Yuv colour, int stride = 0, int64_t captureTime = 0)
{
    VideoFrame frame;
    frame.Order = PixelOrder::CbYCr;
    frame.Width = width;
    frame.Height = height;
    frame.LineStride = stride > 0 ? stride : width * 2;
    frame.FrameRateN = 30;
    frame.FrameRateD = 1;
    frame.CaptureTime = captureTime;
    // Rows shorter than the picture overlap; the last still has its whole width.
    const size_t bytes = static_cast<size_t>(std::max(frame.LineStride, width * 2)) * static_cast<size_t>(height);
    frame.Pixels.reset(new uint8_t[bytes]());
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = frame.Pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(frame.LineStride);
        for (int x = 0; x + 1 < width; x += 2)
        {
            row[2 * x] = colour.cb;
            row[2 * x + 1] = colour.y;
            row[2 * x + 2] = colour.cr;
            row[2 * x + 3] = colour.y;
        }
    }
    return frame;
}

// Hands the compositor the frames a test chooses and counts the captures of each cell.
class CFrameFeed
{
public:
    // The frame of a cell's capture-th capture; receiver is the cell's, for feeds that pass its
    // own frames through.
    using Source = std::function<VideoFrame(int cell, int capture, CNdiReceiver& receiver)>;

    explicit CFrameFeed(Source source) : m_source(std::move(source)) {}

    MultiTransmitterSeams::FrameCapture Seam()
    {
        return [this](int cell, CNdiReceiver& receiver, VideoFrame& frame) {
            int capture = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_captures.size() <= static_cast<size_t>(cell))
                    m_captures.resize(static_cast<size_t>(cell) + 1, 0);
                capture = m_captures[static_cast<size_t>(cell)]++;
            }
            frame = m_source(cell, capture, receiver);
        };
    }

    std::vector<int> Captures()
    {
        std::lock_guard lock(m_mutex);
        return m_captures;
    }

private:
    Source m_source;
    std::mutex m_mutex;
    std::vector<int> m_captures;
};

inline VevizerorSettings GpuRecord(const std::string& name, int layout, int resolution,
                                   const std::vector<std::string>& sources)
{
    VevizerorSettings settings(layout);
    settings.Name = name;
    settings.VevizerorResolution = resolution;
    settings.NdiMode = 0;
    settings.NdiOutput = true;
    for (size_t i = 0; i < sources.size() && i < settings.Sources.size(); ++i)
        settings.Sources[i].SourceName = sources[i];
    return settings;
}

inline bool Near(const Yuv& a, const Yuv& b, int tolerance)
{
    return std::abs(a.y - b.y) <= tolerance && std::abs(a.cb - b.cb) <= tolerance && std::abs(a.cr - b.cr) <= tolerance;
}

// Every pixel of the rectangle (right and bottom exclusive) within tolerance of the colour.
inline bool AreaNear(const NDIlib_video_frame_v2_t& frame, int left, int top, int right, int bottom, Yuv colour,
                     int tolerance = 0)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!Near(PixelOf(frame, x, y), colour, tolerance))
                return false;
    return true;
}

// The emulated device, the receiver cache in GPU mode and a private registry folder; every
// page-locked block the cache took is given back at the end, so the leak check sees none.
class GpuCompositorTest : public ::testing::Test
{
protected:
    explicit GpuCompositorTest(mvcuemu::StreamMode mode = mvcuemu::StreamMode::Immediate) : m_cuda(mode) {}

    void SetUp() override
    {
        UseSystemOverlayFont();
        ActiveRenderDevice = 1;
        ASSERT_TRUE(CNdiReceiverCache::Instance()->IsGpuMode()) << "the cache was made before GPU mode was set";
    }

    void TearDown() override
    {
        compositor.reset();
        CNdiReceiverCache::Instance()->WaitForTeardowns();
        if (auto pool = CNdiReceiverCache::Instance()->GetPinnedPool())
        {
            for (uint64_t now = CPinnedMemoryManger::SteadySeconds() + 100; pool->GetStatistics().second != 0; ++now)
                pool->TrimOnce(now);
        }
    }

    // Built from a copy of the record (the live record, which outlives it), started and given its
    // settings, as the application does.
    CMultiTransmitterGpu& Start(const VevizerorSettings& settings, MultiTransmitterSeams seams = {},
                                IVideoTextureOverrides* textures = nullptr)
    {
        live = std::make_unique<VevizerorSettings>(settings);
        compositor = std::make_unique<CMultiTransmitterGpu>(0, live.get(), live->Name, textures, std::move(seams));
        compositor->Start();
        compositor->UpdateSettings(*live);
        return *compositor;
    }

    // The frames the compositor's capture seam hands out; lives until the compositor is gone.
    CFrameFeed& Feed(CFrameFeed::Source source)
    {
        feed = std::make_unique<CFrameFeed>(std::move(source));
        return *feed;
    }

    ndi_test::ScopedRegistry registry;
    CEmulatedCuda m_cuda;
    std::unique_ptr<VevizerorSettings> live;
    std::unique_ptr<CFrameFeed> feed;
    std::unique_ptr<CMultiTransmitterGpu> compositor;
};

}  // namespace multiviewer::testing
