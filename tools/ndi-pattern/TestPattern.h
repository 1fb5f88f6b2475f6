// Test pictures in packed 4:2:2 (UYVY, or UYVA with an alpha plane) that carry their frame
// number in a row of black and white blocks along the top, so a receiver can tell which frame
// it got and rebuild the exact picture to compare with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ndi_pattern
{

enum class PatternKind
{
    Solid,
    Bars,
    MovingBar
};

struct PatternSettings
{
    int width = 1280;
    int height = 720;
    PatternKind kind = PatternKind::Bars;
    uint8_t solidY = 81, solidCb = 90, solidCr = 240;  // red
    bool alpha = false;                                // UYVA instead of UYVY
};

std::optional<PatternKind> ParsePatternKind(const std::string& text);
// Reads "Y,Cb,Cr" (each 0..255) into the solid colour; false, leaving it alone, when malformed.
bool ParseSolidColour(const std::string& text, PatternSettings& settings);

// Smallest picture that can carry the frame number.
constexpr int kMinWidth = 64;
constexpr int kMinHeight = 8;
constexpr int kNumberBits = 32;

// Bytes of a picture: width x height x 2 (UYVY), plus width x height (alpha plane of UYVA).
size_t PictureBytes(const PatternSettings& settings);

// The picture of frame `number`, rows tightly packed (stride width x 2).
std::vector<uint8_t> MakePicture(const PatternSettings& settings, uint32_t number);
// The same drawn into `picture`, which is resized to fit: a caller that draws every frame reuses
// its buffers rather than page in fresh memory for each picture.
void DrawPicture(const PatternSettings& settings, uint32_t number, std::vector<uint8_t>& picture);

// The frame metadata with which a source says that its pictures carry their frame number; other
// sources' pictures (a composed multiview, say) may show anything where the number would be.
constexpr const char* kNumberedPictureMetadata = "<ndi_test_pattern numbered=\"true\"/>";
bool CarriesFrameNumber(const char* metadata);

// Reads the frame number back from a picture. fourByteLayout: 4 bytes per pixel (green in the
// second byte) instead of packed 4:2:2 (luma in the second byte of each pixel pair).
std::optional<uint32_t> ReadFrameNumber(const uint8_t* picture, int width, int height, int stride, bool fourByteLayout);

}  // namespace ndi_pattern
