/*
 * Draws packed 4:2:2 pictures, optionally followed by an alpha plane. Their top rows show the
 * frame number as 32 black or white blocks, least significant bit at the left, over a solid,
 * colour-bar or moving-bar background. DrawPicture builds one row with the blocks and one without,
 * then copies them down the picture. ReadFrameNumber uses the same BlockWidth and BlockHeight to
 * find each block's centre.
 */
#include "TestPattern.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ndi_pattern
{

namespace
{

struct Yuv
{
    uint8_t y, cb, cr;
};

// 75% colour bars in BT.709 video range: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Yuv, 8> kBars{{{180, 128, 128},
                                    {168, 44, 136},
                                    {145, 147, 44},
                                    {133, 63, 52},
                                    {63, 193, 204},
                                    {51, 109, 212},
                                    {28, 212, 120},
                                    {16, 128, 128}}};
constexpr Yuv kBlack{16, 128, 128};
constexpr Yuv kWhite{235, 128, 128};
constexpr Yuv kGrey{126, 128, 128};

// Block geometry of the frame number: kNumberBits blocks side by side along the top rows.
int BlockWidth(int width)
{
    // The block width is a 32nd of the width, rounded down to even so that blocks start on pixel
    // pairs: 1280 gives 40, and any width under 64 gives 0.
    return (width / kNumberBits) & ~1;
}
int BlockHeight(int height)
{
    return std::min(8, height);
}

Yuv BackgroundAt(const PatternSettings& settings, int x, uint32_t number)
{
    switch (settings.kind)
    {
    case PatternKind::Solid:
        return {settings.solidY, settings.solidCb, settings.solidCr};
    case PatternKind::Bars:
        // Eight equal bars span the width: at 1280 each is 160 pixels wide, and x = 500 picks bar
        // 500*8/1280 = 3.
        return kBars[static_cast<size_t>(x) * kBars.size() / static_cast<size_t>(settings.width)];
    case PatternKind::MovingBar:
    {
        const int barWidth = std::max(2, settings.width / 16);
        // The bar moves 8 pixels per frame and wraps around: at width 1280, frame 200 starts it at
        // 1600 mod 1280 = 320 with a width of 80. Adding the width keeps the modulo non-negative
        // for x left of the start.
        const int barStart = static_cast<int>((number * 8u) % static_cast<uint32_t>(settings.width));
        const bool inBar = ((x - barStart + settings.width) % settings.width) < barWidth;
        return inBar ? kWhite : kGrey;
    }
    }
    return kBlack;
}

// Both pixels of a pair share the chroma and get the same luma, which is why the background is
// sampled only at even x.
void PutPair(uint8_t* pair, Yuv colour)
{
    pair[0] = colour.cb;
    pair[1] = colour.y;
    pair[2] = colour.cr;
    pair[3] = colour.y;
}

}  // namespace

std::optional<PatternKind> ParsePatternKind(const std::string& text)
{
    if (text == "solid")
        return PatternKind::Solid;
    if (text == "bars")
        return PatternKind::Bars;
    if (text == "moving")
        return PatternKind::MovingBar;
    return std::nullopt;
}

bool ParseSolidColour(const std::string& text, PatternSettings& settings)
{
    unsigned y, cb, cr;
    char end;
    // sscanf converts a fourth item only when text follows the third number, so requiring exactly
    // 3 conversions rejects trailing characters.
    if (std::sscanf(text.c_str(), "%u,%u,%u%c", &y, &cb, &cr, &end) != 3 || y > 255 || cb > 255 || cr > 255)
        return false;
    settings.solidY = static_cast<uint8_t>(y);
    settings.solidCb = static_cast<uint8_t>(cb);
    settings.solidCr = static_cast<uint8_t>(cr);
    return true;
}

size_t PictureBytes(const PatternSettings& settings)
{
    const size_t pixels = static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height);
    // For example, 1280x720 needs 1843200 bytes, plus another 921600 with alpha.
    return pixels * 2 + (settings.alpha ? pixels : 0);
}

void DrawPicture(const PatternSettings& settings, uint32_t number, std::vector<uint8_t>& picture)
{
    picture.resize(PictureBytes(settings));
    const size_t stride = static_cast<size_t>(settings.width) * 2;
    const int blockWidth = BlockWidth(settings.width), blockHeight = BlockHeight(settings.height);
    // Every row is one of two: with the number's blocks or without. Each is drawn once and
    // copied, which keeps a sanitizer build's source at its frame rate on a busy machine.
    std::vector<uint8_t> plainRow(stride), numberRow(stride);
    for (int x = 0; x < settings.width; x += 2)
    {
        const Yuv background = BackgroundAt(settings, x, number);
        PutPair(plainRow.data() + static_cast<size_t>(x) * 2, background);
        // With blockWidth 0, and to the right of the 32nd block, the bit index is 32 or more, so
        // those pixels keep the background.
        const int bit = blockWidth > 0 ? x / blockWidth : kNumberBits;
        const Yuv top = bit < kNumberBits ? ((number >> bit) & 1u ? kWhite : kBlack) : background;
        PutPair(numberRow.data() + static_cast<size_t>(x) * 2, top);
    }
    for (int y = 0; y < settings.height; ++y)
    {
        const std::vector<uint8_t>& row = y < blockHeight ? numberRow : plainRow;
        std::copy(row.begin(), row.end(),
                  picture.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride));
    }
    if (settings.alpha)
    {
        // The alpha plane follows the packed rows with one byte per pixel; the cast wraps x + y +
        // number modulo 256.
        uint8_t* alpha = picture.data() + stride * static_cast<size_t>(settings.height);
        for (int y = 0; y < settings.height; ++y)
            for (int x = 0; x < settings.width; ++x)
                *alpha++ = static_cast<uint8_t>(x + y + static_cast<int>(number));
    }
}

std::vector<uint8_t> MakePicture(const PatternSettings& settings, uint32_t number)
{
    std::vector<uint8_t> picture;
    DrawPicture(settings, number, picture);
    return picture;
}

bool CarriesFrameNumber(const char* metadata)
{
    return metadata && std::strcmp(metadata, kNumberedPictureMetadata) == 0;
}

std::optional<uint32_t> ReadFrameNumber(const uint8_t* picture, int width, int height, int stride, bool fourByteLayout)
{
    const int blockWidth = BlockWidth(width), blockHeight = BlockHeight(height);
    if (width < kMinWidth || height < kMinHeight || blockWidth < 2 || !picture)
        return std::nullopt;
    // The number is sampled on the middle row of the blocks, at each block's centre: for example,
    // bit 3 lies at x = 3*40 + 20 = 140 at width 1280.
    const uint8_t* row = picture + static_cast<size_t>(blockHeight / 2) * static_cast<size_t>(stride);
    uint32_t number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit)
    {
        const int x = bit * blockWidth + blockWidth / 2;
        // Packed 4:2:2 keeps the luma of pixel x at byte 2x + 1; four-byte layouts keep green there.
        const uint8_t level = fourByteLayout ? row[x * 4 + 1] : row[x * 2 + 1];
        // Drawn blocks have luma 235 (white) or 16 (black).
        if (level > 150)
            number |= 1u << bit;
        else if (level > 60)
            return std::nullopt;  // neither black nor white: no number here
    }
    return number;
}

}  // namespace ndi_pattern
