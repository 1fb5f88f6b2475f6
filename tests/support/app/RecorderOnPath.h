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

// RECORDER_STANDIN_FAULTS for the recorders started while it lives.
class CScopedRecorderFaults
{
public:
    explicit CScopedRecorderFaults(const std::string& faults);
    ~CScopedRecorderFaults();
    CScopedRecorderFaults(const CScopedRecorderFaults&) = delete;
    CScopedRecorderFaults& operator=(const CScopedRecorderFaults&) = delete;
};

// The file that a gate fault of the stand-in recorder waits for ("start-gate=" + Path(),
// "exit-gate=" or "die-at-gate="): a recorder stays in the state the gate holds it in until the
// test opens it.
// A recorder held before its start fails at the handler's start limit: open that gate at once.
class CRecorderGate
{
public:
    const std::string& Path() const { return m_path; }
    void Open() const;

private:
    CTempFolder m_folder;
    const std::string m_path = m_folder.File("gate");
};

// Files in the folder whose names start with the prefix.
int FilesStartingWith(const std::string& folder, const std::string& prefix);

}  // namespace multiviewer
