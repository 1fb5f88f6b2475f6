/*
 * Checks the frames ndi-sink receives and adds up what it finds in caller-owned tallies.
 * CheckVideo counts every video frame, reads its frame number only when the metadata says one is
 * drawn in, and tracks gaps and reorderings against the previous number. With a pattern, it
 * rebuilds the expected picture for that number and compares bytes through SamePicture. CheckAudio
 * keeps per-channel peaks and, with levels, rebuilds the chunk from its position metadata and
 * compares every sample. Both functions keep no state of their own, so one tally per stream must
 * be passed on every call.
 */
#include "FrameChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ndi_sink
{

namespace
{

// True for every FourCC except UYVY and UYVA, which pack two bytes per pixel, so BGRA or RGBA
// frames received through --format bgra or rgba select the four-byte reading.
bool IsFourByte(uint32_t fourCC)
{
    return fourCC != NDIlib_FourCC_video_type_UYVY && fourCC != NDIlib_FourCC_video_type_UYVA;
}

// The expected buffer holds tightly packed rows, xres*2 bytes each, followed for UYVA by an
// xres*yres alpha plane. Frame rows are compared line by line because the frame's stride may
// exceed the row width.
bool SamePicture(const NDIlib_video_frame_v2_t& frame, const std::vector<uint8_t>& expected,
                 const ndi_pattern::PatternSettings& pattern)
{
    const bool alpha = frame.FourCC == NDIlib_FourCC_video_type_UYVA;
    // Any format other than UYVY or UYVA fails here, as does a frame whose alpha plane's presence
    // differs from --alpha or whose size differs from the pattern's.
    if (frame.xres != pattern.width || frame.yres != pattern.height || alpha != pattern.alpha ||
        (frame.FourCC != NDIlib_FourCC_video_type_UYVY && !alpha))
        return false;
    // Example: a 1280x720 frame compares 2560 bytes per row, starting at y*stride in the frame and
    // y*2560 in the expected buffer.
    const size_t rowBytes = static_cast<size_t>(frame.xres) * 2;
    const size_t stride = static_cast<size_t>(frame.line_stride_in_bytes);
    for (int y = 0; y < frame.yres; ++y)
        if (std::memcmp(frame.p_data + y * stride, expected.data() + y * rowBytes, rowBytes) != 0)
            return false;
    if (!alpha)
        return true;
    // The alpha plane starts right after the yres rows of the packed plane, at stride*yres in the
    // frame and rowBytes*yres in the expected buffer, and is compared in one block of xres*yres
    // bytes (921600 for 1280x720).
    const size_t planeBytes = static_cast<size_t>(frame.xres) * static_cast<size_t>(frame.yres);
    return std::memcmp(frame.p_data + stride * static_cast<size_t>(frame.yres),
                       expected.data() + rowBytes * static_cast<size_t>(frame.yres), planeBytes) == 0;
}

}  // namespace

void CheckVideo(const NDIlib_video_frame_v2_t& frame, const std::optional<ndi_pattern::PatternSettings>& pattern,
                VideoTally& tally)
{
    ++tally.frames;
    // The format is kept for the report, with its pointers cleared because the caller frees the
    // frame's data right after this call.
    tally.lastFormat = frame;
    tally.lastFormat.p_data = nullptr;
    tally.lastFormat.p_metadata = nullptr;
    // A number is read only when the metadata says one is drawn in; otherwise number stays empty
    // and the frame counts as withoutNumbers.
    const bool carried = ndi_pattern::CarriesFrameNumber(frame.p_metadata);
    const auto number = carried ? ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres,
                                                               frame.line_stride_in_bytes, IsFourByte(frame.FourCC))
                                : std::nullopt;
    if (!carried)
    {
        ++tally.withoutNumbers;
    }
    else if (!number)
    {
        ++tally.unnumbered;
    }
    else
    {
        if (tally.lastNumber)
        {
            // Example: after 10, a frame numbered 13 adds 2 to skipped, while 10 or lower counts
            // as out of order. In both cases lastNumber then takes the new value.
            if (*number <= *tally.lastNumber)
                ++tally.outOfOrder;
            else
                tally.skipped += static_cast<int>(*number - *tally.lastNumber - 1);
        }
        if (!tally.firstNumber)
            tally.firstNumber = number;
        tally.lastNumber = number;
    }
    // Without a readable number the expected picture cannot be rebuilt, so with a pattern every
    // frame lacking one counts as a mismatch.
    if (pattern && (!number || !SamePicture(frame, ndi_pattern::MakePicture(*pattern, *number), *pattern)))
        ++tally.mismatches;
}

void CheckAudio(const NDIlib_audio_frame_v3_t& frame, const std::optional<std::vector<double>>& levels,
                AudioTally& tally)
{
    ++tally.chunks;
    tally.sampleRate = frame.sample_rate;
    tally.channels = frame.no_channels;
    // resize keeps the peaks already gathered and starts any new channel at minus infinity, so the
    // std::max below takes its first real peak.
    tally.peakDb.resize(static_cast<size_t>(frame.no_channels), -INFINITY);
    const auto* samples = reinterpret_cast<const float*>(frame.p_data);
    // Channels are planar floats, channel_stride_in_bytes apart, so channel c starts
    // c*channelFloats floats into the data.
    const size_t channelFloats = static_cast<size_t>(frame.channel_stride_in_bytes) / sizeof(float);
    for (int c = 0; c < frame.no_channels; ++c)
        tally.peakDb[c] = std::max(tally.peakDb[c], ndi_pattern::PeakDb(samples + c * channelFloats, frame.no_samples));
    if (!levels)
        return;
    // The position metadata gives the first sample's index in the sender's stream, which
    // MakeAudioChunk needs to rebuild the same stretch of sines.
    const auto position = ndi_pattern::ReadAudioPosition(frame.p_metadata);
    if (!position)
    {
        ++tally.unpositioned;
        return;
    }
    const ndi_pattern::AudioSettings sound{frame.sample_rate, *levels};
    const auto expected = ndi_pattern::MakeAudioChunk(sound, *position, frame.no_samples);
    // A chunk whose channel count differs from the number of levels counts as a mismatch without
    // comparing any samples. The rebuilt chunk is laid out without padding, with channel c at
    // c*no_samples.
    bool same = static_cast<size_t>(frame.no_channels) == levels->size();
    for (int c = 0; same && c < frame.no_channels; ++c)
        same = std::memcmp(samples + c * channelFloats, expected.data() + static_cast<size_t>(c * frame.no_samples),
                           static_cast<size_t>(frame.no_samples) * sizeof(float)) == 0;
    if (!same)
        ++tally.mismatches;
}

// Turns a FourCC into its four letters for the report.
std::string FourCCText(uint32_t fourCC)
{
    std::string text(4, ' ');
    // The lowest byte gives the first letter, the order in which the NDI FourCC constants pack
    // their letters.
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    return text;
}

}  // namespace ndi_sink
