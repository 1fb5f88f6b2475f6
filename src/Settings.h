#pragma once

#include "AudioDeviceSetting.h"
#include "FileStamp.h"
#include "Singleton.h"
#include "VevizerorSettings.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace multiviewer
{

// Placement of the restored (not maximised) window in screen pixels.
struct WindowPlacement
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 1280;
    int32_t Bottom = 720;
};

// The program's settings and the six multiview slots, kept in "settings.json" in the per-user
// data folder, and the named sessions in its folder "sessions". Members are read and written
// directly; Save writes them all at once after every change.
class CSettings : public CSingleton<CSettings>, public IAudioDeviceSetting
{
public:
    // Defaults, with the files in the per-user data folder.
    CSettings();
    // Defaults, with the files in the given folder.
    explicit CSettings(const std::string& folder);

    // Reads "settings.json" into the members. A missing file is written with the members as
    // they stand. A file that cannot be read or parsed (not a regular file, too large, not JSON)
    // is kept under its first free name "settings.json.bad", "settings.json.bad.1"... and the
    // defaults stay; when no kept name is free, the file stays where it is and is not saved over
    // while it is there (SavesRefused). A value of the wrong type keeps its default (its
    // multiview slot keeps its default record) and a copy of the file is kept the same way. First
    // removes what saves cut short by a crash left in both folders and in the folders that linked
    // settings or session files lead to. Never throws.
    void Load();

    // Writes every member to "settings.json", replacing the file whole or not at all. Failures
    // are logged; never throws. Does nothing but log while SavesRefused.
    void Save();

    // True while the settings file that Load could neither read nor keep aside is still there as
    // Load found it: it is left as it is, and the settings are not saved. Once the user has moved
    // it away (or replaced or changed it), saves go on as usual.
    bool SavesRefused() const;
    // The path of "settings.json".
    std::string SettingsFilePath() const;

    // Session names are cleaned as CleanSessionName does; a name it refuses fails each of these.
    // True when the file holding the six live multiviews was written; a session file this
    // process may not write is left as it is.
    bool SaveSession(const std::string& name);
    // The multiviews of a session file, at most six; empty when the file is missing, is not a
    // regular file of at most kMaxWholeFileBytes, or any part of it cannot be read.
    std::vector<VevizerorSettings> LoadSession(const std::string& name) const;
    // Names of the session files present, in the order the folder lists them.
    std::vector<std::string> GetSessions() const;
    // True when a session file was removed.
    bool DeleteSession(const std::string& name) const;

    // Members that another thread changes (AudioPlaybackDevice, by the audio output) are read
    // and written under this lock on every thread; Save takes it as well.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock();

    // Asks the main thread to save: a thread other than the main thread changes members under
    // Lock and calls this instead of Save, since Save reads the six multiview records that
    // only the main thread may touch.
    void RequestSave();
    // On the main thread, once a turn: saves when a save was requested. True when it saved.
    bool SaveIfRequested();

    // The audio output's device, read and cleared under Lock from the audio thread; the file is
    // then saved by the main thread.
    std::string GetAudioPlaybackDevice() override;
    void ForgetAudioPlaybackDevice(const std::string& failedDevice) override;

    std::string SessionsPath;         // folder of the session files
    std::string PrefPath;             // folder of "settings.json", the log and crash dumps; ends in "/"
    std::string AudioPlaybackDevice;  // empty for the system default
    std::string RestartSchedule;      // cron expression with seconds; empty for no restart
    int32_t Display = -1;             // display of the window; -1 when none was chosen
    int32_t RenderDevice = 0;         // 0 composes on the CPU, any other on the GPU
    bool FullScreen = true;
    bool FullCrashDumps = false;
    WindowPlacement Window;
    std::string LogLevel;  // "debug" lowers the log threshold
    // Exactly six slots. Compositors keep pointers to them, so they are replaced in place and
    // never reallocated.
    std::vector<VevizerorSettings> Vevizerors;

private:
    std::string SessionFilePath(const std::string& cleanedName) const;
    nlohmann::json ToJson() const;
    // Folders in which saves of the settings and session files make their partial files.
    std::vector<std::string> SaveFolders() const;
    void RemoveAbandonedFiles() const;
    // Reads what it can; each value it cannot read is left alone and described in faults.
    void ReadJson(const nlohmann::json& root, std::vector<std::string>& faults);
    void ReadWindow(const nlohmann::json& window, std::vector<std::string>& faults);
    void ReadVevizerors(const nlohmann::json& vevizerors, std::vector<std::string>& faults);

    std::recursive_mutex m_mutex;
    std::atomic<bool> m_saveRequested = false;
    // The settings file that Load could neither read nor keep aside, as Load found it.
    std::optional<FileStamp> m_keptFile;
};

}  // namespace multiviewer
