// The stand-in recorder's frame writer with a file that cannot be written for a while (a pipe
// whose opening waits until this test reads it, as a very busy disk would) and with a file that
// can never be written to its end (a full disk).
#include "FrameWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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

// The disk fills up in the middle of the fifth picture: a limit on the size of the files this
// process writes fails the write there as a full disk would. The writer must say so, end the
// process with a failure and leave a file of the four whole pictures.
TEST(RecorderFrameWriterDeathTest, AFullDiskEndsTheRecordingWithOnlyWholePicturesInTheFile)
{
    // The child writes where this process reads: forked here, not started afresh.
    GTEST_FLAG_SET(death_test_style, "fast");
    CTempFolder folder;
    const std::string path = folder.File("full.mvrec");
    constexpr int kWidth = 64, kHeight = 8, kStride = kWidth * 2;
    std::vector<uint8_t> picture(kStride * kHeight, 0x80);
    NDIlib_video_frame_v2_t frame;
    frame.xres = kWidth;
    frame.yres = kHeight;
    frame.line_stride_in_bytes = kStride;
    frame.p_data = picture.data();
    recorder_standin::RecordedFrame recorded;
    recorded.timecode = 1000;
    recorded.width = kWidth;
    recorded.height = kHeight;
    recorded.stride = kStride;
    const size_t header = recorder_standin::RecordingHeader().size();
    const size_t perPicture = recorder_standin::FrameHeader(recorded).size() + picture.size();
    const rlim_t room = header + 4 * perPicture + perPicture / 2;

    const auto recordUntilTheDiskIsFull = [&] {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        const rlimit fileSize{room, room};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        recorder_standin::FrameWriter writer(path);
        for (int number = 0; number < 20; ++number)
        {
            frame.timecode = 1000 + number;
            writer.Append(frame);
        }
    };
    EXPECT_EXIT(recordUntilTheDiskIsFull(), ::testing::ExitedWithCode(recorder_standin::FrameWriter::kWriteFailedStatus),
        "recorder-standin: cannot write .*full.mvrec");

    const auto frames = recorder_standin::ReadRecording(path);
    ASSERT_TRUE(frames.has_value()) << "the file ends inside a picture";
    ASSERT_EQ(frames->size(), 4u);
    for (int number = 0; number < 4; ++number)
        EXPECT_EQ((*frames)[static_cast<size_t>(number)].timecode, 1000 + number);
}

}  // namespace
