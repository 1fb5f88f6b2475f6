// The stand-in recorder's file of a test source judged against what the recorder itself took: a
// busy machine may let it take few of the source's pictures, but it must write every one it took.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "RecordingFile.h"
#include "TempFolder.h"
#include "TestPattern.h"

// For the stand-in recorders started while it lives: each writes, as it ends, how many pictures it
// took while recording.
class CRecorderTakenCount
{
public:
    CRecorderTakenCount() { setenv(recorder_standin::kTakenCountVariable, m_path.c_str(), 1); }
    ~CRecorderTakenCount() { unsetenv(recorder_standin::kTakenCountVariable); }
    CRecorderTakenCount(const CRecorderTakenCount&) = delete;
    CRecorderTakenCount& operator=(const CRecorderTakenCount&) = delete;

    // What the last recorder to end wrote; nothing when none has ended by itself.
    std::optional<size_t> Taken() const { return recorder_standin::ReadTakenCount(m_path); }

private:
    CTempFolder m_folder;
    const std::string m_path = m_folder.File("taken");
};

// The file holds as many pictures as the recorder took, each a picture of the test pattern, in the
// order the source sent them and none twice.
inline void ExpectEveryPictureTakenInOrder(const std::vector<recorder_standin::RecordedFrame>& frames,
                                           std::optional<size_t> taken)
{
    ASSERT_TRUE(taken.has_value()) << "the recorder did not end by itself";
    EXPECT_EQ(frames.size(), *taken) << "the recorder took pictures that are not in the file";
    std::optional<uint32_t> previous;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& frame = frames[i];
        const auto number =
            ndi_pattern::ReadFrameNumber(frame.picture.data(), frame.width, frame.height, frame.stride, false);
        ASSERT_TRUE(number.has_value()) << "frame " << i << " of the file";
        if (previous)
        {
            EXPECT_GT(*number, *previous) << "frame " << i << " of the file";
        }
        previous = number;
    }
}
