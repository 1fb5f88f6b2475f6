/*
 * Gives the recording, cell and slot records their reset and comparisons; a slot record starts
 * with one default cell per cell of its layout.
 */
#include "VevizerorSettings.h"

#include "VevizerorLayout.h"

namespace multiviewer
{

void SourceRecording::Reset()
{
    // Only the pointer is dropped; the process is neither stopped nor deleted here.
    Process = nullptr;
    OutputLine.clear();
    FileBaseName.clear();
    StartTimeMs = 0;
    SecondsRecorded = 0;
    FirstTimecode = 0;
    LastTimecodeTimeMs = 0;
    State = RecordingState::Idle;
    PreviousState = RecordingState::Idle;
    SelectedForSynchronizedRecording = false;
}

SourceSettings::SourceSettings(const std::string& sourceName, const std::string& customSourceName,
                               const std::string& customAudioSourceName, bool showAudioMeter, bool showSourceName,
                               bool showTallyIndicator)
    : SourceName(sourceName), CustomSourceName(customSourceName), CustomAudioSourceName(customAudioSourceName),
      ShowAudioMeter(showAudioMeter), ShowSourceName(showSourceName), ShowTallyIndicator(showTallyIndicator)
{}

bool SourceSettings::operator==(const SourceSettings& other) const
{
    return SourceName == other.SourceName && CustomAudioSourceName == other.CustomAudioSourceName;
}

// CellCount sizes Sources: layout 1 gets six default cells, layout 0 sixteen and an unknown layout
// none.
VevizerorSettings::VevizerorSettings(int layout) : Layout(layout), Sources(CellCount(layout)) {}

bool VevizerorSettings::operator!=(const VevizerorSettings& other) const
{
    // Sources compare cell by cell with SourceSettings::operator==, sizes first.
    return Layout != other.Layout || VevizerorResolution != other.VevizerorResolution || NdiMode != other.NdiMode ||
           Name != other.Name || Sources != other.Sources;
}

}  // namespace multiviewer
