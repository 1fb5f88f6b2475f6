// The messages that travel between a sender and its receivers over a stream socket. Every
// message is a fixed header (magic, type, body length) followed by a body; bodies start with a
// fixed record whose fields say how long the rest is. Both ends run on one machine, so numbers
// travel in the machine's own byte order. Nothing read from a peer is trusted: the checks below
// accept a body only when every size in it is in range and adds up to the body length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Socket.h"
#include "VideoLayout.h"

namespace ndi_layer
{

constexpr uint32_t kWireMagic = 0x314C444E;  // "NDL1"
constexpr uint32_t kWireVersion = 2;

enum class MessageType : uint32_t
{
    Hello = 1,     // receiver to sender, first message: what the receiver wants
    Video = 2,     // sender to receiver
    Audio = 3,     // sender to receiver
    Metadata = 4,  // both ways
    Tally = 5,     // receiver to sender
    // Video in shared memory: a sender announces each pool once per connection, its descriptor
    // riding along, then names the buffer of each picture; the receiver gives every buffer back.
    Pool = 6,         // sender to receiver, with the pool's descriptor
    SharedVideo = 7,  // sender to receiver
    Release = 8,      // receiver to sender
    // A receiver that takes a release area is sent it with the first pool, its descriptor
    // riding along, and gives buffers back by clearing their bits in it instead of Release.
    ReleaseArea = 9,  // sender to receiver
};

// What a receiver can take besides the plain messages.
constexpr uint32_t kFeatureSharedVideo = 1;
constexpr uint32_t kFeatureReleaseArea = 2;  // only with kFeatureSharedVideo

struct MessageHeader
{
    uint32_t magic;
    uint32_t type;
    uint64_t bodyBytes;
};

struct HelloBody
{
    uint32_t version;
    int32_t bandwidth;  // NDIlib_recv_bandwidth_e
    uint32_t features;  // kFeature* bits
    uint32_t reserved;
};

struct VideoBody
{
    int32_t xres;
    int32_t yres;
    uint32_t fourCC;
    int32_t frameRateN;
    int32_t frameRateD;
    float pictureAspectRatio;
    int32_t frameFormatType;
    uint32_t metadataBytes;
    int64_t timecode;
    int64_t timestamp;
    // Then the planes without padding (PlaneLayout with a tight stride), then the metadata text.
};

struct AudioBody
{
    int32_t sampleRate;
    int32_t channels;
    int32_t samples;
    uint32_t metadataBytes;
    int64_t timecode;
    int64_t timestamp;
    // Then channels x samples 32-bit floats, channel after channel, then the metadata text.
};

struct MetadataBody
{
    int64_t timecode;
    uint32_t textBytes;
    uint32_t reserved;
    // Then the text, without a terminating zero.
};

// A pool of equal buffers, back to back in one sealed shared memory file.
struct PoolBody
{
    uint32_t poolId;
    uint32_t bufferCount;
    uint64_t bufferBytes;
};

struct SharedVideoBody
{
    VideoBody video;  // as for Video, but the planes lie in the buffer
    uint32_t poolId;
    uint32_t bufferIndex;
    // Then the metadata text.
};

struct ReleaseBody
{
    uint32_t poolId;
    uint32_t bufferIndex;
};

// A shared memory file of 64-bit words in which a receiver gives back buffers (ReleaseArea.h).
struct ReleaseAreaBody
{
    uint32_t words;
    uint32_t reserved;
};

struct TallyBody
{
    uint8_t onProgram;
    uint8_t onPreview;
    uint8_t reserved[6];
};

// Limits on what a peer may announce.
constexpr uint32_t kMaxMetadataBytes = 1u << 20;
constexpr int kMaxAudioChannels = 64;
constexpr int kMaxAudioSamples = 1 << 20;
constexpr int kMaxSampleRate = 768000;
constexpr size_t kMaxAudioDataBytes = size_t{64} << 20;
constexpr uint32_t kMaxPoolBuffers = 64;  // a buffer's bit must fit a word of a release area
constexpr uint32_t kMaxReleaseAreaWords = 512;

// A message ready to write: header and body in one buffer, shared by every connection that
// sends it.
using EncodedMessage = std::shared_ptr<const std::vector<uint8_t>>;

EncodedMessage EncodeHello(int32_t bandwidth, uint32_t features = 0);
EncodedMessage EncodeTally(bool onProgram, bool onPreview);
EncodedMessage EncodeMetadata(int64_t timecode, const char* text, size_t textBytes);
// Packs the picture rows without padding. planes describes the caller's buffer.
EncodedMessage EncodeVideo(const VideoBody& body, const std::vector<Plane>& planes, const uint8_t* pixels,
                           const char* metadata);
EncodedMessage EncodePool(const PoolBody& body);
EncodedMessage EncodeSharedVideo(const SharedVideoBody& body, const char* metadata);
EncodedMessage EncodeRelease(uint32_t poolId, uint32_t bufferIndex);
EncodedMessage EncodeReleaseArea(uint32_t words);
// channelStride: bytes from one channel's first sample to the next one's.
EncodedMessage EncodeAudio(const AudioBody& body, const float* samples, size_t channelStride, const char* metadata);

// Header checks: magic and a known type whose body length is within that type's bounds.
bool IsValidHeader(const MessageHeader& header);

// Body checks; each returns the number of payload bytes that follow the fixed record (samples
// or pixels, without the metadata) when the record is sound and adds up to bodyBytes.
std::optional<size_t> CheckHello(const HelloBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckVideo(const VideoBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckAudio(const AudioBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckMetadata(const MetadataBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckTally(const TallyBody& body, uint64_t bodyBytes);
// For a picture in shared memory: the bytes of its planes in the buffer.
std::optional<size_t> CheckSharedVideo(const SharedVideoBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckPool(const PoolBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckRelease(const ReleaseBody& body, uint64_t bodyBytes);
std::optional<size_t> CheckReleaseArea(const ReleaseAreaBody& body, uint64_t bodyBytes);

// Reads a fixed record of a message whose header was read; false when the stream ends.
template <typename Body>
bool ReadBody(int fd, Body& body)
{
    return ReadExact(fd, &body, sizeof body);
}

// Reads a metadata text of the given length and appends a terminating zero.
bool ReadText(int fd, size_t bytes, std::vector<char>& text);

}  // namespace ndi_layer
