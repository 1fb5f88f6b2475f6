#pragma once

#include <string>
#include <vector>

#include <easylogging++.h>

#include "FileText.h"
#include "Logging.h"
#include "TempFolder.h"

// Sends the program's log to a file of its own for one test and reads it back.
class CLogCapture
{
public:
    explicit CLogCapture(const std::string& levelName, bool console = false) : m_path(m_folder.File("test.log"))
    {
        multiviewer::InitLogging(1, m_argv, m_path, levelName, console);
    }

    ~CLogCapture() { multiviewer::InitLogging(1, m_argv, "", "", false); }

    const std::string& Path() const { return m_path; }

    std::vector<std::string> Lines() const
    {
        el::Loggers::flushAll();
        return ReadLines(m_path);
    }

    // Lines that contain text.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
        {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

private:
    CTempFolder m_folder;
    std::string m_path;
    char m_program[16] = "tests";
    char* m_argv[2] = {m_program, nullptr};
};
