// Appends the recorded pictures to the recording file on a thread of its own. Creating and
// writing a file can stall for a long moment on a busy disk; meanwhile the receiving thread goes
// on taking frames, so the receiver's short queue never overflows and no frame is lost. Pictures
// wait as copies, up to kMaxWaitingBytes; beyond that the receiving thread waits for the disk.
//
// Every write and the close are checked. A file that cannot be written to the end (a full disk)
// is cut back to its last whole picture, so it stays readable, and the process ends at once with
// kWriteFailedStatus after a message on standard error: a recorder that goes on reporting
// timecodes for pictures that never reach the file would claim a recording that does not exist.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "NDIlib.h"
#include "RecordingFile.h"

namespace recorder_standin
{

class FrameWriter
{
public:
    static constexpr size_t kMaxWaitingBytes = 64 << 20;
    static constexpr int kWriteFailedStatus = 4;

    // The file is created with the first picture.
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
    // The writing thread's part: creates the file when it has none yet, then appends the picture.
    void Write(const RecordedFrame& frame);
    void WriteAll(std::string_view bytes, const char* what);
    void Close();
    // Cuts the file back to its whole pictures and ends the process.
    [[noreturn]] void Fail(const char* what, int error);

    const std::string m_filePath;
    int m_fd = -1;            // the writing thread's
    off_t m_wholeBytes = 0;   // the file's length up to the end of its last whole picture
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RecordedFrame> m_waiting;
    size_t m_waitingBytes = 0;
    bool m_writing = false;  // a picture taken from the queue is being written
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace recorder_standin
