// Appends the recorded pictures to the recording file on a thread of its own. Creating and
// writing a file can stall for a long moment on a busy disk; meanwhile the receiving thread goes
// on taking frames, so the receiver's short queue never overflows and no frame is lost. Pictures
// wait as copies, up to kMaxWaitingBytes; beyond that the receiving thread waits for the disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "NDIlib.h"
#include "RecordingFile.h"

namespace recorder_standin
{

class FrameWriter
{
public:
    static constexpr size_t kMaxWaitingBytes = 64 << 20;

    // The file is created with the first picture; a file that cannot be written ends the process.
    explicit FrameWriter(std::string filePath);
    // Writes every picture appended, then closes the file.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues a copy of the picture.
    void Append(const NDIlib_video_frame_v2_t& frame);
    // Returns once every picture appended so far is in the file.
    void Flush();

private:
    void Run();

    const std::string m_filePath;
    std::FILE* m_file = nullptr;  // the writing thread's
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RecordedFrame> m_waiting;
    size_t m_waitingBytes = 0;
    bool m_writing = false;  // a picture taken from the queue is being written
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace recorder_standin
