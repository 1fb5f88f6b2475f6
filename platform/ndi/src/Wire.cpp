/*
 * Builds and checks the messages of the wire format. Each Encode function fills in a header
 * through StartMessage, copies the fixed record after it with PutBody, then appends any payload
 * and metadata, and hands out the finished buffer as one shared, unchangeable message. On the
 * reading side, IsValidHeader bounds the body length by type before any body is read. Each Check
 * function then tests the record's fields and uses IfAddsUp to require that record, payload and
 * metadata exactly fill that length. TightPlanes and PictureBytes take video sizes from
 * VideoLayout's plane rules, so both ends count the same pixel bytes.
 */
#include "Wire.h"

#include <cstring>

#include "NDIlib.h"

namespace ndi_layer
{

namespace
{

// A message buffer with room for the header and the body, the header already filled in.
std::vector<uint8_t> StartMessage(MessageType type, size_t bodyBytes)
{
    // The buffer is sized for header plus body and starts zero-filled; callers then copy their
    // parts over it.
    std::vector<uint8_t> message(sizeof(MessageHeader) + bodyBytes);
    const MessageHeader header{kWireMagic, static_cast<uint32_t>(type), bodyBytes};
    std::memcpy(message.data(), &header, sizeof header);
    return message;
}

template <typename Body>
uint8_t* PutBody(std::vector<uint8_t>& message, const Body& body)
{
    // Returns the first byte past the fixed record, where pixels, samples or text begin; the
    // caller sized the message so that the record fits.
    std::memcpy(message.data() + sizeof(MessageHeader), &body, sizeof body);
    return message.data() + sizeof(MessageHeader) + sizeof body;
}

template <typename Body>
EncodedMessage FixedMessage(MessageType type, const Body& body)
{
    auto message = StartMessage(type, sizeof body);
    PutBody(message, body);
    return std::make_shared<const std::vector<uint8_t>>(std::move(message));
}

// Gives the payload length only when the three parts exactly fill the body: a 16-byte Metadata
// record with textBytes 5 needs bodyBytes 21, and 20 or 22 is refused.
std::optional<size_t> IfAddsUp(size_t fixed, size_t payload, size_t metadata, uint64_t bodyBytes)
{
    if (fixed + payload + metadata != bodyBytes)
        return std::nullopt;
    return payload;
}

// Caps the pixel part of a Video header length, and the size of a pool buffer, at 8192 × 8192 × 4
// = 268435456 bytes.
constexpr size_t kLargestPicture = size_t{kMaxPictureSide} * kMaxPictureSide * 4;

std::vector<Plane> TightPlanes(const VideoBody& body)
{
    // Stride 0 asks PlaneLayout for rows without padding, the layout that the Video payload uses
    // on the wire.
    return PlaneLayout(body.fourCC, body.xres, body.yres, 0);
}

// The bytes of the picture's planes when every field of the record is in range.
std::optional<size_t> PictureBytes(const VideoBody& body)
{
    // Checks the fields that PlaneLayout never sees; frame rates may be zero, and frameFormatType
    // must lie between the library's interleaved and field 1 values.
    if (body.metadataBytes > kMaxMetadataBytes || body.frameRateN < 0 || body.frameRateD < 0 ||
        body.frameFormatType < NDIlib_frame_format_type_interleaved ||
        body.frameFormatType > NDIlib_frame_format_type_field_1)
        return std::nullopt;
    const auto planes = TightPlanes(body);
    // An unknown fourCC or a size out of range gives no planes, and the record is refused.
    if (planes.empty())
        return std::nullopt;
    return BufferBytes(planes);
}

}  // namespace

EncodedMessage EncodeHello(int32_t bandwidth, uint32_t features)
{
    // The reserved field goes out as zero, which CheckHello requires.
    return FixedMessage(MessageType::Hello, HelloBody{kWireVersion, bandwidth, features, 0});
}

EncodedMessage EncodePool(const PoolBody& body)
{
    return FixedMessage(MessageType::Pool, body);
}

EncodedMessage EncodeSharedVideo(const SharedVideoBody& body, const char* metadata)
{
    const uint32_t metadataBytes = body.video.metadataBytes;
    // SharedVideo carries no pixels, since they lie in the pool buffer; only the record and the
    // metadata follow the header.
    auto message = StartMessage(MessageType::SharedVideo, sizeof body + metadataBytes);
    uint8_t* payload = PutBody(message, body);
    if (metadataBytes)
        std::memcpy(payload, metadata, metadataBytes);
    return std::make_shared<const std::vector<uint8_t>>(std::move(message));
}

EncodedMessage EncodeRelease(uint32_t poolId, uint32_t bufferIndex)
{
    return FixedMessage(MessageType::Release, ReleaseBody{poolId, bufferIndex});
}

EncodedMessage EncodeReleaseArea(uint32_t words)
{
    return FixedMessage(MessageType::ReleaseArea, ReleaseAreaBody{words, 0});
}

EncodedMessage EncodeTally(bool onProgram, bool onPreview)
{
    // The flags go out only as 0 or 1, the values CheckTally accepts, with zero reserved bytes.
    return FixedMessage(MessageType::Tally, TallyBody{uint8_t(onProgram ? 1 : 0), uint8_t(onPreview ? 1 : 0), {}});
}

EncodedMessage EncodeMetadata(int64_t timecode, const char* text, size_t textBytes)
{
    const MetadataBody body{timecode, static_cast<uint32_t>(textBytes), 0};
    auto message = StartMessage(MessageType::Metadata, sizeof body + textBytes);
    uint8_t* payload = PutBody(message, body);
    if (textBytes)
        std::memcpy(payload, text, textBytes);
    return std::make_shared<const std::vector<uint8_t>>(std::move(message));
}

EncodedMessage EncodeVideo(const VideoBody& body, const std::vector<Plane>& planes, const uint8_t* pixels,
                           const char* metadata)
{
    // The wire always carries tight planes: CopyPlanes repacks the caller's rows, whatever their
    // stride, so that the receiver can check the length with PictureBytes.
    const auto tight = TightPlanes(body);
    const size_t pixelBytes = BufferBytes(tight);
    auto message = StartMessage(MessageType::Video, sizeof body + pixelBytes + body.metadataBytes);
    uint8_t* payload = PutBody(message, body);
    CopyPlanes(planes, pixels, tight, payload);
    if (body.metadataBytes)
        std::memcpy(payload + pixelBytes, metadata, body.metadataBytes);
    return std::make_shared<const std::vector<uint8_t>>(std::move(message));
}

EncodedMessage EncodeAudio(const AudioBody& body, const float* samples, size_t channelStride, const char* metadata)
{
    // Each channel is sent as one contiguous run: 2 channels of 480 samples give channelBytes 1920
    // and sampleBytes 3840.
    const size_t channelBytes = static_cast<size_t>(body.samples) * sizeof(float);
    const size_t sampleBytes = channelBytes * static_cast<size_t>(body.channels);
    auto message = StartMessage(MessageType::Audio, sizeof body + sampleBytes + body.metadataBytes);
    uint8_t* payload = PutBody(message, body);
    const auto* source = reinterpret_cast<const uint8_t*>(samples);
    // Source channels lie channelStride bytes apart, which may be more than channelBytes; the copy
    // closes those gaps.
    for (int channel = 0; channel < body.channels; ++channel)
        std::memcpy(payload + channel * channelBytes, source + channel * channelStride, channelBytes);
    if (body.metadataBytes)
        std::memcpy(payload + sampleBytes, metadata, body.metadataBytes);
    return std::make_shared<const std::vector<uint8_t>>(std::move(message));
}

// Works from the header alone, so that no body is read past its type's bound before the body's
// fields are checked.
bool IsValidHeader(const MessageHeader& header)
{
    if (header.magic != kWireMagic)
        return false;
    const uint64_t length = header.bodyBytes;
    // Fixed-size types need exactly their record's size; variable ones lie between the record
    // alone and the record plus its largest payload.
    switch (static_cast<MessageType>(header.type))
    {
    case MessageType::Hello:
        return length == sizeof(HelloBody);
    case MessageType::Tally:
        return length == sizeof(TallyBody);
    case MessageType::Metadata:
        return length >= sizeof(MetadataBody) && length <= sizeof(MetadataBody) + kMaxMetadataBytes;
    case MessageType::Audio:
        return length >= sizeof(AudioBody) && length <= sizeof(AudioBody) + kMaxAudioDataBytes + kMaxMetadataBytes;
    case MessageType::Video:
        return length >= sizeof(VideoBody) && length <= sizeof(VideoBody) + kLargestPicture + kMaxMetadataBytes;
    case MessageType::Pool:
        return length == sizeof(PoolBody);
    case MessageType::SharedVideo:
        return length >= sizeof(SharedVideoBody) && length <= sizeof(SharedVideoBody) + kMaxMetadataBytes;
    case MessageType::Release:
        return length == sizeof(ReleaseBody);
    case MessageType::ReleaseArea:
        return length == sizeof(ReleaseAreaBody);
    }
    // An unknown type leaves the switch and is refused.
    return false;
}

std::optional<size_t> CheckHello(const HelloBody& body, uint64_t bodyBytes)
{
    // Only the four bandwidths that the library defines are accepted.
    const bool knownBandwidth =
        body.bandwidth == NDIlib_recv_bandwidth_metadata_only || body.bandwidth == NDIlib_recv_bandwidth_audio_only ||
        body.bandwidth == NDIlib_recv_bandwidth_lowest || body.bandwidth == NDIlib_recv_bandwidth_highest;
    // Any feature bit other than shared video or release area refuses the hello, and so does a
    // non-zero reserved field.
    if (body.version != kWireVersion || !knownBandwidth ||
        (body.features & ~(kFeatureSharedVideo | kFeatureReleaseArea)) != 0 || body.reserved != 0)
        return std::nullopt;
    return IfAddsUp(sizeof body, 0, 0, bodyBytes);
}

std::optional<size_t> CheckVideo(const VideoBody& body, uint64_t bodyBytes)
{
    const auto pixelBytes = PictureBytes(body);
    if (!pixelBytes)
        return std::nullopt;
    return IfAddsUp(sizeof body, *pixelBytes, body.metadataBytes, bodyBytes);
}

std::optional<size_t> CheckSharedVideo(const SharedVideoBody& body, uint64_t bodyBytes)
{
    const auto pixelBytes = PictureBytes(body.video);
    // The planes lie in the pool buffer, so the body holds only the record and the metadata
    // (payload 0), yet the plane byte count is what is returned.
    if (!pixelBytes || !IfAddsUp(sizeof body, 0, body.video.metadataBytes, bodyBytes))
        return std::nullopt;
    return pixelBytes;
}

std::optional<size_t> CheckPool(const PoolBody& body, uint64_t bodyBytes)
{
    // A pool has 1 to kMaxPoolBuffers buffers, and none is larger than the largest picture.
    if (body.bufferCount < 1 || body.bufferCount > kMaxPoolBuffers || body.bufferBytes < 1 ||
        body.bufferBytes > kLargestPicture)
        return std::nullopt;
    return IfAddsUp(sizeof body, 0, 0, bodyBytes);
}

std::optional<size_t> CheckRelease(const ReleaseBody& body, uint64_t bodyBytes)
{
    return IfAddsUp(sizeof body, 0, 0, bodyBytes);
}

std::optional<size_t> CheckReleaseArea(const ReleaseAreaBody& body, uint64_t bodyBytes)
{
    // An area holds 1 to kMaxReleaseAreaWords 64-bit words.
    if (body.words < 1 || body.words > kMaxReleaseAreaWords || body.reserved != 0)
        return std::nullopt;
    return IfAddsUp(sizeof body, 0, 0, bodyBytes);
}

std::optional<size_t> CheckAudio(const AudioBody& body, uint64_t bodyBytes)
{
    // Each count is bounded before the product below is taken, so that product is at most 64 ×
    // 1048576 × 4 = 268435456.
    if (body.metadataBytes > kMaxMetadataBytes || body.sampleRate < 1 || body.sampleRate > kMaxSampleRate ||
        body.channels < 1 || body.channels > kMaxAudioChannels || body.samples < 1 || body.samples > kMaxAudioSamples)
        return std::nullopt;
    const size_t sampleBytes = static_cast<size_t>(body.channels) * static_cast<size_t>(body.samples) * sizeof(float);
    // Counts that are each in range can still pass the total cap: 64 channels of 1048576 samples
    // make 256 MiB, more than the 64 MiB allowed.
    if (sampleBytes > kMaxAudioDataBytes)
        return std::nullopt;
    return IfAddsUp(sizeof body, sampleBytes, body.metadataBytes, bodyBytes);
}

std::optional<size_t> CheckMetadata(const MetadataBody& body, uint64_t bodyBytes)
{
    if (body.textBytes > kMaxMetadataBytes)
        return std::nullopt;
    // The text is the payload here, so no separate metadata part is counted.
    return IfAddsUp(sizeof body, body.textBytes, 0, bodyBytes);
}

std::optional<size_t> CheckTally(const TallyBody& body, uint64_t bodyBytes)
{
    // The flags are booleans on the wire; any value above 1 refuses the tally.
    if (body.onProgram > 1 || body.onPreview > 1)
        return std::nullopt;
    return IfAddsUp(sizeof body, 0, 0, bodyBytes);
}

bool ReadText(int fd, size_t bytes, std::vector<char>& text)
{
    // One zero byte more than the text stays past the read, so the result ends in a terminating
    // zero even when the read stops short.
    text.assign(bytes + 1, '\0');
    return ReadExact(fd, text.data(), bytes);
}

}  // namespace ndi_layer
