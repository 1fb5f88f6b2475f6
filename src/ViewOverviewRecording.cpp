/*
 * Turns a multiview's settings and the summary of its selected sources into what an overview card
 * shows: which synchronized button appears, whether it blinks, how many sources record and the
 * status line.
 */
#include "ViewOverviewRecording.h"

#include "VevizerorSettings.h"

namespace multiviewer
{

SynchronizedButtons DecideSynchronizedButtons(const VevizerorSettings& settings,
                                              const SynchronizedRecordingSummary& summary)
{
    // For example, two selected sources, one Recording and one Idle, make stop true. One Recording
    // and one Ready leave it false, so the record button stays.
    const bool stop = (summary.allRecordingOrIdle || summary.anyStopping) && summary.anyRecording && summary.anySelected;
    SynchronizedButtons buttons;
    buttons.RecordShown = !stop && !settings.RecordingDirectory.empty() && settings.SynchronizedRecording;
    buttons.StopShown = stop && settings.SynchronizedRecording;
    buttons.Blink = (summary.anyStarting || summary.anyStopping) && summary.anySelected;
    return buttons;
}

int CountRecordingSources(const VevizerorSettings& settings)
{
    int recording = 0;
    for (const SourceSettings& source : settings.Sources)
    {
        if (source.Recording->State.load() == RecordingState::Recording)
            ++recording;
    }
    return recording;
}

std::string RecordingStatusText(int recordingSources)
{
    // The s is added from 2 on, so 3 gives "Recording 3 sources".
    return "Recording " + std::to_string(recordingSources) + " source" + (recordingSources >= 2 ? "s" : "");
}

}  // namespace multiviewer
