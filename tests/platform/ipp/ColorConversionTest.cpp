/*
 * Checks the two packed 4:2:2 to BGRA conversions against a BT.601 video-range reference computed
 * in doubles. The CbYCr conversion is also checked for alpha, region bounds and argument errors.
 * kOrders pairs each conversion with the byte offsets of Y0, Cb, Y1 and Cr inside a 4-byte pixel
 * pair, so the same loops can fill and read both layouts.
 */
#include "GuardedBuffer.h"

#include <gtest/gtest.h>
#include <ipp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

struct Bgr
{
    double b, g, r;
};

// ITU-R BT.601 with luma in 16..235 and chroma in 16..240 around 128, to full-range RGB.
Bgr Bt601VideoRange(int y, int cb, int cr)
{
    // Kg = 1 − 0.299 − 0.114 = 0.587.
    constexpr double kKr = 0.299, kKb = 0.114, kKg = 1 - kKr - kKb;
    // Luma 16 maps to 0 and 235 to 255. Chroma spans 224 levels, so Cb 240 gives pb = 127.5.
    const double luma = (y - 16) * 255.0 / 219.0;
    const double pb = (cb - 128) * 255.0 / 224.0, pr = (cr - 128) * 255.0 / 224.0;
    // 2 × (1 − Kr) = 1.402 here, and 2 × (1 − Kb) = 1.772 in the blue line below.
    const double r = luma + 2 * (1 - kKr) * pr;
    const double b = luma + 2 * (1 - kKb) * pb;
    const double g = luma - 2 * (1 - kKb) * kKb / kKg * pb - 2 * (1 - kKr) * kKr / kKg * pr;
    // Inputs outside video range give values beyond 0..255; for example, y = 0 gives luma ≈ −18.6.
    auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
    return {clamp(b), clamp(g), clamp(r)};
}

using ConvertFunction = IppStatus (*)(const Ipp8u*, int, Ipp8u*, int, IppiSize, Ipp8u);

// Both byte orders: where luma, Cb and Cr sit inside a pixel pair.
struct Order
{
    const char* name;
    ConvertFunction convert;
    int luma0, cb, luma1, cr;
};
const Order kOrders[] = {{"CbYCr", ippiCbYCr422ToBGR_8u_C2C4R, 1, 0, 3, 2},
                         {"YCbCr", ippiYCbCr422ToBGR_8u_C2C4R, 0, 1, 2, 3}};

TEST(Packed422ToBGR, FollowsBt601VideoRangeWithinOneLevel)
{
    // One pixel pair per (Y0, Y1, Cb, Cr) combination on a grid over the whole byte range; the
    // row is long enough for the wide path and ends with a remainder for the narrow one.
    std::vector<std::array<int, 4>> pairs;
    // Y steps by 17 over 16 values, and Cb and Cr step by 15 over 18 values each, all ending at
    // 255, which gives 16 × 18 × 18 = 5184 pairs. Y1 = 255 − Y0 makes the two pixels of a pair
    // differ.
    for (int y = 0; y < 256; y += 17)
        for (int cb = 0; cb < 256; cb += 15)
            for (int cr = 0; cr < 256; cr += 15)
                pairs.push_back({y, 255 - y, cb, cr});
    pairs.push_back({255, 0, 0, 255});
    // With the extra pair there are 5185 pairs, for a width of 10370, which is 2 over a multiple
    // of 16.
    const int width = static_cast<int>(pairs.size()) * 2;
    ASSERT_NE(width % 16, 0);
    for (const Order& order : kOrders)
    {
        SCOPED_TRACE(order.name);
        GuardedBuffer src(static_cast<std::size_t>(width) * 2, GuardedBuffer::Guard::After);
        GuardedBuffer dst(static_cast<std::size_t>(width) * 4, GuardedBuffer::Guard::After);
        for (std::size_t p = 0; p < pairs.size(); ++p)
        {
            const auto [y0, y1, cb, cr] = pairs[p];
            std::uint8_t* pair = src.data() + 4 * p;
            pair[order.luma0] = static_cast<std::uint8_t>(y0);
            pair[order.cb] = static_cast<std::uint8_t>(cb);
            pair[order.luma1] = static_cast<std::uint8_t>(y1);
            pair[order.cr] = static_cast<std::uint8_t>(cr);
        }

        ASSERT_EQ(order.convert(src.data(), width * 2, dst.data(), width * 4, {width, 1}, 255), ippStsNoErr);

        double worst = 0;
        for (std::size_t p = 0; p < pairs.size(); ++p)
        {
            const auto [y0, y1, cb, cr] = pairs[p];
            for (int k = 0; k < 2; ++k)
            {
                const Bgr expected = Bt601VideoRange(k == 0 ? y0 : y1, cb, cr);
                // Pair p fills 8 bytes of BGRA output, and pixel k starts at byte 4k within them.
                const std::uint8_t* bgra = dst.data() + 8 * p + 4 * k;
                worst = std::max({worst, std::abs(bgra[0] - expected.b), std::abs(bgra[1] - expected.g),
                                  std::abs(bgra[2] - expected.r)});
                ASSERT_EQ(bgra[3], 255);
            }
        }
        EXPECT_LE(worst, 1.0);
    }
}

TEST(CbYCr422ToBGR, WritesTheGivenAlphaAndOnlyTheRegion)
{
    const int width = 4, height = 2, srcStep = 12, dstStep = 20;
    std::vector<Ipp8u> src(srcStep * height, 128);
    std::vector<Ipp8u> dst(dstStep * height, 0xEE);
    ASSERT_EQ(ippiCbYCr422ToBGR_8u_C2C4R(src.data(), srcStep, dst.data(), dstStep, {width, height}, 77), ippStsNoErr);
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < dstStep; ++b)
        {
            const Ipp8u got = dst[y * dstStep + b];
            // Row bytes from width × 4 = 16 up to the 20-byte step are padding and keep 0xEE.
            // Among the pixel bytes, only alpha is checked.
            if (b >= width * 4)
            {
                EXPECT_EQ(got, 0xEE) << "row " << y << " byte " << b;
            }
            else if (b % 4 == 3)
            {
                EXPECT_EQ(got, 77) << "row " << y << " byte " << b;
            }
        }
}

TEST(CbYCr422ToBGR, RejectsOddWidthsAndBadArguments)
{
    std::vector<Ipp8u> src(64), dst(128);
    // Width 3 splits a pixel pair, and a destination step of 31 is less than 8 × 4 = 32.
    EXPECT_EQ(ippiCbYCr422ToBGR_8u_C2C4R(src.data(), 16, dst.data(), 32, {3, 1}, 255), ippStsSizeErr);
    EXPECT_EQ(ippiCbYCr422ToBGR_8u_C2C4R(src.data(), 16, dst.data(), 31, {8, 1}, 255), ippStsStepErr);
    EXPECT_EQ(ippiCbYCr422ToBGR_8u_C2C4R(nullptr, 16, dst.data(), 32, {8, 1}, 255), ippStsNullPtrErr);
}

}  // namespace
