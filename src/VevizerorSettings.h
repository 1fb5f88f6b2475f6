#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CopyableAtomic.h"

namespace process
{
class Process;
}

namespace multiviewer
{

// State of one source's external recorder.
enum class RecordingState : int32_t
{
    Launched = 0,        // started without recording, waiting for its first output
    Idle = 1,            // no recorder
    StartRequested = 2,  // told to record, waiting for the first timecode
    Ready = 3,           // waiting for the synchronized start
    Recording = 4,       // timecodes arriving
    Stopping = 5,        // told to exit, waiting for the process to end
};

// Run-time state of one cell's recorder; never stored in files. The recording handler creates
// and deletes the process; this record never does. The recorder's output is read on threads of
// its own: the fields they write are atomic, and the standard-output reader alone touches
// OutputLine while the process lives. Times are milliseconds of the handler's monotonic clock,
// so a step of the calendar clock neither ends nor prolongs a recording.
struct SourceRecording
{
    SourceRecording() = default;
    SourceRecording(const SourceRecording&) = delete;
    SourceRecording& operator=(const SourceRecording&) = delete;

    // Back to a record without a recorder: Idle, nothing recorded. Only once the process is gone.
    void Reset();

    process::Process* Process = nullptr;
    std::string OutputLine;                   // recorder output not yet split into lines
    std::string FileBaseName;                 // the recorder's file, for saying why it failed
    int64_t StartTimeMs = 0;                  // launch, or the common start of a synchronized recording
    std::atomic<double> SecondsRecorded = 0;  // timecode difference / 10,000,000
    // The reader stores the arrival time before the first timecode, so whoever sees a first
    // timecode also sees when it came.
    std::atomic<int64_t> FirstTimecode = 0;       // 100 ns units, 0 until one arrives
    std::atomic<int64_t> LastTimecodeTimeMs = 0;  // arrival of the last timecode
    std::atomic<RecordingState> State = RecordingState::Idle;
    RecordingState PreviousState = RecordingState::Idle;
    // The cell's SelectedForSynchronizedRecording as the handler last saw it, for the standard-
    // error reader, which must not touch a settings record that the GUI thread may replace.
    std::atomic<bool> SelectedForSynchronizedRecording = false;
};

// The live recording state of one cell. Copies of a settings record share it: views edit copies
// of the live records and hand them back, and a copy made before a recorder started or stopped
// must neither drop a running recorder nor bring back one that has ended.
class SharedSourceRecording
{
public:
    SharedSourceRecording() : m_recording(std::make_shared<SourceRecording>()) {}

    SourceRecording* operator->() const { return m_recording.get(); }
    SourceRecording& operator*() const { return *m_recording; }
    bool SharesStateWith(const SharedSourceRecording& other) const { return m_recording == other.m_recording; }
    // Another owner of the state, for whoever must keep it beyond the settings record's life.
    std::shared_ptr<SourceRecording> Share() const { return m_recording; }

private:
    std::shared_ptr<SourceRecording> m_recording;
};

// Settings of one layout cell.
struct SourceSettings
{
    SourceSettings() = default;
    explicit SourceSettings(const std::string& sourceName, const std::string& customSourceName = {},
                            const std::string& customAudioSourceName = {}, bool showAudioMeter = false,
                            bool showSourceName = false, bool showTallyIndicator = false);

    // Equal when they show the same source with the same audio source; labels and overlay flags
    // do not count.
    bool operator==(const SourceSettings& other) const;

    // Stored in files.
    std::string SourceName;             // NDI source name, a clock name, or empty for an empty cell
    std::string CustomSourceName;       // label shown instead of the source name when not empty
    std::string ReceiveNameOverride;    // opened instead of SourceName when not empty
    std::string CustomAudioSourceName;  // another source whose audio belongs to this cell
    bool ShowAudioMeter = false;
    bool ShowSourceName = false;
    bool ShowTallyIndicator = false;

    // Run time only.
    bool SelectedForSynchronizedRecording = false;
    SharedSourceRecording Recording;
    CopyableAtomic<int32_t> AudioChannelCount = 0;  // written by the slot's compositor, read by the views
    uint32_t AudioMixLeft = 1;                      // bit n routes input channel n to the left output
    uint32_t AudioMixRight = 2;                     // bit n routes input channel n to the right output
};

// Settings of one multiview slot.
struct VevizerorSettings
{
    explicit VevizerorSettings(int layout = 0);

    // True when the slot must be composed anew: a different layout, resolution, receive mode,
    // name, number of sources, or source (by name or audio source) in any cell.
    bool operator!=(const VevizerorSettings& other) const;

    int32_t Layout;             // 0 to 5; 0 is an empty slot
    int32_t id = -1;            // read from files when present, never written
    int32_t RenderDevice = -1;  // read from files, never written
    std::string Name;           // also the name of the NDI output
    std::string RecordingDirectory;
    bool SynchronizedRecording = false;
    bool ShowAnalytics = false;
    bool NdiOutput = false;
    int32_t NdiMode = 1;  // 0 full quality, 1 low quality, 2 audio only
    int32_t VevizerorResolution = 13;
    std::vector<SourceSettings> Sources;        // one per layout cell, in cell order
    std::string AudioSource;                    // source whose audio goes out with the NDI output
    int32_t PendingSynchronizedRecorders = -1;  // run time: recorders not yet ready, -1 when none pending
};

}  // namespace multiviewer
