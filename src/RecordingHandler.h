#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // How long forced stops wait, all together, for killed recorders and the end of their output.
    // Short, since they wait on the GUI thread: a recorder not gone by then is released anyway.
    static constexpr int64_t kForcedStopWaitMs = 20;
    // A longer run of output without a line feed is dropped.
    static constexpr size_t kMaxOutputLineBytes = 64 * 1024;

    // The system's monotonic clock for the time limits, its calendar clock for file names.
    CRecordingHandler();
    CRecordingHandler(IClock& monotonicClock, IWallClock& wallClock, int64_t forcedStopWaitMs = kForcedStopWaitMs);
    // Releases the recorders' processes without sending them anything; they are not stopped.
    ~CRecordingHandler() override;

    // The live multiview records and the listeners, called in list order.
    void Init(std::vector<VevizerorSettings>* multiviews, std::vector<IRecordingSink*> sinks);

    // Base name of a new recording's file, without extension: the multiview's recording folder,
    // "/qxmv_", "iso_" for synchronized recordings, the multiview's name, the source index and
    // the source's name, and the local time (BuildRecordingFileName: long names are cut so that
    // the file name fits the file system). A name this handler already gave out (two recordings
    // of one cell in one second) gets "_2", "_3", ... appended.
    std::string MakeRecordingFileName(const VevizerorSettings& multiview, int sourceIndex, bool isolated);
    // Launches a recorder for the source, unless it already has one. With noAutoStart the
    // recorder waits for the common start of a synchronized recording.
    void StartRecording(SourceSettings& source, const std::string& fileBaseName, bool noAutoStart);
    // graceful: asks the recorder to finish (state Stopping until it has ended). Otherwise kills
    // it, waits at most the forced-stop wait for its end and releases it (state Idle).
    void StopRecording(SourceRecording& recording, bool graceful);
    // Advances every recorder. Never blocks except for one forced-stop wait, however many
    // recorders it stops: all are killed first and then waited for together. A failed recording's
    // message names the multiview and the source and, when its file's folder shows why the file
    // cannot be written (CheckRecordingFile), says that too.
    void Tick();

    // Takes a block of a recorder's standard output (on its reader thread).
    void ParseRecorderOutput(SourceRecording& recording, const char* bytes, size_t length);

private:
    // The recorder's output callbacks, on its reader threads.
    void OnRecorderStdout(SourceRecording& recording, const char* bytes, size_t length);
    static void OnRecorderStderr(SourceRecording& recording);
    // What a tick tells the sinks of one source, once every recorder that had to go is gone.
    struct SinkReport
    {
        int vevizeror;
        int source;
        std::optional<RecordingState> state;
        std::string error;  // none when empty
    };
    // Recordings whose recorders were killed and wait to be released. The records stay alive
    // until then: no sink runs in between, and m_recorders holds every one with a process.
    using KilledRecorders = std::vector<SourceRecording*>;

    void SynchronizedRecordingTick();
    // One source's row of the state machine; the source is (vevizeror, sourceIndex).
    void TickSource(int vevizeror, int sourceIndex, SourceRecording& recording, int64_t nowMs,
                    KilledRecorders& killed, std::vector<SinkReport>& reports);
    void ParseRecorderLine(SourceRecording& recording, std::string_view line);
    static void Kill(SourceRecording& recording, KilledRecorders& killed);
    // Waits for the killed recorders together, at most the forced-stop wait in all, then releases
    // their processes; each recording ends Idle.
    void ReleaseKilled(const KilledRecorders& killed);
    // Kills the recorders whose cells have left the live records.
    void KillOrphanedRecorders(KilledRecorders& killed);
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
    const int64_t m_forcedStopWaitMs;
    std::vector<VevizerorSettings>* m_multiviews = nullptr;
    std::vector<IRecordingSink*> m_sinks;
    // Every recording that owns a process, so none is lost when its cell is replaced.
    std::vector<std::shared_ptr<SourceRecording>> m_recorders;
    // File names given out within the current second.
    std::string m_nameTimestamp;
    std::unordered_set<std::string> m_namesThisSecond;
};

}  // namespace multiviewer
