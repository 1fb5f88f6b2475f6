#include <algorithm>

#include "CudaKernels.h"
#include "MultiTransmitterGpu.h"

namespace multiviewer
{

namespace
{

constexpr int kBytesPerPixel = 4;

bool SameSize(const SourceNameInfo& a, const SourceNameInfo& b)
{
    return a.width == b.width && a.height == b.height;
}

template <class T>
const T* DevicePointerOf(const std::unique_ptr<CGpuBufferCuda>& buffer)
{
    return static_cast<const T*>(CGpuBufferCuda::GetDevicePointer(buffer.get()));
}

}  // namespace

// Only what changed goes to the device: the tally table when a state changed, labels when their
// image was rendered anew, the frame-rate image once a second; the bar list every tick. Uploads
// that failed are tried again on the next tick.
void CMultiTransmitterGpu::UploadOverlays()
{
    if (m_overlay.IsTallyChanged())
        m_tallyPending = true;
    if (m_tallyPending && m_tallyTable)
        m_tallyPending = !m_tallyTable->Write(m_overlay.GetTallyInfos().data(),
                                              static_cast<uint64_t>(m_tiles) * sizeof(TallyInfo), 0, m_mainStream);

    const std::vector<AudioMeterBarInfo>& bars = m_overlay.GetMeterBars();
    const size_t barRoom = static_cast<size_t>(m_tiles) * kChannelGlyphCount;
    const size_t drawn = std::min(bars.size(), barRoom);
    m_barCount = 0;
    if (drawn > 0 && m_barTable && m_barTable->Write(bars.data(), drawn * sizeof(AudioMeterBarInfo), 0, m_mainStream))
        m_barCount = static_cast<int>(drawn);

    UploadLabels();

    if (m_overlay.IsFpsChanged())
    {
        const CRgbaImage& image = m_overlay.GetFpsImage();
        m_deviceFpsInfo = SourceNameInfo{};
        if (!image.IsEmpty() && m_overlay.GetFpsInfo().width > 0)
        {
            if (!m_fpsImage || m_fpsImage->GetSize() != image.ByteSize())
                m_fpsImage = CGpuBufferCuda::Create(image.ByteSize());
            if (CGpuBufferCuda::GetDevicePointer(m_fpsImage.get()) &&
                m_fpsImage->Write(image.Data(), image.ByteSize(), 0, m_mainStream))
                m_deviceFpsInfo = m_overlay.GetFpsInfo();
        }
    }
}

void CMultiTransmitterGpu::UploadLabels()
{
    const std::vector<SourceNameInfo>& infos = m_overlay.GetSourceNameInfos();
    const std::vector<CRgbaImage>& images = m_overlay.GetSourceNameImages();
    bool tableChanged = m_nameTablePending;
    for (int i = 0; i < m_tiles; ++i)
    {
        const auto tile = static_cast<size_t>(i);
        if (infos[tile].changed == 0 && !m_labelPending[tile])
            continue;
        tableChanged = true;
        m_labelPending[tile] = !UploadLabel(i, infos[tile], images[tile]);
    }
    if (!tableChanged || !m_nameInfos)
        return;
    m_nameTablePending =
        !m_nameInfos->Write(infos.data(), static_cast<uint64_t>(m_tiles) * sizeof(SourceNameInfo), 0, m_mainStream);
    if (!m_nameTablePending)
        m_deviceNameInfos.assign(infos.begin(), infos.begin() + m_tiles);
}

bool CMultiTransmitterGpu::UploadLabel(int tile, const SourceNameInfo& info, const CRgbaImage& image)
{
    std::unique_ptr<CGpuBufferCuda>& label = m_labels[static_cast<size_t>(tile)];
    SourceNameInfo& size = m_labelSizes[static_cast<size_t>(tile)];
    size = SourceNameInfo{};
    if (image.IsEmpty() || info.width < 1)
    {
        label.reset();
        return true;
    }
    // A clock keeps its size from second to second, so its buffer is written again in place.
    if (!label || label->GetSize() != image.ByteSize())
        label = CGpuBufferCuda::Create(image.ByteSize());
    if (!CGpuBufferCuda::GetDevicePointer(label.get()) ||
        !label->Write(image.Data(), image.ByteSize(), 0, m_mainStream))
    {
        label.reset();
        return false;
    }
    size = info;
    return true;
}

// Names, then clocks, meters, borders and the frame-rate box, all on the main stream.
void CMultiTransmitterGpu::DrawOverlays(const TickSettings& settings)
{
    uchar4* picture = Picture();
    const int pitch = PicturePitchPixels();
    const auto* rectangles = DevicePointerOf<Rectangle>(m_rectangles);
    const auto* tally = DevicePointerOf<TallyInfo>(m_tallyTable);
    const auto* names = DevicePointerOf<SourceNameInfo>(m_nameInfos);

    if (rectangles && tally && names)
    {
        // A label is drawn only when its buffer holds an image of the size its table entry gives.
        SourceNameWrapper labels{};
        for (size_t i = 0; i < static_cast<size_t>(m_tiles); ++i)
        {
            if (m_labels[i] && SameSize(m_labelSizes[i], m_deviceNameInfos[i]))
                labels.images[i] = DevicePointerOf<uchar4>(m_labels[i]);
        }
        LaunchDrawSourceNames(m_mainStream, m_tiles, rectangles, names, &labels, tally, picture, pitch);
    }
    CopyClocks();

    const auto* glyphInfos = DevicePointerOf<SourceNameInfo>(m_glyphInfos);
    const auto* glyphImages = DevicePointerOf<uint8_t>(m_glyphImages);
    if (m_barCount > 0 && glyphInfos && glyphImages)
    {
        ChannelNoWrapper glyphs{};
        for (size_t k = 0; k < m_glyphOffsets.size(); ++k)
        {
            if (m_glyphOffsets[k] >= 0)
                glyphs.images[k] = reinterpret_cast<const uchar4*>(glyphImages + m_glyphOffsets[k]);
        }
        const int rows = m_overlay.GetMaxMeterHeight() + m_overlay.GetMaxGlyphHeight();
        const int columns = std::max(m_overlay.GetMaxGlyphWidth(), m_overlay.GetMaxMeterWidth());
        LaunchDrawAudioMeters(m_mainStream, m_barCount, rows, columns, DevicePointerOf<AudioMeterBarInfo>(m_barTable),
                              glyphInfos, &glyphs, picture, pitch);
    }

    if (rectangles && tally)
        LaunchDrawRects(m_mainStream, m_tiles, tally, rectangles, picture, pitch);

    const auto* fps = DevicePointerOf<uchar4>(m_fpsImage);
    if (settings.showAnalytics && fps && m_deviceFpsInfo.width > 0)
        LaunchDrawFps(m_mainStream, &m_deviceFpsInfo, fps, picture, pitch);
}

// A clock is its image copied unscaled, opaque black box and all, into the tile's centre, cut to
// the tile so that a clock wider or taller than its tile never paints the neighbours.
void CMultiTransmitterGpu::CopyClocks()
{
    auto* picture = reinterpret_cast<uint8_t*>(Picture());
    const size_t pitch = m_picture->GetPitch();
    for (size_t i = 0; i < static_cast<size_t>(m_tiles); ++i)
    {
        const SourceNameInfo& clock = m_labelSizes[i];
        const auto* image = DevicePointerOf<uint8_t>(m_labels[i]);
        if (!image || clock.isClock == 0 || clock.width < 1 || clock.height < 1)
            continue;
        const Rectangle& tile = m_layout.GetTiles()[i];
        const int x = tile.x1 + (tile.x2 - tile.x1) / 2 - clock.width / 2;
        const int y = tile.y1 + (tile.y2 - tile.y1) / 2 - clock.height / 2;
        const int left = std::max(x, tile.x1);
        const int top = std::max(y, tile.y1);
        const int right = std::min(x + clock.width, tile.x2);
        const int bottom = std::min(y + clock.height, tile.y2);
        if (right <= left || bottom <= top)
            continue;
        const size_t imageStride = static_cast<size_t>(clock.width) * kBytesPerPixel;
        const uint8_t* from =
            image + static_cast<size_t>(top - y) * imageStride + static_cast<size_t>(left - x) * kBytesPerPixel;
        uint8_t* to = picture + static_cast<size_t>(top) * pitch + static_cast<size_t>(left) * kBytesPerPixel;
        cudaMemcpy2DAsync(to, pitch, from, imageStride, static_cast<size_t>(right - left) * kBytesPerPixel,
                          static_cast<size_t>(bottom - top), cudaMemcpyDeviceToDevice, m_mainStream);
    }
}

// The GUI draws the texture only under the slot's lock, so the copy runs between map and unmap
// under it; the overlays are finished first so the lock is held for the copy alone.
void CMultiTransmitterGpu::CopyToTexture()
{
    if (!m_textureResource)
        return;
    cudaStreamSynchronize(m_mainStream);
    const auto lock = m_textures->LockVideoTextureOverride(m_slot);
    if (cudaGraphicsMapResources(1, &m_textureResource, m_mainStream) != cudaSuccess)
        return;
    cudaArray_t array = nullptr;
    if (cudaGraphicsSubResourceGetMappedArray(&array, m_textureResource, 0, 0) == cudaSuccess)
        cudaMemcpy2DToArrayAsync(array, 0, 0, Picture(), m_picture->GetPitch(),
                                 static_cast<size_t>(m_width) * kBytesPerPixel, static_cast<size_t>(m_height),
                                 cudaMemcpyDeviceToDevice, m_mainStream);
    cudaGraphicsUnmapResources(1, &m_textureResource, m_mainStream);
    cudaStreamSynchronize(m_mainStream);
}

}  // namespace multiviewer
