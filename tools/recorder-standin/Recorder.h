// Receives one NDI source on a thread of its own. Once started it appends every picture to the
// recording file (through a FrameWriter, so the disk never holds up the receiving) and prints a
// timecode line each second; until then it only says on standard
// error, once, that it is connected (for a recorder launched with -noautostart). As it ends it
// writes how many pictures it took into the file that kTakenCountVariable names, if set.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "FrameWriter.h"
#include "NDIlib.h"
#include "StandinFaults.h"

namespace recorder_standin
{

class Recorder
{
public:
    Recorder(std::string sourceName, std::string filePath, bool announceConnection, const Faults& faults);
    // Stops, then writes what is still waiting and closes the file.
    ~Recorder();

    void StartRecording() { m_recording = true; }

private:
    void Run();
    void Record(const NDIlib_video_frame_v2_t& frame);
    void PrintTimecodeLine();
    // Writes a line to standard output, in the pieces that the faults ask for.
    void WriteOut(const std::string& line);

    const std::string m_sourceName;
    const Faults m_faults;
    bool m_announceConnection;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_stopping{false};
    FrameWriter m_writer;
    size_t m_taken = 0;  // pictures appended to the recording
    int64_t m_firstTimecode = 0;
    int64_t m_lastTimecode = 0;
    int m_linesPrinted = 0;
    std::chrono::steady_clock::time_point m_lastLine;
    std::string m_carriedOver;  // start of the next line, for the merged-lines fault
    std::thread m_thread;
};

}  // namespace recorder_standin
