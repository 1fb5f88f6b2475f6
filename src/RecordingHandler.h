#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Clock.h"
#include "Singleton.h"
#include "VevizerorSettings.h"
#include "WallClock.h"

namespace multiviewer
{

// Listener for recording events; every call comes on the GUI thread, from
// CRecordingHandler::Tick or CRecordingHandler::StopRecording.
class IRecordingSink
{
public:
    virtual ~IRecordingSink() = default;
    // Seconds recorded by the synchronized recording of a multiview.
    virtual void OnRecordingTime(int vevizerorIndex, double seconds) = 0;
    // A source's RecordingState changed to state.
    virtual void OnRecordingStateChanged(int vevizerorIndex, int sourceIndex, int state) = 0;
    // A recorder failed; message is the text shown to the user.
    virtual void OnRecordingError(int vevizerorIndex, int sourceIndex, const std::string& message) = 0;
};

// Records NDI sources through the external recorder, one process per recorded source: starts it,
// sends it its commands, reads its timecodes and runs each source's recording state machine
// with its time limits in the source's SourceRecording. Everything but the reading of the
// recorders' output runs on the GUI thread.
class CRecordingHandler : public CSingleton<CRecordingHandler>
{
public:
    // The recorder's program, found on the program search path.
    static constexpr const char* kRecorderProgram = "NewTek NDI Record.exe";
    static constexpr int64_t kStartLimitMs = 10000;
    static constexpr int64_t kSilenceLimitMs = 5000;
    // How long a forced stop waits for a killed recorder and the end of its output.
    static constexpr int64_t kForcedStopWaitMs = 1000;
    // A longer run of output without a line feed is dropped.
    static constexpr size_t kMaxOutputLineBytes = 64 * 1024;

    // The system's monotonic clock for the time limits, its calendar clock for file names.
    CRecordingHandler();
    CRecordingHandler(IClock& monotonicClock, IWallClock& wallClock);
    // Releases the recorders' processes without sending them anything; they are not stopped.
    ~CRecordingHandler() override;

    // The live multiview records and the listeners, called in list order.
    void Init(std::vector<VevizerorSettings>* multiviews, std::vector<IRecordingSink*> sinks);

    // Base name of a new recording's file, without extension: the multiview's recording folder,
    // "/qxmv_", "iso_" for synchronized recordings, the multiview's name, the source index and
    // the source's name, and the local time. A name this handler already gave out (two
    // recordings of one cell in one second) gets "_2", "_3", ... appended.
    std::string MakeRecordingFileName(const VevizerorSettings& multiview, int sourceIndex, bool isolated);
    // Launches a recorder for the source, unless it already has one. With noAutoStart the
    // recorder waits for the common start of a synchronized recording.
    void StartRecording(SourceSettings& source, const std::string& fileBaseName, bool noAutoStart);
    // graceful: asks the recorder to finish (state Stopping until it has ended). Otherwise kills
    // it, waits a bounded time for its end and releases it (state Idle).
    void StopRecording(SourceRecording& recording, bool graceful);
    // Advances every recorder; never blocks except for the bounded wait of a forced stop.
    void Tick();

    // Takes a block of a recorder's standard output (on its reader thread).
    void ParseRecorderOutput(SourceRecording& recording, const char* bytes, size_t length);

private:
    // The recorder's output callbacks, on its reader threads.
    void OnRecorderStdout(SourceRecording& recording, const char* bytes, size_t length);
    static void OnRecorderStderr(SourceRecording& recording);
    void SynchronizedRecordingTick();
    // One source's row of the state machine; the source is (vevizeror, sourceIndex).
    void TickSource(int vevizeror, int sourceIndex, SourceRecording& recording, int64_t nowMs);
    void ParseRecorderLine(SourceRecording& recording, const std::string& line);
    void ForcedStop(SourceRecording& recording);
    // Stops recorders whose cells have left the live records and forgets released ones.
    void StopOrphanedRecorders();
    bool HasExited(SourceRecording& recording);
    int64_t NowMs();

    template <class Call>
    void TellSinks(Call call)
    {
        for (IRecordingSink* sink : m_sinks)
            call(*sink);
    }

    IClock& m_monotonicClock;
    IWallClock& m_wallClock;
    std::vector<VevizerorSettings>* m_multiviews = nullptr;
    std::vector<IRecordingSink*> m_sinks;
    // Every recording that owns a process, so none is lost when its cell is replaced.
    std::vector<std::shared_ptr<SourceRecording>> m_recorders;
    // File names given out within the current second.
    std::string m_nameTimestamp;
    std::unordered_set<std::string> m_namesThisSecond;
};

}  // namespace multiviewer
