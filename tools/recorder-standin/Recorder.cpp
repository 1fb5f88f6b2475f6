/*
 * Run drives the receive loop on the thread the constructor starts. It passes video frames to the
 * FrameWriter member once recording is on and the start gate is open. It prints a timecode line as
 * soon as the first picture is taken, then one each second or more. The main thread only sets
 * m_recording and, in the destructor, m_stopping; the receiving thread alone touches the other
 * fields until the join.
 */
#include "Recorder.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdlib>

#include "NDIlib.h"

namespace recorder_standin
{
namespace
{

int64_t NowIn100ns()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    // Ticks of 100 ns since the epoch, truncated by duration_cast, so one second is 10,000,000.
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives up silently on any error or zero-length write, EINTR included, leaving the output as far
// as it got.
void WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t got = write(fd, text.data() + written, text.size() - written);
        if (got <= 0)
            return;
        written += static_cast<size_t>(got);
    }
}

}  // namespace

Recorder::Recorder(std::string sourceName, std::string filePath, bool announceConnection, const Faults& faults)
    : m_sourceName(std::move(sourceName)), m_faults(faults),
      m_announceConnection(announceConnection && !faults.noStderr), m_writer(std::move(filePath))
{
    // m_writer is declared before m_thread, so its writer thread already runs when Run starts.
    m_thread = std::thread([this] { Run(); });
}

Recorder::~Recorder()
{
    m_stopping = true;
    m_thread.join();
    // The m_writer destructor, which writes the queued pictures and closes the file, runs only
    // after this body, so the taken count is written before the file is complete.
    WriteAll(STDOUT_FILENO, m_carriedOver);
    if (const char* takenFile = std::getenv(kTakenCountVariable))
        WriteTakenCount(takenFile, m_taken);
}

void Recorder::Run()
{
    NDIlib_initialize();
    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to.p_ndi_name = m_sourceName.c_str();
    settings.color_format = NDIlib_recv_color_format_fastest;
    NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
    while (receiver && !m_stopping)
    {
        const bool started = GateOpen(m_faults.startGate);
        if (m_announceConnection && NDIlib_recv_get_no_connections(receiver) > 0 && started)
        {
            WriteAll(STDERR_FILENO, "connected to " + m_sourceName + "\n");
            m_announceConnection = false;
        }
        NDIlib_video_frame_v2_t frame;
        if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 50) == NDIlib_frame_type_video)
        {
            if (m_recording && started)
                Record(frame);
            NDIlib_recv_free_video_v2(receiver, &frame);
        }
        const bool lineDue =
            m_linesPrinted == 0 || std::chrono::steady_clock::now() - m_lastLine >= std::chrono::seconds(1);
        if (m_recording && m_firstTimecode != 0 && lineDue)
            PrintTimecodeLine();
    }
    if (receiver)
        NDIlib_recv_destroy(receiver);
    NDIlib_destroy();
}

void Recorder::Record(const NDIlib_video_frame_v2_t& frame)
{
    m_writer.Append(frame);
    ++m_taken;
    // A frame whose timecode is 0, negative or the synthesize value gets the wall clock instead.
    const bool timed = frame.timecode > 0 && frame.timecode != NDIlib_send_timecode_synthesize;
    m_lastTimecode = timed ? frame.timecode : NowIn100ns();
    if (m_firstTimecode == 0)
        m_firstTimecode = m_lastTimecode;
}

void Recorder::PrintTimecodeLine()
{
    m_lastLine = std::chrono::steady_clock::now();
    if (m_faults.silent)
        return;
    char timecode[48];
    if (m_faults.longTimecode)
        std::snprintf(timecode, sizeof timecode, "%s", "1234567890123456789012345678901234567890");
    else
        std::snprintf(timecode, sizeof timecode, "%" PRId64, m_lastTimecode);
    char line[160];
    std::snprintf(line, sizeof line, "<recording start_timecode=\"%" PRId64 "\" timecode=\"%s\"/>\n", m_firstTimecode,
                  timecode);
    WriteOut(line);
    ++m_linesPrinted;
    // die-after=2 ends at the second printed line; a die gate ends at the first line printed once
    // its file exists.
    const bool dieNow = (m_faults.dieAfterLines != 0 && m_linesPrinted >= m_faults.dieAfterLines) ||
                        (!m_faults.dieGate.empty() && GateOpen(m_faults.dieGate));
    if (dieNow)
    {
        // Flush puts every appended picture in the file; _exit then skips all destructors, so
        // neither the carried-over text nor the taken count is written.
        m_writer.Flush();
        _exit(3);
    }
}

void Recorder::WriteOut(const std::string& line)
{
    // For a 60-character line half is 30: merged-lines sends the previous tail with these 30 and
    // keeps the other 30, and split-lines sends both halves 50 ms apart.
    const size_t half = line.size() / 2;
    if (m_faults.mergedLines)
    {
        // This line's end goes out later, together with the next line's start.
        WriteAll(STDOUT_FILENO, m_carriedOver + line.substr(0, half));
        m_carriedOver = line.substr(half);
    }
    else if (m_faults.splitLines)
    {
        WriteAll(STDOUT_FILENO, line.substr(0, half));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteAll(STDOUT_FILENO, line.substr(half));
    }
    else
    {
        WriteAll(STDOUT_FILENO, line);
    }
}

}  // namespace recorder_standin
