#pragma once

#include <string>

namespace multiviewer
{

// The playback device that the user chose for the local audio output, kept with the program's
// settings. The audio output reads it on its own thread and forgets a device that cannot be
// opened; implementations make both safe beside the main thread's use of the settings.
class IAudioDeviceSetting
{
public:
    virtual ~IAudioDeviceSetting() = default;

    // The device's name; empty for the system's default device.
    virtual std::string GetAudioPlaybackDevice() = 0;
    // Clears the setting when it still names failedDevice (a device chosen meanwhile stays), and
    // has the settings file written again.
    virtual void ForgetAudioPlaybackDevice(const std::string& failedDevice) = 0;
};

}  // namespace multiviewer
