// The stand-in recorder's file: a first line "mvrec 1", then per video frame a line
// "frame <timecode> <width> <height> <stride>" followed by stride x height bytes of the picture
// as received (packed 4:2:2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NDIlib.h"

namespace recorder_standin
{

constexpr const char* kRecordingExtension = ".mvrec";
// Names a file into which the stand-in writes, as it ends, how many pictures it took while
// recording: a test holds the recording to every one of them, however many of the source's
// pictures a busy machine let the recorder take.
constexpr const char* kTakenCountVariable = "RECORDER_STANDIN_TAKEN_FILE";

struct RecordedFrame
{
    int64_t timecode = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> picture;
};

// The file's first line.
std::string RecordingHeader();
// The line before a frame's picture.
std::string FrameHeader(const RecordedFrame& frame);
// Every frame of a recording; nothing when the file is missing or malformed.
std::optional<std::vector<RecordedFrame>> ReadRecording(const std::string& path);
// The count of pictures taken; the file holds it in decimal. Nothing when it is missing.
void WriteTakenCount(const std::string& path, size_t taken);
std::optional<size_t> ReadTakenCount(const std::string& path);

}  // namespace recorder_standin
