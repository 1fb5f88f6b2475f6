/*
 * Tests the packed 4:2:2 resize. A uniform source must stay exactly its colour, and a smooth
 * source must stay within two levels of a double-precision reference built from separate Y, Cb and
 * Cr planes. Linear results must agree with swscale, a source region must resize on its own, and
 * bad arguments must be refused before the destination is touched. The buffer-size query is
 * checked as well. Resize queries the buffer size, allocates a guarded work buffer of exactly that
 * size and fills a Canvas region. Canvas places the region at the bottom-right of a
 * sentinel-filled picture, so MarginsUntouched can catch stray writes.
 */
#include "Picture422.h"

#include <gtest/gtest.h>
#include <ipp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// swscale's headers declare C functions, so they are included with C linkage.
extern "C"
{
#include <libswscale/swscale.h>
}

namespace
{

using Guard = GuardedBuffer::Guard;

// The destination region sits at the bottom-right of a larger canvas, so that its last byte
// is the canvas's last byte (a write beyond it hits the guard page) and everything left of
// and above it must keep the sentinel value.
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr std::uint8_t kSentinel = 0xA5;

// The canvas picture is (width + 4) × (height + 2) pixels with a guard page after it.
struct Canvas
{
    Canvas(IppiSize region)
        : region(region),
          picture(region.width + kMarginX, region.height + kMarginY, (region.width + kMarginX) * 2, Guard::After)
    {
        // The step equals the row width in bytes, so step × height is exactly the buffer size and
        // every byte gets the sentinel.
        std::fill_n(picture.data(), static_cast<std::size_t>(picture.step()) * picture.height(), kSentinel);
    }
    // This is byte 2 × 4 = 8 of row 2. The margin of 4 is even, so the region starts on a
    // pixel-pair boundary.
    Ipp8u* RegionStart() { return &picture.Y(kMarginX, kMarginY); }
    Sample422 At(int x, int y)
    {
        return {picture.Y(x + kMarginX, y + kMarginY), picture.Cb(x + kMarginX, y + kMarginY),
                picture.Cr(x + kMarginX, y + kMarginY)};
    }
    // Only left and top margins exist, because the region reaches the canvas's right and bottom
    // edges. Each margin pixel's Y, Cb and Cr bytes are checked.
    bool MarginsUntouched()
    {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((x < kMarginX || y < kMarginY) &&
                    (picture.Y(x, y) != kSentinel || picture.Cb(x, y) != kSentinel || picture.Cr(x, y) != kSentinel))
                    return false;
        return true;
    }

    IppiSize region;
    Picture422 picture;
};

// Resizes the whole source into the canvas's region with a work buffer of exactly the queried
// size, itself guarded.
IppStatus Resize(Picture422& src, Canvas& dst, int interpolation)
{
    // The region is the whole source.
    const IppiRect roi{0, 0, src.width(), src.height()};
    int bufferSize = 0;
    const IppStatus query = ippiResizeYCbCr422GetBufSize(roi, dst.region, interpolation, &bufferSize);
    // A failed query is returned as is, before any work buffer is allocated.
    if (query != ippStsNoErr)
        return query;
    GuardedBuffer work(static_cast<std::size_t>(bufferSize), Guard::After);
    return ippiResizeYCbCr422_8u_C2R(src.data(), {src.width(), src.height()}, src.step(), roi, dst.RegionStart(),
                                     dst.picture.step(), dst.region, interpolation, work.data());
}

// Luma stays within 36..216 and chroma within 48..208 and 58..198, all inside video range. Chroma
// uses pairX, x rounded down to even, so both pixels of a pair agree.
Sample422 SmoothPattern(int x, int y)
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    const int pairX = x / 2 * 2;
    return {static_cast<int>(std::lround(126 + 90 * std::sin(kTwoPi * x / 97.0) * std::cos(kTwoPi * y / 71.0))),
            static_cast<int>(std::lround(128 + 80 * std::sin(kTwoPi * pairX / 131.0 + kTwoPi * y / 89.0))),
            static_cast<int>(std::lround(128 + 70 * std::cos(kTwoPi * pairX / 113.0 - kTwoPi * y / 59.0)))};
}

// Sample of one plane at the position of destination sample (dx, dy), with sample centres
// mapped onto each other: the nearest source sample, or the bilinear blend of the four around
// the position with positions beyond the edges clamped to the edge samples.
double ReferenceSample(const std::function<int(int, int)>& plane, int srcW, int srcH, int dstW, int dstH, int dx,
                       int dy, int interpolation)
{
    if (interpolation == IPPI_INTER_NN)
    {
        // Source index = floor((dx + 0.5) × srcW / dstW), capped at the last column. For 16 → 960:
        // dx = 0 gives 0, and dx = 959 gives 959.5 × 16 / 960 ≈ 15.99, so 15.
        return plane(std::min(static_cast<int>((dx + 0.5) * srcW / dstW), srcW - 1),
                     std::min(static_cast<int>((dy + 0.5) * srcH / dstH), srcH - 1));
    }
    // Sample centres map onto each other. For 1920 → 960, dx = 0 gives sx = 0.5 × 2 − 0.5 = 0.5,
    // an even blend of columns 0 and 1. Positions before the first centre clamp to 0.
    const double sx = std::clamp((dx + 0.5) * srcW / dstW - 0.5, 0.0, srcW - 1.0);
    const double sy = std::clamp((dy + 0.5) * srcH / dstH - 0.5, 0.0, srcH - 1.0);
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    // The second neighbour is clamped too, so the last column blends with itself.
    const int x1 = std::min(x0 + 1, srcW - 1), y1 = std::min(y0 + 1, srcH - 1);
    const double fx = sx - x0, fy = sy - y0;
    const double top = plane(x0, y0) * (1 - fx) + plane(x1, y0) * fx;
    const double bottom = plane(x0, y1) * (1 - fx) + plane(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Largest difference of the canvas region from the reference over Y, Cb and Cr.
double MaxDifferenceFromReference(Picture422& src, Canvas& dst, int interpolation)
{
    const int sw = src.width(), sh = src.height(), dw = dst.region.width, dh = dst.region.height;
    auto lumaPlane = [&](int x, int y) { return int{src.Y(x, y)}; };
    // Chroma plane x is pair x, read through its even pixel 2x.
    auto cbPlane = [&](int x, int y) { return int{src.Cb(2 * x, y)}; };
    auto crPlane = [&](int x, int y) { return int{src.Cr(2 * x, y)}; };
    double worst = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const Sample422 got = dst.At(x, y);
            worst = std::max(worst, std::abs(got.y - ReferenceSample(lumaPlane, sw, sh, dw, dh, x, y, interpolation)));
            // Chroma is compared once per pair, at even x, against planes of half width. For
            // example, a 424-wide destination has 212 pairs.
            if (x % 2 == 0)
            {
                worst = std::max(worst, std::abs(got.cb - ReferenceSample(cbPlane, sw / 2, sh, dw / 2, dh, x / 2, y,
                                                                          interpolation)));
                worst = std::max(worst, std::abs(got.cr - ReferenceSample(crPlane, sw / 2, sh, dw / 2, dh, x / 2, y,
                                                                          interpolation)));
            }
        }
    return worst;
}

struct ResizeCase
{
    IppiSize src;
    IppiSize dst;
    int interpolation;
    Guard srcGuard;
};

class ResizeSizes : public testing::TestWithParam<ResizeCase>
{};

TEST_P(ResizeSizes, UniformAreaStaysExactlyItsColourAndNothingOutsideIsTouched)
{
    const ResizeCase c = GetParam();
    Picture422 src(c.src.width, c.src.height, c.src.width * 2, c.srcGuard);
    // Blending equal samples gives the same value, so every destination sample must match exactly,
    // edges included.
    src.Fill([](int, int) { return Sample422{81, 90, 240}; });
    Canvas dst(c.dst);

    ASSERT_EQ(Resize(src, dst, c.interpolation), ippStsNoErr);

    for (int y = 0; y < c.dst.height; ++y)
        for (int x = 0; x < c.dst.width; ++x)
        {
            const Sample422 s = dst.At(x, y);
            ASSERT_TRUE(s.y == 81 && s.cb == 90 && s.cr == 240) << "at " << x << "," << y;
        }
    EXPECT_TRUE(dst.MarginsUntouched());
}

TEST_P(ResizeSizes, SmoothPictureFollowsTheReference)
{
    const ResizeCase c = GetParam();
    Picture422 src(c.src.width, c.src.height, c.src.width * 2, c.srcGuard);
    src.Fill(SmoothPattern);
    Canvas dst(c.dst);

    ASSERT_EQ(Resize(src, dst, c.interpolation), ippStsNoErr);

    EXPECT_LE(MaxDifferenceFromReference(src, dst, c.interpolation), 2.0);
    EXPECT_TRUE(dst.MarginsUntouched());
}

// Covers nearest-neighbour enlargement from 16 × 9, linear halving, quartering and a non-integer
// shrink, a linear enlargement, an odd destination height, and a 2 × 1 source enlarged to 8 × 3.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeSizes,
                         testing::Values(ResizeCase{{16, 9}, {960, 540}, IPPI_INTER_NN, Guard::After},
                                         ResizeCase{{16, 9}, {424, 240}, IPPI_INTER_NN, Guard::Before},
                                         ResizeCase{{1920, 1080}, {960, 540}, IPPI_INTER_LINEAR, Guard::After},
                                         ResizeCase{{1920, 1080}, {480, 270}, IPPI_INTER_LINEAR, Guard::Before},
                                         ResizeCase{{1920, 1080}, {424, 240}, IPPI_INTER_LINEAR, Guard::After},
                                         ResizeCase{{1280, 720}, {1920, 1080}, IPPI_INTER_LINEAR, Guard::After},
                                         ResizeCase{{720, 576}, {640, 359}, IPPI_INTER_NN, Guard::Before},
                                         ResizeCase{{2, 1}, {8, 3}, IPPI_INTER_LINEAR, Guard::After}),
                         [](const testing::TestParamInfo<ResizeCase>& info) {
                             // Gives names such as 1920x1080_to_960x540_linear_guardAfter, made
                             // only of letters, digits and underscores.
                             const ResizeCase& c = info.param;
                             return std::to_string(c.src.width) + "x" + std::to_string(c.src.height) + "_to_" +
                                    std::to_string(c.dst.width) + "x" + std::to_string(c.dst.height) +
                                    (c.interpolation == IPPI_INTER_NN ? "_nearest" : "_linear") +
                                    (c.srcGuard == Guard::After ? "_guardAfter" : "_guardBefore");
                         });

// swscale is an independent implementation of the same job: it checks the sample mapping and
// the placement of chroma on pixel pairs.
TEST(ResizeYCbCr422, LinearResizeAgreesWithSwscaleOnASmoothPicture)
{
    Picture422 src(1920, 1080, 1920 * 2, Guard::After);
    src.Fill(SmoothPattern);
    for (const IppiSize size : {IppiSize{960, 540}, IppiSize{480, 270}})
    {
        Canvas dst(size);
        ASSERT_EQ(Resize(src, dst, IPPI_INTER_LINEAR), ippStsNoErr);

        std::vector<std::uint8_t> reference(static_cast<std::size_t>(size.width) * size.height * 2);
        // YUYV422 has the Y0 Cb Y1 Cr layout that Picture422 uses, and it is used on both sides.
        SwsContext* context = sws_getContext(1920, 1080, AV_PIX_FMT_YUYV422, size.width, size.height,
                                             AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(context, nullptr);
        const std::uint8_t* srcPlanes[] = {src.data()};
        const int srcSteps[] = {src.step()};
        std::uint8_t* dstPlanes[] = {reference.data()};
        const int dstSteps[] = {size.width * 2};
        // All 1080 rows go in as one slice starting at row 0.
        sws_scale(context, srcPlanes, srcSteps, 0, 1080, dstPlanes, dstSteps);
        sws_freeContext(context);

        int worst = 0;
        double total = 0;
        for (int y = 0; y < size.height; ++y)
            for (int b = 0; b < size.width * 2; ++b)
            {
                // Our result is read through the canvas step; the reference rows are packed at
                // width × 2.
                const int ours = dst.RegionStart()[static_cast<std::size_t>(y) * dst.picture.step() + b];
                const int diff = std::abs(ours - reference[static_cast<std::size_t>(y) * size.width * 2 + b]);
                worst = std::max(worst, diff);
                total += diff;
            }
        // The mean is taken over every byte, width × height × 2 of them.
        const double mean = total / (size.width * size.height * 2.0);
        // swscale widens its filter when shrinking, so the two differ a little more at 1/4 size;
        // a mapping off by half a destination pixel would differ by several levels on average.
        EXPECT_LE(worst, 4) << size.width << "x" << size.height;
        EXPECT_LT(mean, 1.5) << size.width << "x" << size.height;
    }
}

TEST(ResizeYCbCr422, ResizesASubRegionOfTheSource)
{
    // The step of 136 leaves 8 bytes of padding per row.
    Picture422 src(64, 32, 64 * 2 + 8, Guard::After);
    src.Fill([](int x, int y) {
        // Columns 16..47 of rows 8..23 form a block of (200, 60, 70), and all other pixels are
        // (16, 128, 128).
        return x >= 16 && x < 48 && y >= 8 && y < 24 ? Sample422{200, 60, 70} : Sample422{16, 128, 128};
    });
    Canvas dst({64, 32});
    // The region is exactly the block, enlarged 2× into 64 × 32. Every output pixel must keep the
    // block colour, so no sample from outside the region may be blended in at its edges.
    const IppiRect roi{16, 8, 32, 16};
    int bufferSize = 0;
    ASSERT_EQ(ippiResizeYCbCr422GetBufSize(roi, dst.region, IPPI_INTER_LINEAR, &bufferSize), ippStsNoErr);
    std::vector<Ipp8u> work(static_cast<std::size_t>(bufferSize));

    ASSERT_EQ(ippiResizeYCbCr422_8u_C2R(src.data(), {64, 32}, src.step(), roi, dst.RegionStart(), dst.picture.step(),
                                        dst.region, IPPI_INTER_LINEAR, work.data()),
              ippStsNoErr);

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const Sample422 s = dst.At(x, y);
            ASSERT_TRUE(s.y == 200 && s.cb == 60 && s.cr == 70) << "at " << x << "," << y;
        }
}

struct ErrorCase
{
    const char* name;
    IppiSize srcSize;
    int srcStep;
    IppiRect roi;
    int dstStep;
    IppiSize dstSize;
    int interpolation;
    IppStatus expected;
};

TEST(ResizeYCbCr422, RejectsBadArgumentsWithoutTouchingTheDestination)
{
    // Sample cases: a step of 30 is below 16 × 2 = 32; a region at x = 1 starts inside a pair; one
    // at x = 2 with width 16 ends at 18, past the source; and interpolation 6 is neither of the
    // two supported kinds.
    const ErrorCase cases[] = {
        {"source step too small", {16, 8}, 30, {0, 0, 16, 8}, 32, {16, 8}, IPPI_INTER_LINEAR, ippStsStepErr},
        {"destination step too small", {16, 8}, 32, {0, 0, 16, 8}, 30, {16, 8}, IPPI_INTER_LINEAR, ippStsStepErr},
        {"empty source", {0, 8}, 32, {0, 0, 16, 8}, 32, {16, 8}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"empty destination", {16, 8}, 32, {0, 0, 16, 8}, 32, {16, 0}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"odd destination width", {16, 8}, 32, {0, 0, 16, 8}, 32, {15, 8}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"odd region start", {16, 8}, 32, {1, 0, 14, 8}, 32, {16, 8}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"region beyond the source", {16, 8}, 32, {2, 0, 16, 8}, 32, {16, 8}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"region above the source", {16, 8}, 32, {0, -1, 16, 8}, 32, {16, 8}, IPPI_INTER_LINEAR, ippStsSizeErr},
        {"cubic interpolation", {16, 8}, 32, {0, 0, 16, 8}, 32, {16, 8}, 6, ippStsInterpolationErr},
    };
    // One 65536-byte work buffer serves every case.
    std::vector<Ipp8u> src(16 * 8 * 2, 50);
    std::vector<Ipp8u> work(1 << 16);
    for (const ErrorCase& c : cases)
    {
        // Each case gets a fresh sentinel-filled destination, so a stray write is blamed on that
        // case alone.
        std::vector<Ipp8u> dst(16 * 8 * 2, kSentinel);
        EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(src.data(), c.srcSize, c.srcStep, c.roi, dst.data(), c.dstStep, c.dstSize,
                                            c.interpolation, work.data()),
                  c.expected)
            << c.name;
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](Ipp8u b) { return b == kSentinel; })) << c.name;
    }
    // A null work buffer or a null source is refused as well.
    std::vector<Ipp8u> dst(16 * 8 * 2);
    EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(src.data(), {16, 8}, 32, {0, 0, 16, 8}, dst.data(), 32, {16, 8},
                                        IPPI_INTER_LINEAR, nullptr),
              ippStsNullPtrErr);
    EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(nullptr, {16, 8}, 32, {0, 0, 16, 8}, dst.data(), 32, {16, 8}, IPPI_INTER_LINEAR,
                                        work.data()),
              ippStsNullPtrErr);
}

TEST(ResizeYCbCr422, BufferSizeQueryChecksItsArguments)
{
    int size = -1;
    EXPECT_EQ(ippiResizeYCbCr422GetBufSize({0, 0, 16, 9}, {960, 540}, IPPI_INTER_NN, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippiResizeYCbCr422GetBufSize({0, 0, 16, 9}, {960, 540}, 0, &size), ippStsInterpolationErr);
    EXPECT_EQ(ippiResizeYCbCr422GetBufSize({0, 0, 16, 0}, {960, 540}, IPPI_INTER_NN, &size), ippStsSizeErr);
    // More than fits an int of bytes.
    EXPECT_EQ(ippiResizeYCbCr422GetBufSize({0, 0, 600000000, 1}, {960, 540}, IPPI_INTER_LINEAR, &size), ippStsSizeErr);
    // The failed queries left the output untouched at −1.
    EXPECT_EQ(size, -1);
    // A valid geometry then yields a positive size.
    ASSERT_EQ(ippiResizeYCbCr422GetBufSize({0, 0, 1920, 1080}, {960, 540}, IPPI_INTER_LINEAR, &size), ippStsNoErr);
    EXPECT_GT(size, 0);
}

}  // namespace
