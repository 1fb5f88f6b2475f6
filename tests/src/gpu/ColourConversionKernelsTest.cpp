// The UYVY and RGBA conversions against golden values and against the BT.2020 full-range
// formulas evaluated in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CudaKernels.h"
#include "EmulatedCuda.h"
#include "GpuTestBuffers.h"

namespace multiviewer
{
namespace
{

using testing::GpuArray;

// Each uchar4 holds one UYVY pair, which is two pixels. The destination is therefore twice as
// long, and the launch gets the pixel count, so pixels 2i and 2i+1 of the result come from pair i.
std::vector<uchar4> ToRgb(const std::vector<uchar4>& pairs)
{
    GpuArray<uchar4> source(pairs);
    GpuArray<uchar4> destination(std::vector<uchar4>(pairs.size() * 2));
    EXPECT_EQ(
        LaunchConvertUYVYToRGB(nullptr, static_cast<int>(pairs.size() * 2), source.Device(), destination.Device()),
        cudaSuccess);
    return destination.Read();
}

// The destination holds one uchar4 per pixel pair, while the launch gets the pixel count; callers
// pass an even number of pixels.
std::vector<uchar4> ToUyvy(const std::vector<uchar4>& pixels)
{
    GpuArray<uchar4> source(pixels);
    GpuArray<uchar4> destination(std::vector<uchar4>(pixels.size() / 2));
    EXPECT_EQ(LaunchConvertRGBToUYVY(nullptr, static_cast<int>(pixels.size()), source.Device(), destination.Device()),
              cudaSuccess);
    return destination.Read();
}

// A byte the kernels compute in single precision matches the double-precision value truncated
// and clamped, or lies one step off where that value is within 0.001 of an integer.
::testing::AssertionResult MatchesFormula(int seen, double exact)
{
    // For example, 245.9995 truncates to 245 and lies near 246, so 244, 245 and 246 all pass;
    // 300.2 clamps to 255 and only 255 passes.
    const double clamped = std::fmin(std::fmax(std::trunc(exact), 0.0), 255.0);
    const double nearest = std::round(exact);
    // The bounds on nearest stop the one-step slack where clamping has pinned a value far out of
    // range: -5.0 clamps to 0 with nearest -5, so only 0 passes.
    const bool nearInteger = std::fabs(exact - nearest) < 0.001 && nearest >= 0 && nearest <= 256;
    if (seen == clamped || (nearInteger && std::fabs(seen - clamped) == 1))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen << " where the formula gives " << exact;
}

class ColourConversionTest : public ::testing::Test
{
protected:
    // Made again for each test by the fixture, so every test runs on its own CEmulatedCuda.
    CEmulatedCuda m_cuda;
};

TEST_F(ColourConversionTest, UyvyToRgbaGoldenValues)
{
    // For pair {90, 81, 240, 81}, u = -38 and v = 112: R = 81 + 165.17, G = 81 + 6.25 - 64.00 and
    // B = 81 - 71.49, truncated to 246, 23 and 9.
    const struct
    {
        uchar4 pair;  // Cb, Y0, Cr, Y1
        uchar4 first, second;
    } cases[] = {
        // Video-range luma passes through unchanged.
        {{128, 16, 128, 235}, {16, 16, 16, 255}, {235, 235, 235, 255}},
        {{90, 81, 240, 81}, {246, 23, 9, 255}, {246, 23, 9, 255}},
        // Out-of-range results are truncated, then clamped.
        {{255, 128, 0, 200}, {0, 180, 255, 255}, {11, 252, 255, 255}},
    };
    // All cases go through one launch, so a wrong pair-to-pixel index shows up as a mismatch in a
    // later case.
    std::vector<uchar4> pairs;
    for (const auto& c : cases)
        pairs.push_back(c.pair);
    const std::vector<uchar4> rgba = ToRgb(pairs);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(rgba[2 * i], cases[i].first) << "case " << i;
        EXPECT_EQ(rgba[2 * i + 1], cases[i].second) << "case " << i;
    }
}

TEST_F(ColourConversionTest, RgbaToUyvyGoldenValues)
{
    // Red 255 gives Y = 0.2627 × 255 = 66.99, truncated to 66, and Cr = 127.49 + 128 = 255.49,
    // truncated to 255. In the last case the mean colour (127.5, 0, 127.5) gives Cb 173.95 → 173
    // and Cr 186.6 → 186.
    const struct
    {
        uchar4 first, second;
        uchar4 pair;  // Cb, Y0, Cr, Y1
    } cases[] = {
        {{255, 0, 0, 255}, {255, 0, 0, 255}, {92, 66, 255, 66}},
        {{254, 0, 0, 255}, {254, 0, 0, 255}, {92, 66, 254, 66}},       // the tally red
        {{16, 255, 16, 255}, {16, 255, 16, 255}, {41, 178, 18, 178}},  // the tally green
        // The chroma comes from the pair's mean; alpha is ignored.
        {{255, 0, 0, 0}, {0, 0, 255, 17}, {173, 66, 186, 15}},
    };
    // Both pixels of a case are pushed in order, so pair i covers pixels 2i and 2i+1.
    std::vector<uchar4> pixels;
    for (const auto& c : cases)
    {
        pixels.push_back(c.first);
        pixels.push_back(c.second);
    }
    const std::vector<uchar4> uyvy = ToUyvy(pixels);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(uyvy[i], cases[i].pair) << "case " << i;
}

TEST_F(ColourConversionTest, UyvyToRgbaFollowsTheFormulaAcrossTheRange)
{
    std::vector<uchar4> pairs;
    // Steps of 15 reach 0 and 255 exactly, giving 18 values per channel and 5832 pairs; the second
    // luma 255 - y makes the two halves differ.
    for (int cb = 0; cb < 256; cb += 15)
        for (int y = 0; y < 256; y += 15)
            for (int cr = 0; cr < 256; cr += 15)
                pairs.push_back(uchar4{static_cast<unsigned char>(cb), static_cast<unsigned char>(y),
                                       static_cast<unsigned char>(cr), static_cast<unsigned char>(255 - y)});
    const std::vector<uchar4> rgba = ToRgb(pairs);
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        // Chroma is centred on 128 before the formula weights apply; both pixels of the pair share
        // u and v.
        const double u = pairs[i].x - 128.0, v = pairs[i].z - 128.0;
        const int lumas[] = {pairs[i].y, pairs[i].w};
        for (int half = 0; half < 2; ++half)
        {
            const double y = lumas[half];
            const uchar4 seen = rgba[2 * i + half];
            ASSERT_TRUE(MatchesFormula(seen.x, y + 1.4747 * v)) << pairs[i];
            ASSERT_TRUE(MatchesFormula(seen.y, y - 0.16455314 * u - 0.57139188 * v)) << pairs[i];
            ASSERT_TRUE(MatchesFormula(seen.z, y + 1.8814 * u)) << pairs[i];
            // Alpha is always opaque whatever the input, since UYVY carries none.
            ASSERT_EQ(seen.w, 255);
        }
    }
}

TEST_F(ColourConversionTest, RgbaToUyvyFollowsTheFormulaAcrossTheRange)
{
    std::vector<uchar4> pixels;
    // Steps of 17 give 16 values per channel; the second pixel permutes and inverts channels so
    // the pair's mean differs from either pixel.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
            {
                pixels.push_back(uchar4{static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                        static_cast<unsigned char>(b), 255});
                pixels.push_back(uchar4{static_cast<unsigned char>(255 - g), static_cast<unsigned char>(b),
                                        static_cast<unsigned char>(r), 255});
            }
    const std::vector<uchar4> uyvy = ToUyvy(pixels);
    for (size_t t = 0; t < uyvy.size(); ++t)
    {
        const uchar4 p0 = pixels[2 * t], p1 = pixels[2 * t + 1];
        // Chroma uses the pair's mean, while each luma uses only its own pixel, as the checks
        // below show.
        const double r = (p0.x + p1.x) * 0.5, g = (p0.y + p1.y) * 0.5, b = (p0.z + p1.z) * 0.5;
        ASSERT_TRUE(MatchesFormula(uyvy[t].x, -0.13963006 * r - 0.36036992 * g + 0.5 * b + 128)) << p0 << p1;
        ASSERT_TRUE(MatchesFormula(uyvy[t].y, 0.2627 * p0.x + 0.678 * p0.y + 0.0593 * p0.z)) << p0;
        ASSERT_TRUE(MatchesFormula(uyvy[t].z, 0.49996611 * r - 0.45975453 * g - 0.040211570 * b + 128)) << p0 << p1;
        ASSERT_TRUE(MatchesFormula(uyvy[t].w, 0.2627 * p1.x + 0.678 * p1.y + 0.0593 * p1.z)) << p1;
    }
}

// Without a pixel pair there is nothing to convert: no launch, whose grid would wrap around to
// millions of blocks, and nothing written.
TEST_F(ColourConversionTest, NoPairNoLaunch)
{
    // A pattern the kernels would never produce from these inputs, so any write to the destination
    // shows.
    const uchar4 untouched{1, 2, 3, 4};
    GpuArray<uchar4> source(std::vector<uchar4>(2, uchar4{128, 16, 128, 16}));
    GpuArray<uchar4> destination(std::vector<uchar4>(2, untouched));
    // Zero pixels, a single pixel short of a pair, and a negative count must each return success
    // without launching.
    for (int pixels : {0, 1, -2})
    {
        EXPECT_EQ(LaunchConvertUYVYToRGB(nullptr, pixels, source.Device(), destination.Device()), cudaSuccess);
        EXPECT_EQ(LaunchConvertRGBToUYVY(nullptr, pixels, source.Device(), destination.Device()), cudaSuccess);
    }
    for (const uchar4& p : destination.Read())
        EXPECT_EQ(p, untouched);
}

}  // namespace
}  // namespace multiviewer
