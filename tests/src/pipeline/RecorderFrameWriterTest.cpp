// The stand-in recorder's frame writer with a file that cannot be written for a while: a pipe
// whose opening waits until this test reads it, as a very busy disk would.
#include "FrameWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "RecordingFile.h"
#include "TempFolder.h"

namespace
{

std::string ReadUntilEnd(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<size_t>(got));
    if (fd >= 0)
        close(fd);
    return bytes;
}

TEST(RecorderFrameWriter, PicturesAppendedWhileTheFileCannotBeWrittenAllArriveInOrder)
{
    CTempFolder folder;
    const std::string pipe = folder.File("stalled.mvrec");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    constexpr int kPictures = 20, kWidth = 64, kHeight = 8, kStride = kWidth * 2;
    std::vector<uint8_t> picture(kStride * kHeight);
    NDIlib_video_frame_v2_t frame;
    frame.xres = kWidth;
    frame.yres = kHeight;
    frame.line_stride_in_bytes = kStride;
    frame.p_data = picture.data();

    std::future<std::string> written;
    {
        recorder_standin::FrameWriter writer(pipe);
        // Nothing can be written until the pipe is read: every picture must be taken anyway.
        for (int number = 0; number < kPictures; ++number)
        {
            std::memcpy(picture.data(), &number, sizeof number);
            frame.timecode = 1000 + number;
            writer.Append(frame);
        }
        written = std::async(std::launch::async, [&] { return ReadUntilEnd(pipe); });
    }
    const std::string copy = folder.Write("copy.mvrec", written.get());

    const auto frames = recorder_standin::ReadRecording(copy);
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), size_t{kPictures});
    for (int number = 0; number < kPictures; ++number)
    {
        const auto& got = (*frames)[static_cast<size_t>(number)];
        int value;
        std::memcpy(&value, got.picture.data(), sizeof value);
        EXPECT_EQ(value, number);
        EXPECT_EQ(got.timecode, 1000 + number);
        EXPECT_EQ(got.width, kWidth);
        EXPECT_EQ(got.stride, kStride);
    }
}

}  // namespace
