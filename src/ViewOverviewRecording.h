#pragma once

#include <string>

#include "ViewRecordingSummary.h"

namespace multiviewer
{

struct VevizerorSettings;

// What an overview card shows of its multiview's synchronized recording.
struct SynchronizedButtons
{
    bool RecordShown = false;  // a synchronized start is offered
    bool StopShown = false;    // the selection records and can be stopped
    bool Blink = false;        // a selected source is starting or stopping
};

// The record button offers a start while nothing of the selection records; the stop button
// replaces it once a selected source records and every other selected one records or is idle
// (or one is stopping). Neither shows without synchronized recording, the record button not
// without a directory.
SynchronizedButtons DecideSynchronizedButtons(const VevizerorSettings& settings,
                                              const SynchronizedRecordingSummary& summary);

// Sources of the multiview that record, selected or not.
int CountRecordingSources(const VevizerorSettings& settings);

// "Recording 1 source", "Recording 2 sources".
std::string RecordingStatusText(int recordingSources);

}  // namespace multiviewer
