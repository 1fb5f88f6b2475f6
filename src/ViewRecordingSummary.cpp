/*
 * Walks a multiview's sources once. It folds the states of those selected for synchronized
 * recording into one summary and tells the caller, source by source and in order, how to light its
 * indicator.
 */
#include "ViewRecordingSummary.h"

#include "VevizerorSettings.h"

namespace multiviewer
{

SynchronizedRecordingSummary SummarizeSynchronizedRecording(const VevizerorSettings& settings,
                                                            const RecordingIndicatorSetter& setIndicator)
{
    SynchronizedRecordingSummary summary;
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        const SourceSettings& source = settings.Sources[i];
        const int index = static_cast<int>(i);
        if (!source.SelectedForSynchronizedRecording)
        {
            // An unselected source's indicator is switched off, and the source leaves every
            // summary field untouched.
            setIndicator(false, false, index);
            continue;
        }
        // The state is read once, so every flag below is derived from the same value.
        const RecordingState state = source.Recording->State;
        const bool recording = state == RecordingState::Recording;
        const bool idle = state == RecordingState::Idle;
        const bool starting = state == RecordingState::Launched || state == RecordingState::StartRequested ||
                              state == RecordingState::Ready;
        const bool stopping = state == RecordingState::Stopping;
        summary.anySelected = true;
        summary.anyRecording |= recording;
        summary.allRecordingOrIdle &= recording || idle;
        summary.anyIdle |= idle;
        summary.anyStarting |= starting;
        summary.anyStopping |= stopping;
        summary.recordingCount += recording ? 1 : 0;
        // The indicator is lit for every state but Idle, Stopping included. For example, Ready
        // gives lit and blinking, and Recording gives lit and steady.
        setIndicator(!idle, starting || stopping, index);
    }
    return summary;
}

}  // namespace multiviewer
