#include "FrameWriter.h"

#include <unistd.h>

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
    if (m_file)
        std::fclose(m_file);
}

void FrameWriter::Append(const NDIlib_video_frame_v2_t& frame)
{
    RecordedFrame copy;
    copy.timecode = frame.timecode;
    copy.width = frame.xres;
    copy.height = frame.yres;
    copy.stride = frame.line_stride_in_bytes;
    copy.picture.assign(frame.p_data,
                        frame.p_data + static_cast<size_t>(copy.stride) * static_cast<size_t>(copy.height));
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waitingBytes < kMaxWaitingBytes; });
    m_waitingBytes += copy.picture.size();
    m_waiting.push_back(std::move(copy));
    m_changed.notify_all();
}

void FrameWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waiting.empty() && !m_writing; });
    if (m_file)
        std::fflush(m_file);
}

void FrameWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;  // stopping, and everything is written
        RecordedFrame frame = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        lock.unlock();
        if (!m_file)
        {
            m_file = std::fopen(m_filePath.c_str(), "wb");
            if (!m_file || !WriteRecordingHeader(m_file))
            {
                std::fprintf(stderr, "recorder-standin: cannot write %s\n", m_filePath.c_str());
                _exit(4);
            }
        }
        AppendFrame(m_file, frame);
        lock.lock();
        m_writing = false;
        m_waitingBytes -= frame.picture.size();
        m_changed.notify_all();
    }
}

}  // namespace recorder_standin
