#pragma once

#include "AudioMonitor.h"

namespace multiviewer
{

class IAudioDeviceSetting;

// Outputs of the audio monitor on the local playback device that the setting names
// (CSdlAudioSink); SDL's audio subsystem must be started.
MonitorOutputFactory SdlMonitorOutputs(IAudioDeviceSetting& device);

}  // namespace multiviewer
