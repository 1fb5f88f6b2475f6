// The session files of CSettings: the six multiviews alone, one file per session name.
#include "Settings.h"

#include "SessionName.h"
#include "SettingsJson.h"
#include "WholeFile.h"

#include <easylogging++.h>

#include <filesystem>

namespace multiviewer
{
namespace
{

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Elements of "Vevizerors" after the sixth are ignored.
constexpr size_t kMaxSessionVevizerors = 6;

// Callers stop at nothing returned here; the warning is the only trace of a refused name.
std::optional<std::string> CleanedOrWarn(const std::string& name)
{
    std::optional<std::string> cleaned = CleanSessionName(name);
    if (!cleaned)
        LOG(WARNING) << "\"" << name << "\" cannot name a session";
    return cleaned;
}

// A missing "Vevizerors" key gives an empty list. An element that is not a valid multiview throws,
// which discards the whole session rather than skipping that element.
std::vector<VevizerorSettings> ReadSession(const Json& root)
{
    if (!root.is_object())
        throw SettingsFormatError("the content is not an object");
    auto vevizerors = root.find("Vevizerors");
    if (vevizerors == root.end())
        return {};
    if (!vevizerors->is_array())
        throw SettingsFormatError("\"Vevizerors\" is not an array");
    std::vector<VevizerorSettings> records;
    for (const Json& element : *vevizerors)
    {
        // The check comes before reading, so a seventh element is never parsed, even a malformed
        // one.
        if (records.size() == kMaxSessionVevizerors)
            break;
        records.push_back(ReadVevizeror(element));
    }
    return records;
}

}  // namespace

// Takes a name already cleaned. "a" gives SessionsPath + "/a.json".
std::string CSettings::SessionFilePath(const std::string& cleanedName) const
{
    return SessionsPath + "/" + cleanedName + ".json";
}

bool CSettings::SaveSession(const std::string& name)
{
    std::optional<std::string> cleaned = CleanedOrWarn(name);
    if (!cleaned)
        return false;
    auto lock = Lock();
    std::string failure;
    try
    {
        std::error_code error;
        // create_directory makes only the last level of the path. An existing folder is not an
        // error.
        fs::create_directory(SessionsPath, error);
        if (error)
            failure = "cannot make the folder " + SessionsPath + ": " + error.message();
        else
            failure = WriteWholeFileSafely(SessionFilePath(*cleaned), ToCompactText(Json{{"Vevizerors", Vevizerors}}))
                          .Failure;
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    // An empty failure text is the one sign of success.
    if (!failure.empty())
        LOG(WARNING) << "Saving session " << *cleaned << " failed: " << failure;
    return failure.empty();
}

std::vector<VevizerorSettings> CSettings::LoadSession(const std::string& name) const
{
    std::optional<std::string> cleaned = CleanedOrWarn(name);
    if (!cleaned)
        return {};
    const std::string path = SessionFilePath(*cleaned);
    try
    {
        std::optional<std::string> text = ReadWholeFile(path);
        // An absent or unreadable file gives an empty list without a warning.
        if (!text)
            return {};
        // With exceptions off, a parse error yields a discarded value instead of a throw.
        Json root = Json::parse(*text, nullptr, false);
        if (root.is_discarded())
        {
            LOG(WARNING) << "Session file " << path << " is not valid JSON";
            return {};
        }
        return ReadSession(root);
    }
    catch (const std::exception& error)
    {
        LOG(WARNING) << "Session file " << path << ": " << error.what();
        return {};
    }
}

std::vector<std::string> CSettings::GetSessions() const
{
    std::vector<std::string> names;
    try
    {
        std::error_code error;
        // The error_code overloads end the loop at the first error, so a missing folder lists
        // nothing. Names come in directory order, unsorted.
        for (fs::directory_iterator it(SessionsPath, error), end; !error && it != end; it.increment(error))
        {
            const fs::path& path = it->path();
            if (path.extension() != ".json")
                continue;
            std::string name = path.stem().string();
            // A file put there by hand under a name the session functions would change could be
            // listed but neither loaded nor deleted.
            if (CleanSessionName(name) == name)
                names.push_back(name);
        }
    }
    catch (const std::exception& error)
    {
        LOG(WARNING) << "Listing sessions in " << SessionsPath << " failed: " << error.what();
    }
    return names;
}

bool CSettings::DeleteSession(const std::string& name) const
{
    std::optional<std::string> cleaned = CleanedOrWarn(name);
    if (!cleaned)
        return false;
    std::error_code error;
    // Removing a file that does not exist returns false.
    return fs::remove(SessionFilePath(*cleaned), error) && !error;
}

}  // namespace multiviewer
