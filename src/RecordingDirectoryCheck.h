#pragma once

#include <string>

namespace multiviewer
{

// Whether recordings can be written into a folder, before a multiview stores it as its recording
// directory. Empty when they can, else the text the user is shown: the folder does not exist, it
// cannot be looked at (an access error, a path the file system refuses), or no file can be
// created in it. The test creates a file of a fresh name and removes only that one, so files
// already in the folder stay untouched.
std::string CheckRecordingDirectory(const std::string& directory);

}  // namespace multiviewer
