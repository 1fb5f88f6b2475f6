#pragma once

#include <cstdint>
#include <memory>

#include "AvPicture.h"

namespace multiviewer
{

// Byte order of a packed 4:2:2 picture.
enum class PixelOrder
{
    YCbCr,  // Y0 Cb Y1 Cr: what the CPU compositor draws, and its placeholders
    CbYCr,  // Cb Y0 Cr Y1 (UYVY): pictures as received from the network
};

// One picture. Copies share the pixel buffer; the buffer's deleter knows where the bytes live.
struct VideoFrame
{
    std::shared_ptr<uint8_t[]> Pixels;
    PixelOrder Order = PixelOrder::YCbCr;
    AVPicture* Picture = nullptr;  // composed pictures only; not owned by the record
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameRateN = 0;
    int32_t FrameRateD = 0;
    int32_t LineStride = 0;       // bytes from one row to the next
    int32_t FrameFormatType = 0;  // 1 = progressive
    int64_t CaptureTime = 0;      // 100 ns ticks since 1970, when the frame left the network layer
    int64_t Timestamp = 0;        // the network layer's timestamp, 0 when none

    bool HasPicture() const { return Pixels && Width != 0 && Height != 0; }
};

// One chunk of 32-bit float audio, planar unless SampleFormat says interleaved (the local audio
// output takes interleaved blocks). Copying the record copies the pointer only: whoever takes a
// chunk out of a queue frees its samples with FreeSamples.
struct AudioFrame
{
    static constexpr int32_t kBitsPerSample = 32;
    static constexpr int32_t kInterleavedFloatFormat = 3;  // the interleaved float code of FFmpeg's formats
    static constexpr int32_t kPlanarFloatFormat = 8;       // the planar float code of FFmpeg's formats

    int32_t SamplesPerChannel = 0;
    int32_t SampleRate = 0;
    int32_t BitsPerSample = kBitsPerSample;
    int32_t SampleFormat = kPlanarFloatFormat;
    int32_t Channels = 0;
    float* Samples = nullptr;  // planar: channel c starts at c * SamplesPerChannel
    int64_t CaptureTime = 0;   // 100 ns ticks since 1970
    int64_t Timestamp = 0;

    void FreeSamples()
    {
        delete[] Samples;
        Samples = nullptr;
    }
};

// Now, in 100 ns ticks since 1970 (UTC).
int64_t NowIn100nsTicks();

}  // namespace multiviewer
