#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CellFit.h"
#include "CellOverlays.h"
#include "CellResizer.h"
#include "Clock.h"
#include "ComposedPicturePool.h"
#include "FrameQueue.h"
#include "Frames.h"
#include "IntervalTimer.h"
#include "PictureMemory.h"
#include "PreviewConversion.h"
#include "StatisticsDeadline.h"
#include "VevizerorLayout.h"
#include "VevizerorSettings.h"
#include "WallClock.h"

namespace multiviewer
{

class CNdiReceiver;
class CNdiSender;
struct ResolutionPreset;

// Gives a composed frame's picture memory back (to its pool). Whoever pops a frame from the
// preview queue owns it and calls this, or simply drops every copy of the frame.
void FreeComposedFrame(VideoFrame& frame);

// Replaceable parts of a compositor, for tests and benchmarks.
struct MultiTransmitterSeams
{
    // Takes the latest frame of a cell's source into frame; the default asks the cell's receiver.
    using FrameCapture = std::function<void(int cell, CNdiReceiver& receiver, VideoFrame& frame)>;

    IClock* Clock = nullptr;  // paces the transmit loop; the system clock when null
    // The time of clock tiles and of the once-a-second analytics texts; the system's when null.
    IWallClock* WallClock = nullptr;
    FrameCapture Capture;  // where cells get their frames; the receivers when empty
};

// Composes one multiview slot on the CPU. On every tick of its timer, at the output frame rate,
// the transmit thread builds one picture: compose workers (a team of threads, CParallelFor)
// resize each cell's latest source frame into its cell of a packed 4:2:2 picture (Y0 Cb Y1 Cr)
// and draw its overlays; the picture is then sent as UYVY when the output is on and handed to
// the preview thread, which turns it into a BGRA image for the GUI.
class CMultiTransmitter
{
public:
    using Seams = MultiTransmitterSeams;

    static constexpr size_t kQueueCapacity = 3;

    // settings: the slot's live record, which must outlive the compositor. Creates one receiver
    // per source; starts no thread.
    CMultiTransmitter(VevizerorSettings* settings, const std::string& name, Seams seams = Seams());
    // Stops and joins the threads (the transmit thread finishes its current tick's wait first)
    // and frees everything. Frames already popped from the preview queue stay valid.
    virtual ~CMultiTransmitter();

    CMultiTransmitter(const CMultiTransmitter&) = delete;
    CMultiTransmitter& operator=(const CMultiTransmitter&) = delete;

    // Starts the preview thread, then the transmit thread. Called once.
    virtual void Start();

    // Applies NDI output on or off, the per-cell overlay flags and the audio source.
    void UpdateSettings(VevizerorSettings& settings);
    void SetNdiOutput(bool enabled);
    // Keeps the current audio-source receiver when it already receives this source this way.
    void SetAudioSource(const std::string& name, bool audioOnly);
    void SetPreviewEnabled(bool enabled) { m_previewEnabled = enabled; }
    // The size in pixels at which the GUI shows the previews: they are made no larger (0 x 0,
    // the start, makes them at the output size). Takes effect from the next picture.
    void SetPreviewSize(int width, int height);
    // Where the previews are made when it has room (the GUI's upload buffers); null, the start,
    // makes them in the compositor's own memory.
    void SetPreviewMemory(const std::shared_ptr<IPictureMemory>& memory);
    bool IsPreviewEnabled() const { return m_previewEnabled; }
    CFrameQueue<VideoFrame>& GetPreviewQueue() { return m_previewQueue; }
    CFrameQueue<AudioFrame>& GetAudioFrameQueue() { return m_audioQueue; }

    // Holds off the compose workers' reads of the live settings record. Whoever replaces the
    // record while the compositor runs holds this lock meanwhile.
    std::unique_lock<std::mutex> LockSettings() { return std::unique_lock(m_settingsMutex); }

    // Sends every queued chunk of the audio source.
    void ForwardAudio();
    // When the once-a-second statistics moment has passed, moves it a second past now.
    void UpdateStatsTimer();

    CNdiReceiver* GetReceiver(int index) { return m_receivers[index].get(); }
    const CNdiReceiver* GetAudioSourceReceiver();
    bool HasNdiSender();
    // The name the output was registered under; empty without output.
    std::string GetNdiSenderName();
    int GetComposeThreadCount() const { return m_composeThreads; }
    // Pictures handed to the preview thread that it has not finished with yet.
    int GetPreviewBacklog() const { return m_previewBacklog; }

    // Sets the name label's text of a cell from its settings and, with analytics on, once a
    // second from the format of the frame it shows. True when the label was made or changed.
    bool UpdateSourceLabel(CNdiReceiver* receiver, const VideoFrame& frame, int index);
    // Sets the frame-rate box's text from the timer's measured rate and the target rate.
    void UpdateFpsLabel();

    // What the GPU overlay state renders into images on the transmit thread, where no compose
    // worker uses the labels.
    // Cell index's name label; null until UpdateSourceLabel first runs for the cell.
    CTextLabel* GetNameLabel(int index) { return m_cellOverlays[index].GetNameLabel(); }
    CTextLabel& GetFrameRateLabel() { return m_frameRateBox.GetLabel(); }
    // Whether the once-a-second analytics refresh is due in the current tick.
    bool IsStatisticsDue() const { return m_statisticsDeadline.IsDue(TickMilliseconds()); }
    // The wall-clock time of the current tick in 100 ns ticks since 1970.
    int64_t GetTickWallTicks() const { return m_tickWallTicks; }
    const VevizerorLayout& GetLayout() const { return m_layout; }
    // The slot's live record; read under LockSettings.
    VevizerorSettings& GetSettings() { return *m_settings; }
    size_t GetReceiverCount() const { return m_receivers.size(); }

protected:
    // The slot's output size and rate come from its resolution preset, looked up once.
    CMultiTransmitter(VevizerorSettings* settings, const std::string& name, Seams seams,
                      const ResolutionPreset& preset);

    // The transmit thread's body.
    virtual void Transmit();
    // Fits and resizes the source frame into its cell, then draws the cell's overlays.
    virtual void ComposeCell(CNdiReceiver* receiver, const VideoFrame& frame, VideoFrame& composed,
                             const Rectangle& cell, int index);
    // 4:2:2 resize with the cell's own work buffer; the image library's status.
    int IppResize(int index, int interpolation, const uint8_t* source, PixelOrder order, IppiSize sourceSize,
                  int sourceStep, uint8_t* destination, IppiSize destinationSize, int destinationStep);
    // What the cell's receiver says about it (overlay flags, tally, audio levels, name), read
    // right after its picture is captured, so that the overlays drawn over the picture describe
    // the same moment even when resizing the picture takes long.
    void ReadCellOverlayState(CNdiReceiver* receiver, int index);
    // What is drawn over a cell once its picture is in place.
    void DrawCellOverlays(CNdiReceiver* receiver, const VideoFrame& frame, VideoFrame& composed, const Rectangle& cell,
                          const FittedArea& fitted, int index);

    IWallClock& WallClock() { return m_seams.WallClock ? *m_seams.WallClock : SystemWallClock(); }
    // Reads the wall clock for the tick that starts; the transmit thread's first step of a tick.
    void ReadTickWallClock() { m_tickWallTicks = WallClock().NowTicks(); }
    // The wall-clock time of the current tick, read once before its cells are composed, so every
    // cell shows the same time and agrees on whether the once-a-second refresh is due.
    int64_t TickMilliseconds() const { return m_tickWallTicks / 10000; }

    void PreviewThread();
    // One compose worker's cell: its latest frame, composed into the picture.
    void ComposeCells(VideoFrame& composed, int index);
    // The cell's latest frame (its receiver's placeholder when none has arrived); the first
    // receiver to deliver a timed frame becomes the one whose capture time the output carries.
    VideoFrame CaptureCell(int index);
    VideoFrame NewComposedFrame();

    float m_rate;
    VevizerorSettings* m_settings;
    VevizerorLayout m_layout;
    std::string m_name;
    int32_t m_rateN;
    int32_t m_rateD;
    std::vector<std::unique_ptr<CNdiReceiver>> m_receivers;
    std::unique_ptr<CNdiReceiver> m_audioSourceReceiver;
    std::mutex m_audioMutex;
    std::vector<std::unique_ptr<CCellResizer>> m_resizers;
    std::unique_ptr<CNdiSender> m_sender;
    int m_pictureSize;
    std::thread m_transmitThread;
    std::thread m_previewThread;
    std::mutex m_senderMutex;
    std::mutex m_settingsMutex;
    Seams m_seams;
    CIntervalTimer m_timer;
    CFrameQueue<VideoFrame> m_composedQueue{kQueueCapacity};
    CFrameQueue<VideoFrame> m_previewQueue{kQueueCapacity};
    CFrameQueue<AudioFrame> m_audioQueue{kQueueCapacity};
    std::shared_ptr<CComposedPicturePool> m_picturePool;
    CPreviewConverter m_previewConverter;
    std::vector<CCellOverlays> m_cellOverlays;  // one per cell, each used by its cell's worker only
    // What each cell's overlays are drawn from; kept, so that its levels and names reuse their
    // memory from tick to tick. Used like m_cellOverlays.
    std::vector<CellOverlayInput> m_cellOverlayInputs;
    CFrameRateBox m_frameRateBox;  // drawn by cell 0's worker
    CStatisticsDeadline m_statisticsDeadline;
    int64_t m_tickWallTicks = 0;  // 100 ns ticks since 1970; written by the transmit thread between ticks
    std::atomic<CNdiReceiver*> m_referenceReceiver{nullptr};
    std::atomic<bool> m_previewEnabled{true};
    std::atomic<uint64_t> m_previewSize{0};  // shown width in the high half, height in the low
    std::mutex m_previewMemoryMutex;
    std::shared_ptr<IPictureMemory> m_previewMemory;  // under m_previewMemoryMutex
    std::atomic<int> m_previewBacklog{0};
    std::atomic<bool> m_stop{false};
    int m_composeThreads = 1;
};

}  // namespace multiviewer
