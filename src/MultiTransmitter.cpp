#include "MultiTransmitter.h"

#include <algorithm>
#include <chrono>

#include <easylogging++.h>
#include <ipp.h>

#include "AvPicture.h"
#include "DrawingHelpers.h"
#include "NdiReceiver.h"
#include "NdiSender.h"
#include "ParallelFor.h"
#include "ResolutionPresets.h"
#include "SourceNames.h"

namespace multiviewer
{

namespace
{

// Receive modes of NdiMode; any other value gets neither low quality nor audio only.
constexpr int kNdiModeLowQuality = 1;
constexpr int kNdiModeAudioOnly = 2;
constexpr Colour3 kUncoveredColour{0, 128, 128};
// How long the preview thread sleeps when no composed frame is waiting.
constexpr auto kPreviewPollInterval = std::chrono::milliseconds(10);

// The first column of the pixel pair at or after x: cells own whole pairs, so that two workers
// never write the chroma of one pair.
int PairStart(int x)
{
    // PairStart(5) is 6 and PairStart(6) is 6, so odd edges round up to the next pair.
    return (x + 1) & ~1;
}

void FillColumns(const AVPicture& picture, int fromX, int toX, int y, int height)
{
    // An empty or inverted range draws nothing, for example when the fitted area starts at the
    // cell's left edge.
    if (toX > fromX)
        FillRect422(picture, static_cast<unsigned>(fromX), static_cast<unsigned>(y), static_cast<unsigned>(toX - fromX),
                    static_cast<unsigned>(height), kUncoveredColour, false);
}

}  // namespace

void FreeComposedFrame(VideoFrame& frame)
{
    frame.Pixels.reset();
    frame.Picture = nullptr;
}

// Settings must be non-null; the preset comes from its VevizerorResolution.
CMultiTransmitter::CMultiTransmitter(VevizerorSettings* settings, const std::string& name, Seams seams)
    : CMultiTransmitter(settings, name, std::move(seams), GetResolutionPreset(settings->VevizerorResolution))
{}

CMultiTransmitter::CMultiTransmitter(VevizerorSettings* settings, const std::string& name, Seams seams,
                                     const ResolutionPreset& preset)
    : m_rate(static_cast<float>(preset.FrameRateN) / static_cast<float>(preset.FrameRateD)), m_settings(settings),
      m_layout(preset.Width, preset.Height, settings->Layout), m_name(name), m_rateN(preset.FrameRateN),
      m_rateD(preset.FrameRateD), m_pictureSize(avpicture_get_size(PixelFormatUyvy422, preset.Width, preset.Height)),
      m_seams(std::move(seams)), m_timer(m_rate, 1, m_seams.Clock ? *m_seams.Clock : SystemClock()),
      m_picturePool(CComposedPicturePool::Create(preset.Width, preset.Height)),
      m_cellOverlays(m_layout.GetTiles().size()), m_cellOverlayInputs(m_layout.GetTiles().size()),
      m_frameRateBox(preset.Height)
{
    // One resizer per tile, so each parallel worker uses only its own cell's resizer.
    m_resizers.resize(m_layout.GetTiles().size());
    for (auto& resizer : m_resizers)
        resizer = std::make_unique<CCellResizer>();

    // Receivers are pushed in Sources order, so receiver, source and tile share one index in
    // ComposeCells.
    for (const SourceSettings& source : settings->Sources)
    {
        if (source.SourceName.empty() || IsClockSource(source.SourceName))
        {
            m_receivers.push_back(std::make_unique<CNoNdiReceiver>(source.SourceName));
        }
        else
        {
            const std::string& receiveName =
                source.ReceiveNameOverride.empty() ? source.SourceName : source.ReceiveNameOverride;
            // The override name, when set, replaces the source name for receiving only.
            m_receivers.push_back(std::make_unique<CNdiReceiver>(receiveName, settings->NdiMode == kNdiModeLowQuality,
                                                                 false, settings->NdiMode == kNdiModeAudioOnly));
        }
    }
}

CMultiTransmitter::~CMultiTransmitter()
{
    // The flag stops both loops after their current turn; the threads are joined before the
    // sender, receivers and queues they use are torn down.
    m_stop = true;
    if (m_previewThread.joinable())
        m_previewThread.join();
    if (m_transmitThread.joinable())
        m_transmitThread.join();
    {
        std::lock_guard lock(m_senderMutex);
        m_sender.reset();
    }
    m_receivers.clear();
    // An empty name drops the audio-source receiver.
    SetAudioSource("", false);
    // Frames and audio chunks still queued are freed here, since no thread will take them any
    // more.
    m_audioQueue.DrainEach([](AudioFrame& chunk) { chunk.FreeSamples(); });
    m_composedQueue.DrainEach(FreeComposedFrame);
    m_previewQueue.DrainEach(FreeComposedFrame);
}

void CMultiTransmitter::Start()
{
    m_previewThread = std::thread(&CMultiTransmitter::PreviewThread, this);
    m_transmitThread = std::thread(&CMultiTransmitter::Transmit, this);
}

VideoFrame CMultiTransmitter::NewComposedFrame()
{
    // An exhausted pool gives a lease without a picture; Transmit checks Picture before composing.
    CComposedPicturePool::Lease lease = m_picturePool->Acquire();
    VideoFrame frame;
    frame.Pixels = std::move(lease.Bgra);
    frame.Picture = lease.Picture;
    frame.Width = m_layout.GetWidth();
    frame.Height = m_layout.GetHeight();
    frame.FrameRateN = m_rateN;
    frame.FrameRateD = m_rateD;
    frame.LineStride = m_layout.GetWidth();
    return frame;
}

void CMultiTransmitter::Transmit()
{
    int realSources = 0;
    for (const auto& receiver : m_receivers)
        realSources += dynamic_cast<CNoNdiReceiver*>(receiver.get()) == nullptr;
    m_composeThreads = ComposeThreadCount(realSources, m_settings->NdiMode);
    LOG(INFO) << "MW (" << m_name << ") running. Using " << m_composeThreads << " compose threads";

    const int cells = static_cast<int>(m_layout.GetTiles().size());
    CParallelFor composeWorkers(m_composeThreads);
    while (!m_stop)
    {
        m_timer.BeginTick();
        ReadTickWallClock();
        VideoFrame composed = NewComposedFrame();
        if (composed.Picture)
        {
            {
                std::lock_guard lock(m_settingsMutex);
                // The settings mutex is held for the whole compose, since every cell writes
                // AudioChannelCount into the shared record.
                composeWorkers.Run(cells, [&](int index) { ComposeCells(composed, index); });
            }
            // Audio is forwarded every tick, even when no picture could be composed.
            ForwardAudio();
            UpdateStatsTimer();
            {
                std::lock_guard lock(m_senderMutex);
                // In audio-only mode the sender stays, but only for audio.
                if (m_sender && m_settings->NdiMode != kNdiModeAudioOnly)
                    m_sender->SendVideo(composed.Picture->data[0], m_pictureSize, composed.Width, composed.Height,
                                        m_rateN, m_rateD, composed.CaptureTime, NDIlib_frame_format_type_progressive,
                                        PixelFormatYuyv422, false);
            }
            // Counted before the push, so the preview thread never sees the backlog below zero.
            ++m_previewBacklog;
            // A frame the preview does not take is freed at once, so its pool memory comes back.
            if (!m_previewEnabled || !m_composedQueue.TryPush(composed))
            {
                --m_previewBacklog;
                FreeComposedFrame(composed);
            }
        }
        else
        {
            LOG(ERROR) << "MW (" << m_name << ") has no memory for a picture";
            ForwardAudio();
        }
        m_timer.WaitForNextTick();
    }
}

VideoFrame CMultiTransmitter::CaptureCell(int index)
{
    CNdiReceiver* receiver = m_receivers[static_cast<size_t>(index)].get();
    VideoFrame frame;
    if (m_seams.Capture)
        m_seams.Capture(index, *receiver, frame);
    else
        receiver->GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
    if (!frame.HasPicture())
        frame = receiver->GetPlaceholderFrame();
    // The first receiver to deliver a timed frame becomes the reference; compare-exchange from
    // null lets only one of the racing workers win.
    if (frame.CaptureTime != 0 || frame.Timestamp != 0)
    {
        CNdiReceiver* none = nullptr;
        m_referenceReceiver.compare_exchange_strong(none, receiver);
    }
    return frame;
}

void CMultiTransmitter::ComposeCells(VideoFrame& composed, int index)
{
    CNdiReceiver* receiver = m_receivers[index].get();
    const VideoFrame frame = CaptureCell(index);
    ReadCellOverlayState(receiver, index);
    ComposeCell(receiver, frame, composed, m_layout.GetTiles()[index], index);
    // Bounds-checked against the live record, whose source count may differ from the receivers'.
    if (static_cast<size_t>(index) < m_settings->Sources.size())
        m_settings->Sources[index].AudioChannelCount = static_cast<int32_t>(receiver->GetAudioChannelCount());
    // Only the reference cell's worker writes the composed frame's capture time.
    if (receiver == m_referenceReceiver.load())
        composed.CaptureTime = frame.CaptureTime;
}

void CMultiTransmitter::ComposeCell(CNdiReceiver* receiver, const VideoFrame& frame, VideoFrame& composed,
                                    const Rectangle& cell, int index)
{
    const AVPicture& picture = *composed.Picture;
    const int cellHeight = cell.y2 - cell.y1;
    // The picture goes into a 16:9 area inside the cell; the pair-aligned columns left and right
    // of it are filled.
    const FittedArea fitted = FitSixteenByNine(cell);
    const int left = PairStart(cell.x1);
    const int right = PairStart(cell.x2);
    // The columns beside the fitted area never show old picture memory.
    FillColumns(picture, left, fitted.x, cell.y1, cellHeight);
    FillColumns(picture, fitted.x + fitted.width, right, cell.y1, cellHeight);

    // Width is rounded down to whole pairs and rows are 2 bytes a pixel: 1919 gives 1918 pixels,
    // and 1920 gives 3840 bytes. A stride of 0 means rows are packed.
    const int sourceWidth = frame.Width & ~1;
    const int rowBytes = frame.Width * 2;
    const int sourceStep = frame.LineStride > 0 ? frame.LineStride : rowBytes;
    // Starts as a size error, so a cell that fails the guard gets filled like a failed resize.
    int status = ippStsSizeErr;
    if (fitted.width > 0 && cellHeight > 0 && sourceWidth > 0 && sourceStep >= rowBytes)
    {
        // A 16×9 frame is scaled with nearest neighbour; any other size with linear.
        const int interpolation = frame.Width == 16 && frame.Height == 9 ? IPPI_INTER_NN : IPPI_INTER_LINEAR;
        // The offset is y1 rows down plus 2 bytes per pixel across: fitted.x 100 gives 200 bytes.
        uint8_t* destination = picture.data[0] + static_cast<ptrdiff_t>(picture.linesize[0]) * cell.y1 + fitted.x * 2;
        status = IppResize(index, interpolation, frame.Pixels.get(), frame.Order, IppiSize{sourceWidth, frame.Height},
                           sourceStep, destination, IppiSize{fitted.width, cellHeight}, picture.linesize[0]);
    }
    // A resize that failed would leave old picture memory in the cell; warnings are no failure.
    if (status < ippStsNoErr)
        FillColumns(picture, fitted.x, fitted.x + fitted.width, cell.y1, cellHeight);

    DrawCellOverlays(receiver, frame, composed, cell, fitted, index);
}

int CMultiTransmitter::IppResize(int index, int interpolation, const uint8_t* source, PixelOrder order,
                                 IppiSize sourceSize, int sourceStep, uint8_t* destination, IppiSize destinationSize,
                                 int destinationStep)
{
    return m_resizers[index]->Resize(interpolation, source, order, sourceSize, sourceStep, destination, destinationSize,
                                     destinationStep);
}

void CMultiTransmitter::PreviewThread()
{
    while (!m_stop)
    {
        bool empty = false;
        VideoFrame frame = m_composedQueue.TryPop(empty);
        if (empty)
        {
            std::this_thread::sleep_for(kPreviewPollInterval);
            continue;
        }
        // Width is in the high 32 bits and height in the low 32 bits; SetPreviewSize(640, 360)
        // reads back as 640 and 360.
        const uint64_t shown = m_previewSize.load();
        int width = 0, height = 0;
        CPreviewConverter::PreviewSize(frame.Width, frame.Height, static_cast<int>(shown >> 32),
                                       static_cast<int>(shown & 0xffffffffu), width, height);
        std::shared_ptr<IPictureMemory> memory;
        {
            std::lock_guard lock(m_previewMemoryMutex);
            // The shared pointer is copied under the lock, so the memory lives through the
            // conversion even if it is replaced meanwhile.
            memory = m_previewMemory;
        }
        // Four bytes per preview pixel: 640×360 lends 921600 bytes. Without lent memory, the
        // conversion writes into the frame's own pixel buffer.
        std::shared_ptr<uint8_t[]> lent = memory ? memory->Lend(static_cast<size_t>(width) * height * 4) : nullptr;
        m_previewConverter.Convert(*frame.Picture, frame.Width, frame.Height, width, height,
                                   lent ? lent.get() : frame.Pixels.get());
        if (lent)
        {
            // The composed picture's memory goes back to its pool now.
            frame.Pixels = std::move(lent);
            frame.Picture = nullptr;
        }
        frame.Width = width;
        frame.Height = height;
        frame.LineStride = width * 4;
        // A full preview queue frees the frame; either way the backlog drops by the one that
        // Transmit added.
        if (!m_previewQueue.TryPush(frame))
            FreeComposedFrame(frame);
        --m_previewBacklog;
    }
}

void CMultiTransmitter::SetPreviewSize(int width, int height)
{
    // Negative sizes clamp to 0 before packing.
    m_previewSize = static_cast<uint64_t>(std::max(width, 0)) << 32 | static_cast<uint32_t>(std::max(height, 0));
}

void CMultiTransmitter::SetPreviewMemory(const std::shared_ptr<IPictureMemory>& memory)
{
    std::lock_guard lock(m_previewMemoryMutex);
    m_previewMemory = memory;
}

void CMultiTransmitter::UpdateSettings(VevizerorSettings& settings)
{
    SetNdiOutput(settings.NdiOutput);
    // Only indexes present in both the record and the receivers are updated.
    for (size_t j = 0; j < settings.Sources.size() && j < m_receivers.size(); ++j)
    {
        const SourceSettings& source = settings.Sources[j];
        m_receivers[j]->SetShowAudioMeter(source.ShowAudioMeter);
        m_receivers[j]->SetShowSourceName(source.ShowSourceName);
        m_receivers[j]->SetShowTallyIndicator(source.ShowTallyIndicator);
    }
    SetAudioSource(settings.AudioSource, settings.NdiMode == kNdiModeAudioOnly);
}

void CMultiTransmitter::SetNdiOutput(bool enabled)
{
    {
        std::lock_guard lock(m_senderMutex);
        if (!enabled)
            m_sender.reset();
        else if (!m_sender)
            m_sender = std::make_unique<CNdiSender>(m_name);
    }
    LOG(INFO) << "NDI out " << (enabled ? "enabled" : "disabled");
}

void CMultiTransmitter::SetAudioSource(const std::string& name, bool audioOnly)
{
    std::lock_guard lock(m_audioMutex);
    // The same name and mode keep the running receiver, so its audio is not interrupted.
    if (m_audioSourceReceiver && m_audioSourceReceiver->GetName() == name &&
        m_audioSourceReceiver->IsAudioOnly() == audioOnly)
        return;
    m_audioSourceReceiver.reset();
    if (!name.empty())
        m_audioSourceReceiver = std::make_unique<CNdiReceiver>(name, true, true, audioOnly);
}

const CNdiReceiver* CMultiTransmitter::GetAudioSourceReceiver()
{
    std::lock_guard lock(m_audioMutex);
    return m_audioSourceReceiver.get();
}

void CMultiTransmitter::ForwardAudio()
{
    // The audio mutex is taken before the sender mutex; other code that holds both must keep this
    // order.
    std::lock_guard audioLock(m_audioMutex);
    if (!m_audioSourceReceiver)
        return;
    m_audioSourceReceiver->GetAudioQueue().DrainEach([this](AudioFrame& chunk) {
        {
            std::lock_guard senderLock(m_senderMutex);
            if (m_sender)
                m_sender->SendAudio(chunk.Samples, chunk.SamplesPerChannel, chunk.Channels, chunk.SampleRate,
                                    chunk.CaptureTime);
        }
        // Samples are freed whether or not a sender exists, so chunks do not pile up while NDI
        // output is off.
        chunk.FreeSamples();
    });
}

void CMultiTransmitter::UpdateStatsTimer()
{
    // The statistics deadline moves on by the tick's milliseconds once per composed frame.
    m_statisticsDeadline.Advance(TickMilliseconds());
}

bool CMultiTransmitter::HasNdiSender()
{
    std::lock_guard lock(m_senderMutex);
    return m_sender != nullptr;
}

std::string CMultiTransmitter::GetNdiSenderName()
{
    std::lock_guard lock(m_senderMutex);
    // Without a sender the name is an empty string.
    return m_sender ? m_sender->GetRegisteredName() : std::string();
}

}  // namespace multiviewer
