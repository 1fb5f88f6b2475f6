/*
 * Append copies each picture into m_waiting. One writer thread, started by the constructor, takes
 * the pictures in order and writes them with the lock dropped: the file header once, then a frame
 * line and the picture for each. One condition variable, m_changed, serves three waits: Append
 * waits for room, Flush for an idle writer, and Run for work or a stop. The destructor sets
 * m_stopping, and Run drains the queue before it closes the file.
 */
#include "FrameWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace recorder_standin
{

FrameWriter::FrameWriter(std::string filePath) : m_filePath(std::move(filePath))
{
    m_thread = std::thread([this] { Run(); });
}

FrameWriter::~FrameWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void FrameWriter::Append(const NDIlib_video_frame_v2_t& frame)
{
    RecordedFrame copy;
    copy.timecode = frame.timecode;
    copy.width = frame.xres;
    copy.height = frame.yres;
    copy.stride = frame.line_stride_in_bytes;
    // The copy is stride × height bytes: a stride of 3840 with 1080 rows gives 4,147,200.
    copy.picture.assign(frame.p_data,
                        frame.p_data + static_cast<size_t>(copy.stride) * static_cast<size_t>(copy.height));
    std::unique_lock lock(m_mutex);
    // Room is checked before adding, so one picture can take the total past kMaxWaitingBytes: with
    // 4,147,200-byte pictures the seventeenth still goes in and the eighteenth waits.
    m_changed.wait(lock, [&] { return m_waitingBytes < kMaxWaitingBytes; });
    m_waitingBytes += copy.picture.size();
    m_waiting.push_back(std::move(copy));
    m_changed.notify_all();
}

void FrameWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    // m_writing is needed because Run pops a frame before writing it; an empty queue alone would
    // let Flush return while the last picture is still going to disk.
    m_changed.wait(lock, [&] { return m_waiting.empty() && !m_writing; });
}

void FrameWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            break;  // stopping, and everything is written
        RecordedFrame frame = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        // Unlocked so that Append can go on queueing while the disk stalls.
        lock.unlock();
        Write(frame);
        lock.lock();
        m_writing = false;
        // Bytes are given back only after the write, so the budget counts the picture in flight.
        m_waitingBytes -= frame.picture.size();
        m_changed.notify_all();
    }
    lock.unlock();
    Close();
}

void FrameWriter::Write(const RecordedFrame& frame)
{
    if (m_fd < 0)
    {
        m_fd = open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            Fail("cannot create", errno);
        WriteAll(RecordingHeader(), "cannot write");
        // m_wholeBytes grows only once a piece is fully written, so Fail cuts back to the end of
        // the last complete picture.
        m_wholeBytes += static_cast<off_t>(RecordingHeader().size());
    }
    const std::string header = FrameHeader(frame);
    WriteAll(header, "cannot write");
    WriteAll({reinterpret_cast<const char*>(frame.picture.data()), frame.picture.size()}, "cannot write");
    m_wholeBytes += static_cast<off_t>(header.size() + frame.picture.size());
}

void FrameWriter::WriteAll(std::string_view bytes, const char* what)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        // A short write continues where it stopped and EINTR is retried; a zero return is reported
        // as EIO.
        const ssize_t got = write(m_fd, bytes.data() + written, bytes.size() - written);
        if (got > 0)
            written += static_cast<size_t>(got);
        else if (got == 0)
            Fail(what, EIO);
        else if (errno != EINTR)
            Fail(what, errno);
    }
}

void FrameWriter::Close()
{
    if (m_fd < 0)
        return;
    // Some file systems report a failed write only here; the descriptor is gone either way.
    if (close(std::exchange(m_fd, -1)) != 0)
        Fail("cannot close", errno);
}

void FrameWriter::Fail(const char* what, int error)
{
    if (m_fd >= 0)
    {
        // The part of a picture that did reach the disk would make the whole file unreadable.
        if (ftruncate(m_fd, m_wholeBytes) != 0)
            std::fprintf(stderr, "recorder-standin: cannot cut %s back to its whole pictures: %s\n",
                         m_filePath.c_str(), std::strerror(errno));
        close(m_fd);
    }
    std::fprintf(stderr, "recorder-standin: %s %s: %s; recording ends\n", what, m_filePath.c_str(),
                 std::strerror(error));
    // _exit ends the whole process from the writer thread, without running destructors or joining
    // any thread.
    _exit(kWriteFailedStatus);
}

}  // namespace recorder_standin
