/*
 * Loads and saves the program's settings as one JSON file and copes with damaged files. Load first
 * removes partial files that interrupted saves left behind, then parses. A file it cannot read is
 * moved aside; if that fails, its stamp is remembered so that Save will not overwrite it. Values
 * are read one by one through Guarded, so a wrong type costs only that value. Threads other than
 * the main thread ask for a save through an atomic flag that the main thread polls.
 */
#include "Settings.h"

#include "KeptAside.h"
#include "PartialFile.h"
#include "SettingsJson.h"
#include "UserDataFolder.h"
#include "WholeFile.h"

#include <easylogging++.h>

#include <filesystem>
#include <set>

namespace multiviewer
{
namespace
{

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The constructor sizes Vevizerors to this count, and ReadVevizerors reads at most this many
// records.
constexpr size_t kSlotCount = 6;

// Runs one read; a value of the wrong type is noted and the read skipped.
template <class Read>
void Guarded(std::vector<std::string>& faults, const std::string& where, Read&& read)
{
    // Only SettingsFormatError is caught here; any other exception rises to Load's own catch. The
    // where prefix names the place, as in "multiview 2: " followed by the message.
    try
    {
        read();
    }
    catch (const SettingsFormatError& error)
    {
        faults.push_back(where + error.what());
    }
}

}  // namespace

CSettings::CSettings() : CSettings(GetUserDataFolder("Quorvex Vevizeror")) {}

CSettings::CSettings(const std::string& folder) : Vevizerors(kSlotCount)
{
    PrefPath = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // PrefPath already ends in "/", so this gives a doubled slash such as "data//sessions".
    // SaveFolders compares folders by canonical path, so the two spellings still count as one
    // folder.
    SessionsPath = PrefPath + "/" + "sessions";
}

std::unique_lock<std::recursive_mutex> CSettings::Lock()
{
    return std::unique_lock(m_mutex);
}

void CSettings::RequestSave()
{
    m_saveRequested = true;
}

bool CSettings::SaveIfRequested()
{
    // The flag is read and cleared in one step, so two callers never both save. A request that
    // arrives while Save runs sets the flag again and is saved on the next turn.
    if (!m_saveRequested.exchange(false))
        return false;
    Save();
    return true;
}

std::string CSettings::GetAudioPlaybackDevice()
{
    auto lock = Lock();
    return AudioPlaybackDevice;
}

void CSettings::ForgetAudioPlaybackDevice(const std::string& failedDevice)
{
    {
        auto lock = Lock();
        // The setting is cleared only if it still names the device that failed, so a device chosen
        // meanwhile is kept. The save is requested either way.
        if (AudioPlaybackDevice == failedDevice)
            AudioPlaybackDevice.clear();
    }
    RequestSave();
}

std::string CSettings::SettingsFilePath() const
{
    return PrefPath + "settings.json";
}

void CSettings::Load()
{
    auto lock = Lock();
    RemoveAbandonedFiles();
    const std::string path = SettingsFilePath();
    try
    {
        std::optional<std::string> text = ReadWholeFile(path);
        // Parsing with exceptions off gives a discarded value for malformed text. A missing or
        // unreadable file (no text) takes the same path.
        Json root = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
        if (root.is_discarded())
        {
            std::error_code error;
            // If the existence check itself fails, the file is treated as present, so a file that
            // may be there is not written over.
            if (std::filesystem::exists(path, error) || error)
            {
                // Never overwrite what cannot be read: the user may still want it back.
                const std::optional<std::string> aside = MoveAside(path);
                if (!aside)
                {
                    // SavesRefused compares this stamp with the file as it is later, so saves
                    // resume once the file is moved, replaced or changed.
                    m_keptFile = StampOf(path);
                    LOG(ERROR) << "Settings file " << path
                               << " cannot be read or moved aside; using defaults, and changes are not saved over it";
                    return;
                }
                LOG(WARNING) << "Settings file " << path << " cannot be read; kept as " << *aside << ", using defaults";
            }
            // Here no file is left, either because it was missing or because it was moved aside,
            // so the defaults are written. The file is then read back, so the rest of Load runs on
            // what was just saved. If that read fails too, the defaults simply stay.
            Save();
            text = ReadWholeFile(path);
            root = text ? Json::parse(*text, nullptr, false) : Json(Json::value_t::discarded);
            if (root.is_discarded())
                return;
        }

        std::vector<std::string> faults;
        ReadJson(root, faults);
        for (const std::string& fault : faults)
            LOG(WARNING) << "Settings file " << path << ": " << fault << "; default kept";
        // Some value could not be read, so the original text is copied aside before a later save
        // can drop it. If the copy fails, the file is guarded in the same way as an unreadable
        // one.
        if (!faults.empty() && !KeepCopyAside(path, *text))
        {
            // Saving would drop the values that could not be read, with no copy of them left.
            m_keptFile = StampOf(path);
            LOG(ERROR) << "Could not keep a copy of " << path << "; changes are not saved over it";
        }
    }
    catch (const std::exception& error)
    {
        // Members already set by ReadJson keep their new values; the rest stay as they were.
        LOG(WARNING) << "Reading settings file " << path << " failed: " << error.what();
    }
}

std::vector<std::string> CSettings::SaveFolders() const
{
    std::vector<std::string> files{SettingsFilePath()};
    std::error_code error;
    // Iterating with an error code means a missing sessions folder ends the loop instead of
    // throwing. Only linked .json files are collected, since each may write through to another
    // folder.
    for (fs::directory_iterator it(SessionsPath, error), end; !error && it != end; it.increment(error))
    {
        if (it->path().extension() == ".json" && it->is_symlink(error))
            files.push_back(it->path().string());
    }
    std::vector<std::string> folders{PrefPath, SessionsPath};
    for (const std::string& file : files)
    {
        if (std::optional<std::string> target = FileWrittenThrough(file))
            folders.push_back(fs::path(*target).parent_path().string());
    }
    // One folder may be named in several ways ("a/", "a//sessions/.."); each is looked at once.
    std::vector<std::string> distinct;
    std::set<fs::path> seen;
    for (const std::string& folder : folders)
    {
        // A folder that cannot be resolved, for example one that does not exist, sets the error
        // and is dropped. A successful call clears the error again.
        const fs::path canonical = fs::canonical(folder, error);
        if (!error && seen.insert(canonical).second)
            distinct.push_back(folder);
    }
    return distinct;
}

void CSettings::RemoveAbandonedFiles() const
{
    for (const std::string& folder : SaveFolders())
    {
        if (int removed = RemoveAbandonedPartialFiles(folder))
            LOG(INFO) << "Removed " << removed << " partial file(s) of saves that were cut short in " << folder;
    }
}

bool CSettings::SavesRefused() const
{
    return m_keptFile && StampOf(SettingsFilePath()) == *m_keptFile;
}

void CSettings::ReadJson(const Json& root, std::vector<std::string>& faults)
{
    // A root of JSON null reads nothing and reports no fault.
    if (root.is_null())
        return;
    if (!root.is_object())
    {
        faults.push_back("the content is not an object");
        return;
    }
    // A missing string or integer key resets its member, so a file without "Display" sets Display
    // to -1. A missing boolean key keeps the current value.
    Guarded(faults, "", [&] { AudioPlaybackDevice = ReadString(root, "AudioPlaybackDevice").value_or(""); });
    Guarded(faults, "", [&] { RestartSchedule = ReadString(root, "RestartSchedule").value_or(""); });
    Guarded(faults, "", [&] { LogLevel = ReadString(root, "LogLevel").value_or(""); });
    Guarded(faults, "", [&] { Display = ReadInteger(root, "Display").value_or(-1); });
    Guarded(faults, "", [&] { RenderDevice = ReadInteger(root, "RenderDevice").value_or(0); });
    Guarded(faults, "", [&] { FullScreen = ReadBoolean(root, "FullScreen").value_or(FullScreen); });
    Guarded(faults, "", [&] { FullCrashDumps = ReadBoolean(root, "FullCrashDumps").value_or(FullCrashDumps); });
    if (auto window = root.find("Window"); window != root.end())
        ReadWindow(*window, faults);
    // A "Vevizerors" key that holds null is skipped, the same as a missing key.
    if (auto vevizerors = root.find("Vevizerors"); vevizerors != root.end() && !vevizerors->is_null())
        ReadVevizerors(*vevizerors, faults);
}

void CSettings::ReadWindow(const Json& window, std::vector<std::string>& faults)
{
    if (!window.is_object())
    {
        faults.push_back("\"Window\" is not an object");
        return;
    }
    const std::pair<const char*, int32_t*> sides[] = {
        {"Left", &Window.Left}, {"Top", &Window.Top}, {"Right", &Window.Right}, {"Bottom", &Window.Bottom}};
    // Each side is guarded on its own, so a bad "Top" still lets "Right" be read. A missing side
    // keeps its value.
    for (auto [key, member] : sides)
    {
        Guarded(faults, "\"Window\": ", [&] {
            if (std::optional<int32_t> value = ReadInteger(window, key))
                *member = *value;
        });
    }
}

void CSettings::ReadVevizerors(const Json& vevizerors, std::vector<std::string>& faults)
{
    if (!vevizerors.is_array())
    {
        faults.push_back("\"Vevizerors\" is not an array");
        return;
    }
    // Example: an array of eight records reads only records 0 to 5. An array of three leaves slots
    // 3 to 5 as they were.
    const size_t count = std::min(vevizerors.size(), Vevizerors.size());
    for (size_t k = 0; k < count; ++k)
    {
        // Each slot is assigned in place and the vector is never resized, which keeps the
        // compositors' pointers valid.
        Guarded(faults, "multiview " + std::to_string(k) + ": ", [&] { Vevizerors[k] = ReadVevizeror(vevizerors[k]); });
    }
}

Json CSettings::ToJson() const
{
    Json settings{
        {"AudioPlaybackDevice", AudioPlaybackDevice},
        {"Display", Display},
        {"FullCrashDumps", FullCrashDumps},
        {"FullScreen", FullScreen},
        {"Vevizerors", Vevizerors},
        {"RenderDevice", RenderDevice},
        {"RestartSchedule", RestartSchedule},
        {"Window", {{"Left", Window.Left}, {"Top", Window.Top}, {"Right", Window.Right}, {"Bottom", Window.Bottom}}}};
    // LogLevel is written only when it is set. Reading the file back then finds no key and gives
    // "" again.
    if (!LogLevel.empty())
        settings["LogLevel"] = LogLevel;
    return settings;
}

void CSettings::Save()
{
    auto lock = Lock();
    const std::string path = SettingsFilePath();
    // A remembered file whose stamp no longer matches means the user dealt with it. The guard is
    // dropped, and this save and later ones go ahead.
    if (m_keptFile)
    {
        if (SavesRefused())
        {
            LOG(WARNING) << "Settings not saved: " << path << " could not be read and is kept as it is";
            return;
        }
        LOG(INFO) << "Settings file " << path << " that could not be read is no longer there as it was; "
                  << "settings are saved again";
        m_keptFile.reset();
    }
    try
    {
        const WholeFileWrite write = WriteWholeFileSafely(path, ToCompactText(ToJson()));
        if (!write.Written())
            LOG(WARNING) << "Could not write settings file " << path << ": " << write.Failure;
    }
    catch (const std::exception& error)
    {
        LOG(WARNING) << "Could not write settings file " << path << ": " << error.what();
    }
}

}  // namespace multiviewer
