#include "RecordingDirectoryCheck.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

#include "RecordingFileName.h"

namespace multiviewer
{

namespace
{

// Creates a file of a name nobody has used in the folder and removes it again.
bool CanCreateFileIn(const std::string& directory)
{
    std::string pattern = directory + "/dummy-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkstemp opens exclusively: it never truncates or takes over an existing file.
    const int file = mkostemp(path.data(), O_CLOEXEC);
    if (file < 0)
        return false;
    close(file);
    unlink(path.data());  // a failure leaves an empty probe behind, nothing of the user's
    return true;
}

}  // namespace

std::string CheckRecordingDirectory(const std::string& directory)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(directory, error);
    if (error)
        return "Recording directory cannot be checked: " + error.message() + ".";
    if (!exists)
        return "Recording directory does not exist.";
    if (!CanCreateFileIn(directory))
        return "Recording directory is not writable.";
    return {};
}

std::string CheckRecordingFile(const std::string& fileBaseName)
{
    // PATH_MAX counts the terminating null.
    if (fileBaseName.size() + kRecorderExtensionRoom >= PATH_MAX)
        return "Recording file path is longer than the system allows.";
    const size_t slash = fileBaseName.rfind('/');
    if (slash == std::string::npos)
        return CheckRecordingDirectory(".");
    return CheckRecordingDirectory(slash == 0 ? "/" : fileBaseName.substr(0, slash));
}

}  // namespace multiviewer
