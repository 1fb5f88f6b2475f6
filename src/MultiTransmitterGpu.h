#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <CudaGlInterop.h>
#include <npp.h>

#include "GpuBufferCuda.h"
#include "KernelRecords.h"
#include "MultiTransmitter.h"
#include "OverlayState.h"
#include "VideoTextureOverrides.h"

namespace multiviewer
{

// Composes one multiview slot on a CUDA device. On every tick its one thread uploads each
// distinct source's latest frame once, converts it to RGBA and resizes it (nearest neighbour,
// stretched over the whole tile) into every tile that shows it, each source on a stream of its
// own; then draws the overlays from the overlay state's tables on the main stream, copies the
// picture into a GL texture that the GUI draws in place of the slot's video (when a GUI is
// given), and with NDI output on converts it back to UYVY and sends it from page-locked memory
// without a copy. There is no preview: the GUI reads the texture.
class CMultiTransmitterGpu : public CMultiTransmitter
{
public:
    // On the main thread, with the GUI's GL context current when textures is given. textures: where
    // the picture is shown, or null for NDI output only (no GL call is made then).
    CMultiTransmitterGpu(int slot, VevizerorSettings* settings, const std::string& name,
                         IVideoTextureOverrides* textures = nullptr, Seams seams = Seams());
    // On the main thread (GL context current with a texture): stops the thread, drops the
    // override, then frees every device, page-locked and GL object.
    ~CMultiTransmitterGpu() override;

    // Starts the transmit thread only.
    void Start() override;

    // The tiles composed: the layout's, but at most one per receiver and at most kMaxGpuTiles.
    int GetComposedTileCount() const { return m_tiles; }
    // The GL texture the picture is copied into; 0 without a GUI.
    GLuint GetTexture() const { return m_texture; }
    // Pictures sent so far.
    int64_t GetSentPictureCount() const { return m_frameCounter; }
    // The device time of the last tick, from events on the main stream at its start and end.
    float GetLastTickDeviceMilliseconds() const { return m_lastTickDeviceMilliseconds; }

protected:
    void Transmit() override;
    // Resizes the tile's source, as uploaded this tick, into the tile on the source's stream.
    void ComposeCell(CNdiReceiver* receiver, const VideoFrame& frame, VideoFrame& composed, const Rectangle& tile,
                     int index) override;

private:
    // One distinct source name: its latest frame on the device, in UYVY (packed rows) and RGBA.
    struct GpuSource
    {
        std::unique_ptr<CGpuBufferCuda> uyvy;
        std::unique_ptr<CGpuBufferCuda> rgba;
        // Keeps the frame's pixels alive while the asynchronous upload reads them.
        VideoFrame frame;
        cudaStream_t stream = nullptr;
        NppStreamContext npp{};
        // The size of the picture the RGBA buffer holds; 0 while it holds none.
        int width = 0;
        int height = 0;
        uint64_t capturedTick = 0;  // the tick in which the source was last captured
        bool refusalLogged = false;  // one warning for the frames it cannot show
    };
    // What the tick reads of the live record, under the settings lock.
    struct TickSettings
    {
        bool showAnalytics = false;
        int ndiMode = 0;
    };

    void CreateDeviceObjects();
    void CreateTexture();
    TickSettings ReadTickSettings();
    void ComposeTick();
    // Captures, uploads and converts each distinct source once; the reference source's capture
    // time goes into the frame record.
    void UploadSources(VideoFrame& record);
    void UploadSource(GpuSource& source, const VideoFrame& frame);
    // Makes the main stream wait for each tile's resize.
    void JoinTileStreams();
    void UploadOverlays();
    void UploadLabels();
    // True when tile i's label buffer holds its image (or the tile has none now).
    bool UploadLabel(int tile, const SourceNameInfo& info, const CRgbaImage& image);
    void DrawOverlays(const TickSettings& settings);
    void CopyClocks();
    void CopyToTexture();
    void SendPicture(const VideoFrame& record, const TickSettings& settings);
    uchar4* Picture() const;
    int PicturePitchPixels() const;

    COverlayState m_overlay;
    int m_slot;
    IVideoTextureOverrides* m_textures;
    int m_width;
    int m_height;
    int m_tiles;
    uint64_t m_tick = 0;
    int m_barCount = 0;                      // bars in the device bar table this tick
    std::atomic<int64_t> m_frameCounter{0};  // pictures sent; bit 0 picks the output buffer
    cudaStream_t m_mainStream = nullptr;
    cudaEvent_t m_tickStart = nullptr;
    cudaEvent_t m_tickEnd = nullptr;
    std::atomic<float> m_lastTickDeviceMilliseconds{0.0f};
    std::vector<cudaEvent_t> m_tileEvents;
    std::unordered_map<std::string, GpuSource> m_sources;  // never shrinks
    std::vector<GpuSource*> m_tileSources;                 // the entry of each tile's receiver
    std::unique_ptr<CGpuBufferCuda> m_picture;
    std::unique_ptr<CGpuBufferCuda> m_uyvyPicture;
    std::unique_ptr<CGpuBufferCuda> m_rectangles;
    std::unique_ptr<CGpuBufferCuda> m_tallyTable;
    std::unique_ptr<CGpuBufferCuda> m_nameInfos;
    std::unique_ptr<CGpuBufferCuda> m_barTable;
    std::unique_ptr<CGpuBufferCuda> m_glyphInfos;
    std::array<std::unique_ptr<CGpuBufferCuda>, kMaxGpuTiles> m_labels;
    // The 32 channel-number images one after another; m_glyphOffsets[k] is where image k starts.
    std::unique_ptr<CGpuBufferCuda> m_glyphImages;
    std::array<int64_t, kChannelGlyphCount> m_glyphOffsets{};
    std::unique_ptr<CGpuBufferCuda> m_fpsImage;
    // What the device tables hold, as last written: the kernels are given a label only when its
    // buffer has the size its table entry says, so a failed copy never makes them read past it.
    std::vector<SourceNameInfo> m_deviceNameInfos;
    std::array<SourceNameInfo, kMaxGpuTiles> m_labelSizes{};
    std::vector<bool> m_labelPending;  // a tile whose label upload failed is tried again
    bool m_nameTablePending = false;
    bool m_tallyPending = false;
    SourceNameInfo m_deviceFpsInfo{};  // what the frame-rate image buffer holds
    std::array<uint8_t*, 2> m_outputBuffers{};
    cudaGraphicsResource_t m_textureResource = nullptr;
    GLuint m_texture = 0;
};

}  // namespace multiviewer
