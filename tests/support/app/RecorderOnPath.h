// The stand-in recorder for tests that record through the recording handler.
#pragma once

#include <string>

#include "TempFolder.h"

namespace multiviewer
{

// PATH with the stand-in recorder under the recorder's program name in front, for one test.
class CRecorderOnPath
{
public:
    CRecorderOnPath();
    ~CRecorderOnPath();
    CRecorderOnPath(const CRecorderOnPath&) = delete;
    CRecorderOnPath& operator=(const CRecorderOnPath&) = delete;

private:
    CTempFolder m_folder;
    std::string m_savedPath;
};

// Files in the folder whose names start with the prefix.
int FilesStartingWith(const std::string& folder, const std::string& prefix);

}  // namespace multiviewer
