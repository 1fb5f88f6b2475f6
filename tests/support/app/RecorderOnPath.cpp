#include "RecorderOnPath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RecordingHandler.h"

namespace multiviewer
{

CRecorderOnPath::CRecorderOnPath() : m_savedPath(std::getenv("PATH"))
{
    std::filesystem::create_symlink(std::string(MV_RECORDER_STANDIN), m_folder.File(CRecordingHandler::kRecorderProgram));
    setenv("PATH", (m_folder.Path() + ":" + m_savedPath).c_str(), 1);
}

CRecorderOnPath::~CRecorderOnPath()
{
    setenv("PATH", m_savedPath.c_str(), 1);
}

CScopedRecorderFaults::CScopedRecorderFaults(const std::string& faults)
{
    setenv("RECORDER_STANDIN_FAULTS", faults.c_str(), 1);
}

CScopedRecorderFaults::~CScopedRecorderFaults()
{
    unsetenv("RECORDER_STANDIN_FAULTS");
}

void CRecorderGate::Open() const
{
    // Creating the empty file is what opens the gate.
    std::ofstream{m_path};
}

int FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind(prefix, 0) == 0;
    return count;
}

}  // namespace multiviewer
