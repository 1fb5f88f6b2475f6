#pragma once

#include <functional>

namespace multiviewer
{

struct VevizerorSettings;

// The synchronized recording of a multiview's selected sources at a glance.
struct SynchronizedRecordingSummary
{
    bool anyRecording = false;
    bool allRecordingOrIdle = true;  // also with nothing selected
    bool anyIdle = false;
    bool anyStarting = false;  // launched, asked to start or ready for the common start
    bool anyStopping = false;
    bool anySelected = false;
    int recordingCount = 0;
};

// Called per source, in order: whether its recording indicator is lit and whether it blinks
// (a recorder on its way up or down).
using RecordingIndicatorSetter = std::function<void(bool on, bool blink, int sourceIndex)>;

SynchronizedRecordingSummary SummarizeSynchronizedRecording(const VevizerorSettings& settings,
                                                            const RecordingIndicatorSetter& setIndicator);

}  // namespace multiviewer
