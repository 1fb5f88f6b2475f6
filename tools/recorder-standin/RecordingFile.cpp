/*
 * Writes and reads the recording format described in the header: a text line, then a text line and
 * the raw picture per frame. The taken count lives in a separate text file.
 */
#include "RecordingFile.h"

#include <cinttypes>
#include <cstdio>

namespace recorder_standin
{

std::string RecordingHeader()
{
    return "mvrec 1\n";
}

std::string FrameHeader(const RecordedFrame& frame)
{
    char line[96];
    // 96 bytes hold the longest line: "frame ", a 20-character int64, three 11-character ints with
    // their spaces, and the newline make 63.
    std::snprintf(line, sizeof line, "frame %" PRId64 " %d %d %d\n", frame.timecode, frame.width, frame.height,
                  frame.stride);
    return line;
}

std::optional<std::vector<RecordedFrame>> ReadRecording(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<RecordedFrame> frames;
    // fscanf returns 0 whether or not the literal matched, so only a position exactly past the 8
    // header bytes proves it did.
    bool sound = std::fscanf(file, "mvrec 1\n") == 0 && std::ftell(file) == 8;
    for (RecordedFrame frame; sound;)
    {
        const int fields = std::fscanf(file, "frame %" SCNd64 " %d %d %d", &frame.timecode, &frame.width, &frame.height,
                                       &frame.stride);
        // End of file between frames ends the read successfully; a file of only the header gives
        // an empty list.
        if (fields == EOF)
            break;
        // One newline must sit right before the picture; the bounds require 2 bytes per pixel and
        // cap a picture at 65,536 × 16,384 bytes.
        sound = fields == 4 && std::fgetc(file) == '\n' && frame.width > 0 && frame.height > 0 &&
                frame.stride >= frame.width * 2 && frame.stride <= 1 << 16 && frame.height <= 1 << 14;
        if (!sound)
            break;
        frame.picture.resize(static_cast<size_t>(frame.stride) * static_cast<size_t>(frame.height));
        sound = std::fread(frame.picture.data(), 1, frame.picture.size(), file) == frame.picture.size();
        if (sound)
            frames.push_back(frame);
    }
    std::fclose(file);
    if (!sound)
        return std::nullopt;
    return frames;
}

void WriteTakenCount(const std::string& path, size_t taken)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fprintf(file, "%zu\n", taken);
        std::fclose(file);
    }
}

std::optional<size_t> ReadTakenCount(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    size_t taken = 0;
    const bool read = std::fscanf(file, "%zu", &taken) == 1;
    std::fclose(file);
    return read ? std::optional<size_t>(taken) : std::nullopt;
}

}  // namespace recorder_standin
