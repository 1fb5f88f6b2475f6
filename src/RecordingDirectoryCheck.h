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

// Why a recording of this file base name (RecordingFileName.h) cannot be written, as the text
// the user is shown; empty when nothing speaks against it. The path with room for the recorder's
// extension must fit the system's path limit, and its folder must pass CheckRecordingDirectory.
std::string CheckRecordingFile(const std::string& fileBaseName);

}  // namespace multiviewer
