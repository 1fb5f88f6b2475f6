/*
 * Composes one multiview slot on the GPU on its transmit thread, one picture per timer tick. Each
 * tick, every distinct source is captured once and copied to the device on its own stream, where
 * it is turned from UYVY into RGBA. Each tile then resizes its source into its rectangle of the
 * shared RGBA picture on that same stream. The tile streams are joined into the main stream, and
 * overlays, the GUI texture and the UYVY output all follow in that order on the main stream. Tiles
 * showing the same name share one entry of m_sources through m_tileSources, and the destructor
 * joins the thread before it frees any device object.
 */
#include "MultiTransmitterGpu.h"

#include <algorithm>
#include <optional>
#include <string>

#include <easylogging++.h>

#include "AvPicture.h"
#include "Cuda.h"
#include "CudaKernels.h"
#include "NdiReceiver.h"
#include "NdiSender.h"

namespace multiviewer
{

namespace
{

// The NdiMode value for which SendPicture sends no video; audio is still forwarded.
constexpr int kNdiModeAudioOnly = 2;
// One RGBA pixel, which is also the size of one UYVY pixel pair (a uchar4).
constexpr int kBytesPerPixel = 4;
constexpr int kUyvyBytesPerPixel = 2;

// The smallest of the layout's tile count, the receiver count and kMaxGpuTiles; for example, a
// 9-tile layout with 4 receivers composes 4 tiles.
int ComposedTiles(const VevizerorLayout& layout, size_t receivers)
{
    return static_cast<int>(std::min({layout.GetTiles().size(), receivers, static_cast<size_t>(kMaxGpuTiles)}));
}

// Why a frame cannot be read as packed 4:2:2 (after "a WxH frame"), or nothing when it can.
std::optional<std::string> Unusable(const VideoFrame& frame)
{
    // One UYVY pair spans two pixels, so a frame narrower than 2 has nothing to read.
    if (frame.Width < 2 || frame.Height < 1)
        return std::string(": too small to show");
    // A stride of zero or less means packed rows, as UploadSource assumes. A 1920-wide frame needs
    // at least 3840 bytes per row, so a stride of 3000 is refused.
    if (frame.LineStride > 0 && frame.LineStride < int64_t{frame.Width} * kUyvyBytesPerPixel)
        return " with rows " + std::to_string(frame.LineStride) + " bytes apart, shorter than its width";
    return std::nullopt;
}

// One black pixel pair in UYVY order, stretched over the tile of a source that cannot be shown,
// as the CPU compositor fills such a cell.
VideoFrame BlackPair()
{
    // At 2 x 1 this frame passes Unusable itself, and the nearest-neighbour resize stretches it
    // over the whole tile.
    VideoFrame frame;
    frame.Order = PixelOrder::CbYCr;
    frame.Width = 2;
    frame.Height = 1;
    frame.LineStride = 2 * kUyvyBytesPerPixel;
    frame.Pixels.reset(new uint8_t[4]{128, 0, 128, 0});
    return frame;
}

}  // namespace

// Tile i shows receiver i, so m_tiles never exceeds the receiver count and each tile has a
// receiver.
CMultiTransmitterGpu::CMultiTransmitterGpu(int slot, VevizerorSettings* settings, const std::string& name,
                                           IVideoTextureOverrides* textures, Seams seams)
    : CMultiTransmitter(settings, name, std::move(seams)), m_overlay(*this), m_slot(slot), m_textures(textures),
      m_width(m_layout.GetWidth()), m_height(m_layout.GetHeight()),
      m_tiles(ComposedTiles(m_layout, m_receivers.size())), m_labelPending(static_cast<size_t>(m_tiles), false)
{
    // The layout has more tiles than are composed; the extra tiles are never drawn.
    const size_t layoutTiles = m_layout.GetTiles().size();
    if (static_cast<size_t>(m_tiles) < layoutTiles)
        LOG(WARNING) << "MW GPU (" << m_name << ") composes " << m_tiles << " of its " << layoutTiles
                     << " tiles: one per source, at most " << kMaxGpuTiles;

    // Tiles that show the same name share one entry; its buffers and stream are made on the
    // transmit thread when the source is first captured.
    for (int i = 0; i < m_tiles; ++i)
        m_tileSources.push_back(&m_sources[m_receivers[static_cast<size_t>(i)]->GetName()]);

    // The device must be current on this thread before any CUDA object is made. The texture is
    // only made when there is a GUI to hand it to.
    CCuda::Instance()->MakeDeviceCurrent();
    CreateDeviceObjects();
    if (m_textures)
        CreateTexture();
}

CMultiTransmitterGpu::~CMultiTransmitterGpu()
{
    // The loop checks m_stop at the top of each tick, so the join waits for the current tick's
    // compose and wait to finish.
    m_stop = true;
    if (m_transmitThread.joinable())
        m_transmitThread.join();
    {
        // The sender reads the output buffers until it is gone.
        std::lock_guard lock(m_senderMutex);
        // The sender is dropped before the output buffers are freed below.
        m_sender.reset();
    }
    if (m_texture != 0)
    {
        // The GUI stops using the texture before CUDA lets go of it and it is deleted.
        m_textures->RemoveVideoTextureOverride(static_cast<int32_t>(m_texture));
        if (m_textureResource)
            cudaGraphicsUnregisterResource(m_textureResource);
        glDeleteTextures(1, &m_texture);
    }
    for (auto& [name, source] : m_sources)
    {
        if (source.stream)
            cudaStreamDestroy(source.stream);
    }
    if (m_mainStream)
        cudaStreamDestroy(m_mainStream);
    for (cudaEvent_t event : m_tileEvents)
    {
        if (event)
            cudaEventDestroy(event);
    }
    for (cudaEvent_t event : {m_tickStart, m_tickEnd})
    {
        if (event)
            cudaEventDestroy(event);
    }
    for (uint8_t* buffer : m_outputBuffers)
    {
        if (buffer)
            cudaFreeHost(buffer);
    }
}

// Only the transmit thread is started; this compositor has no preview thread.
void CMultiTransmitterGpu::Start()
{
    m_transmitThread = std::thread(&CMultiTransmitterGpu::Transmit, this);
}

namespace
{

// A device copy of a table, or none when the memory or the copy failed: a kernel given a table
// that was never filled would draw at whatever coordinates the memory held.
std::unique_ptr<CGpuBufferCuda> DeviceTable(const void* data, uint64_t bytes)
{
    // Returning null lets callers treat a failed allocation and a failed upload alike.
    auto table = CGpuBufferCuda::Create(bytes);
    if (!CGpuBufferCuda::GetDevicePointer(table.get()) || !table->Write(data, bytes, 0))
        return nullptr;
    return table;
}

}  // namespace

// A failed allocation leaves a null buffer or handle. Transmit checks the picture and main stream
// once, SendPicture checks the output buffers, and JoinTileStreams and ComposeTick check the
// events.
void CMultiTransmitterGpu::CreateDeviceObjects()
{
    const auto width = static_cast<uint64_t>(m_width);
    const auto height = static_cast<uint64_t>(m_height);
    const auto tiles = static_cast<size_t>(m_tiles);
    m_picture = CGpuBufferCuda::Create(width * height * kBytesPerPixel, nullptr, -1, width * kBytesPerPixel, height);
    m_uyvyPicture =
        CGpuBufferCuda::Create(width * height * kUyvyBytesPerPixel, nullptr, -1, width * kUyvyBytesPerPixel, height);

    // Only the first m_tiles rectangles are uploaded, in tile order, to match the tile indices the
    // kernels use.
    const std::vector<Rectangle> rectangles(m_layout.GetTiles().begin(), m_layout.GetTiles().begin() + m_tiles);
    const std::vector<TallyInfo> noTally(tiles, TallyInfo{});
    const std::vector<SourceNameInfo> noNames(tiles, SourceNameInfo{});
    m_rectangles = DeviceTable(rectangles.data(), tiles * sizeof(Rectangle));
    m_tallyTable = DeviceTable(noTally.data(), tiles * sizeof(TallyInfo));
    m_nameInfos = DeviceTable(noNames.data(), tiles * sizeof(SourceNameInfo));
    // A host copy of what the name table on the device now holds: all defaults.
    m_deviceNameInfos = noNames;
    m_barTable = CGpuBufferCuda::Create(tiles * kChannelGlyphCount * sizeof(AudioMeterBarInfo));

    const std::vector<SourceNameInfo>& glyphInfos = m_overlay.GetChannelGlyphInfos();
    m_glyphInfos = DeviceTable(glyphInfos.data(), glyphInfos.size() * sizeof(SourceNameInfo));
    // One buffer for all 32 images, made and filled once: they never change.
    const std::vector<CRgbaImage>& glyphImages = m_overlay.GetChannelGlyphImages();
    std::vector<uint8_t> glyphBytes;
    // Each glyph's byte offset into the one packed buffer, or -1 when its image is empty. For
    // images of 100 bytes, empty, and 60 bytes, the offsets are 0, -1 and 100.
    m_glyphOffsets.fill(-1);
    for (size_t k = 0; k < glyphImages.size() && k < m_glyphOffsets.size(); ++k)
    {
        if (glyphImages[k].IsEmpty())
            continue;
        m_glyphOffsets[k] = static_cast<int64_t>(glyphBytes.size());
        glyphBytes.insert(glyphBytes.end(), glyphImages[k].Data(), glyphImages[k].Data() + glyphImages[k].ByteSize());
    }
    if (!glyphBytes.empty())
        m_glyphImages = DeviceTable(glyphBytes.data(), glyphBytes.size());

    // Pinned host memory with room for width*height*4 bytes, twice what a UYVY picture needs. A
    // failed allocation leaves the entry untouched.
    for (uint8_t*& buffer : m_outputBuffers)
    {
        void* memory = nullptr;
        if (cudaHostAlloc(&memory, width * height * kBytesPerPixel, cudaHostAllocDefault) == cudaSuccess)
            buffer = static_cast<uint8_t*>(memory);
    }
    // One event per tile, indexed like m_tileSources. A null event makes JoinTileStreams wait on
    // the host instead, and a null tick event turns off the tick timing.
    m_tileEvents.resize(tiles, nullptr);
    for (cudaEvent_t& event : m_tileEvents)
    {
        if (cudaEventCreate(&event) != cudaSuccess)
            event = nullptr;
    }
    if (cudaEventCreate(&m_tickStart) != cudaSuccess)
        m_tickStart = nullptr;
    if (cudaEventCreate(&m_tickEnd) != cudaSuccess)
        m_tickEnd = nullptr;
    // The compositor's own stream, so that the overlays and the output have one also when no tile
    // has a source.
    if (cudaStreamCreate(&m_mainStream) != cudaSuccess)
        m_mainStream = nullptr;
}

// The texture is made at the output size and registered for surface load/store so CUDA kernels can
// write into it. If registration fails, the texture is still handed to the GUI each tick but stays
// black.
void CMultiTransmitterGpu::CreateTexture()
{
    // Cleared, so that the GUI never shows old video memory before the first picture.
    const std::vector<uint8_t> black(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * kBytesPerPixel);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    if (cudaGraphicsGLRegisterImage(&m_textureResource, m_texture, GL_TEXTURE_2D,
                                    cudaGraphicsRegisterFlagsSurfaceLoadStore) != cudaSuccess)
    {
        m_textureResource = nullptr;
        LOG(WARNING) << "MW GPU (" << m_name << ") cannot share its texture with CUDA; the GUI shows no picture";
    }
    else
    {
        LOG(INFO) << "MW GPU (" << m_name << ") shows its picture in slot " << m_slot << " of the GUI";
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Null when the picture's device memory could not be made.
uchar4* CMultiTransmitterGpu::Picture() const
{
    return static_cast<uchar4*>(CGpuBufferCuda::GetDevicePointer(m_picture.get()));
}

// The picture's row pitch in pixels; a pitch of 7680 bytes gives 1920.
int CMultiTransmitterGpu::PicturePitchPixels() const
{
    return static_cast<int>(m_picture->GetPitch() / kBytesPerPixel);
}

// Whether composing is possible is decided once. Without it, each tick still forwards audio and
// moves the statistics moment, so audio output keeps running.
void CMultiTransmitterGpu::Transmit()
{
    CCuda::Instance()->MakeDeviceCurrent();
    LOG(INFO) << "MW GPU (" << m_name << ") running.";
    const bool canCompose = Picture() != nullptr && m_mainStream != nullptr;
    if (!canCompose)
        LOG(ERROR) << "MW GPU (" << m_name << ") has no device memory for its picture; it sends no video";
    while (!m_stop)
    {
        m_timer.BeginTick();
        // Read before anything is composed, so all cells and overlays of the tick agree on the
        // time.
        ReadTickWallClock();
        if (canCompose)
        {
            ComposeTick();
        }
        else
        {
            ForwardAudio();
            UpdateStatsTimer();
        }
        m_timer.WaitForNextTick();
    }
}

// Copies the two fields under the lock, so the whole tick uses one view of them even if the record
// is replaced meanwhile.
CMultiTransmitterGpu::TickSettings CMultiTransmitterGpu::ReadTickSettings()
{
    auto lock = LockSettings();
    return TickSettings{m_settings->ShowAnalytics, m_settings->NdiMode};
}

void CMultiTransmitterGpu::ComposeTick()
{
    VideoFrame record;
    record.Width = m_width;
    record.Height = m_height;
    record.FrameRateN = m_rateN;
    record.FrameRateD = m_rateD;
    record.LineStride = m_width;
    const TickSettings settings = ReadTickSettings();
    // Device timing is taken only when both events exist and the start was recorded on the main
    // stream.
    const bool timed = m_tickStart && m_tickEnd && cudaEventRecord(m_tickStart, m_mainStream) == cudaSuccess;

    // Every tile's source must be uploaded before any tile resizes it.
    UploadSources(record);
    m_overlay.Update();
    const std::vector<Rectangle>& tiles = m_layout.GetTiles();
    for (int i = 0; i < m_tiles; ++i)
        ComposeCell(m_receivers[static_cast<size_t>(i)].get(), m_tileSources[static_cast<size_t>(i)]->frame, record,
                    tiles[static_cast<size_t>(i)], i);
    // The overlays and output on the main stream must not start before every tile's resize has
    // finished.
    JoinTileStreams();
    UploadOverlays();
    DrawOverlays(settings);
    CopyToTexture();
    ForwardAudio();
    UpdateStatsTimer();
    SendPicture(record, settings);
    // Handed over every tick, including after a failed CUDA registration.
    if (m_texture != 0)
        m_textures->SetVideoTextureOverride(m_slot, static_cast<int32_t>(m_texture));
    const bool ended = timed && cudaEventRecord(m_tickEnd, m_mainStream) == cudaSuccess;
    // Every buffer the tick used is free for the next one.
    cudaStreamSynchronize(m_mainStream);
    float milliseconds = 0.0f;
    // Stored only when both events were recorded; otherwise the previous value stays.
    if (ended && cudaEventElapsedTime(&milliseconds, m_tickStart, m_tickEnd) == cudaSuccess)
        m_lastTickDeviceMilliseconds = milliseconds;
}

void CMultiTransmitterGpu::UploadSources(VideoFrame& record)
{
    // A tick number lets a shared source be captured once per tick: the first tile showing it
    // marks it with the current tick.
    ++m_tick;
    for (int i = 0; i < m_tiles; ++i)
    {
        GpuSource& source = *m_tileSources[static_cast<size_t>(i)];
        // A source in several tiles is captured once, so every tile resizes the same picture
        // even when the source changes size between two captures.
        if (source.capturedTick == m_tick)
            continue;
        source.capturedTick = m_tick;
        const VideoFrame frame = CaptureCell(i);
        UploadSource(source, frame);
        // The output carries the capture time of the reference receiver's frame. If that
        // receiver's source was already captured for an earlier tile this tick, the time is not
        // set here.
        if (m_receivers[static_cast<size_t>(i)].get() == m_referenceReceiver.load())
            record.CaptureTime = frame.CaptureTime;
    }
}

void CMultiTransmitterGpu::UploadSource(GpuSource& source, const VideoFrame& captured)
{
    // A frame that cannot be read shows black, not the source's last good picture as if it were live.
    const std::optional<std::string> refusal = Unusable(captured);
    if (refusal && !source.refusalLogged)
        LOG(WARNING) << "MW GPU (" << m_name << ") refuses a " << captured.Width << "x" << captured.Height << " frame"
                     << *refusal << "; its tile shows black";
    // The warning is logged once per source; the flag is never cleared.
    source.refusalLogged = source.refusalLogged || refusal;
    const VideoFrame frame = refusal ? BlackPair() : captured;

    // An odd width loses its last column. For 1281 the width becomes 1280 and rowBytes 2560, while
    // a packed stride stays 2562.
    const int width = frame.Width & ~1;
    const int height = frame.Height;
    const int64_t rowBytes = int64_t{width} * kUyvyBytesPerPixel;
    const int64_t stride = frame.LineStride > 0 ? frame.LineStride : int64_t{frame.Width} * kUyvyBytesPerPixel;
    if (!source.stream)
    {
        if (cudaStreamCreate(&source.stream) != cudaSuccess)
        {
            source.stream = nullptr;
            return;
        }
        source.npp = CCuda::Instance()->GetNppStreamContext(source.stream);
    }
    const auto uyvyBytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
    // The buffers are remade only when the picture's byte size changes. RGBA needs twice the bytes
    // of UYVY.
    if (!source.uyvy || !source.rgba || source.uyvy->GetSize() != uyvyBytes)
    {
        // Zeroed so ComposeCell skips the tile until a conversion into the new buffers has been
        // queued.
        source.width = 0;
        source.height = 0;
        source.uyvy = CGpuBufferCuda::Create(uyvyBytes);
        source.rgba = CGpuBufferCuda::Create(uyvyBytes * 2);
    }
    void* uyvy = CGpuBufferCuda::GetDevicePointer(source.uyvy.get());
    void* rgba = CGpuBufferCuda::GetDevicePointer(source.rgba.get());
    if (!uyvy || !rgba)
    {
        // Made again next time.
        source.uyvy.reset();
        source.rgba.reset();
        return;
    }
    source.frame = frame;
    // Packed rows on the device whatever the frame's stride, so the conversion reads the
    // picture as width x height pixels.
    if (cudaMemcpy2DAsync(uyvy, static_cast<size_t>(rowBytes), frame.Pixels.get(), static_cast<size_t>(stride),
                          static_cast<size_t>(rowBytes), static_cast<size_t>(height), cudaMemcpyHostToDevice,
                          source.stream) != cudaSuccess ||
        LaunchConvertUYVYToRGB(source.stream, width * height, static_cast<const uchar4*>(uyvy),
                               static_cast<uchar4*>(rgba)) != cudaSuccess)
        return;
    // The size is set only after both the copy and the conversion were queued.
    source.width = width;
    source.height = height;
}

// A nearest-neighbour resize of the whole source into the tile's rectangle, on the source's own
// stream through its NPP context. Tiles that share a source run one after another on that stream.
// A 1920x1080 source into the tile (0,0)-(960,540) is halved both ways.
void CMultiTransmitterGpu::ComposeCell(CNdiReceiver*, const VideoFrame&, VideoFrame&, const Rectangle& tile, int index)
{
    const GpuSource& source = *m_tileSources[static_cast<size_t>(index)];
    // A source that was never uploaded leaves its tile as it was.
    if (source.width == 0)
        return;
    const auto* rgba = static_cast<const Npp8u*>(CGpuBufferCuda::GetDevicePointer(source.rgba.get()));
    nppiResize_8u_C4R_Ctx(rgba, source.width * kBytesPerPixel, NppiSize{source.width, source.height},
                          NppiRect{0, 0, source.width, source.height}, reinterpret_cast<Npp8u*>(Picture()),
                          static_cast<int>(m_picture->GetPitch()), NppiSize{m_width, m_height},
                          NppiRect{tile.x1, tile.y1, tile.x2 - tile.x1, tile.y2 - tile.y1}, NPPI_INTER_NN, source.npp);
}

// Each tile stream's pending work becomes a dependency of the main stream, so the main stream
// waits on the GPU while the host goes on.
void CMultiTransmitterGpu::JoinTileStreams()
{
    for (size_t i = 0; i < m_tileSources.size(); ++i)
    {
        cudaStream_t stream = m_tileSources[i]->stream;
        if (!stream)
            continue;
        cudaEvent_t event = m_tileEvents[i];
        // Without the event the host waits for the stream instead.
        if (!event || cudaEventRecord(event, stream) != cudaSuccess ||
            cudaStreamWaitEvent(m_mainStream, event, 0) != cudaSuccess)
            cudaStreamSynchronize(stream);
    }
}

void CMultiTransmitterGpu::SendPicture(const VideoFrame& record, const TickSettings& settings)
{
    // Held for the whole send, so the destructor cannot drop the sender while it is in use.
    std::lock_guard lock(m_senderMutex);
    if (!m_sender || settings.ndiMode == kNdiModeAudioOnly)
        return;
    // The network layer reads the last picture sent until the next send, so pictures alternate
    // between the two buffers; the counter moves only when a picture went out.
    uint8_t* output = m_outputBuffers[static_cast<size_t>(m_frameCounter & 1)];
    auto* uyvy = static_cast<uchar4*>(CGpuBufferCuda::GetDevicePointer(m_uyvyPicture.get()));
    if (!output || !uyvy)
        return;
    const uint64_t bytes = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height) * kUyvyBytesPerPixel;
    // The UYVY pitch in pairs of 4 bytes. A 1920-wide row has a 3840-byte pitch, which is 960
    // pairs.
    const int uyvyPitchPairs = static_cast<int>(m_uyvyPicture->GetPitch() / kBytesPerPixel);
    // The host must wait for the read into pinned memory before the sender sees the bytes, hence
    // the stream synchronize.
    if (LaunchConvertRGBToUYVYRows(m_mainStream, m_width, m_height, Picture(), PicturePitchPixels(), uyvy,
                                   uyvyPitchPairs) != cudaSuccess ||
        !m_uyvyPicture->Read(bytes, output, m_mainStream) || cudaStreamSynchronize(m_mainStream) != cudaSuccess)
        return;
    m_sender->SendVideo(output, static_cast<int>(bytes), m_width, m_height, m_rateN, m_rateD, record.CaptureTime,
                        NDIlib_frame_format_type_progressive, PixelFormatUyvy422, true);
    // The counter moves only when a picture went out, so a failed tick reuses the same buffer.
    ++m_frameCounter;
}

}  // namespace multiviewer
