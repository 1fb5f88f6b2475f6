/*
 * Checks nppiResize_8u_C4R_Ctx on four-byte pixels under emulated CUDA. CDevicePicture uploads
 * padded pictures whose source pixels record their own coordinates, so every destination pixel
 * shows which source pixel it came from. NearestSource predicts that mapping in floating point,
 * apart from the resize's own arithmetic. The tests cover many size pairs, clipping of both
 * rectangles, refusals that leave the destination untouched, and a failed kernel launch reported
 * as an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <npp.h>

#include "EmulatedCuda.h"

namespace
{

// A device picture of 4-byte pixels whose rows are padded beyond the width; pixel (x, y) of a
// source holds (x, y, tag, 255), and every byte of a destination starts as 0xee.
class CDevicePicture
{
public:
    // The step is in bytes, (width + padding) * 4; for a width of 5 with padding 3 it is 32.
    CDevicePicture(int width, int height, int padding) : m_width(width), m_height(height), m_step((width + padding) * 4)
    {
        cudaMalloc(&m_pixels, static_cast<size_t>(m_step) * height);
        // 0xee marks every byte, including the padding, so any byte the resize did not write can
        // be told apart.
        std::vector<uint8_t> bytes(static_cast<size_t>(m_step) * height, 0xee);
        cudaMemcpy(m_pixels, bytes.data(), bytes.size(), cudaMemcpyHostToDevice);
    }
    ~CDevicePicture() { cudaFree(m_pixels); }

    void FillWithCoordinates(uint8_t tag)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(m_step) * m_height, 0xee);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
            {
                // Rows start at multiples of the step and not of the width, so the padding keeps
                // its 0xee.
                uint8_t* pixel = &bytes[static_cast<size_t>(y) * m_step + x * 4];
                // Coordinates are stored as single bytes; every picture in these tests stays far
                // below 256 on both sides.
                pixel[0] = static_cast<uint8_t>(x), pixel[1] = static_cast<uint8_t>(y), pixel[2] = tag, pixel[3] = 255;
            }
        cudaMemcpy(m_pixels, bytes.data(), bytes.size(), cudaMemcpyHostToDevice);
    }

    std::vector<uint8_t> Bytes() const
    {
        // The copy covers the whole padded buffer, so padding can be checked as well.
        std::vector<uint8_t> bytes(static_cast<size_t>(m_step) * m_height);
        cudaMemcpy(bytes.data(), m_pixels, bytes.size(), cudaMemcpyDeviceToHost);
        return bytes;
    }

    Npp8u* Pixels() const { return static_cast<Npp8u*>(m_pixels); }
    int Step() const { return m_step; }
    NppiSize Size() const { return {m_width, m_height}; }

private:
    int m_width, m_height, m_step;
    void* m_pixels = nullptr;
};

NppStreamContext DefaultStream()
{
    // A value-initialised context, with every field zero.
    NppStreamContext context{};
    return context;
}

// The source pixel whose centre lies nearest to destination pixel d's centre, computed apart
// from the layer's integer formula.
int NearestSource(int d, int sourceCount, int destinationCount)
{
    // For example d = 1 with 16 source and 7 destination pixels gives floor(1.5 * 16 / 7) =
    // floor(3.43) = 3.
    return static_cast<int>(std::floor((d + 0.5) * sourceCount / destinationCount));
}

TEST(NppResize, NearestNeighbourMapsPixelCentresForEverySizePair)
{
    CEmulatedCuda cuda;
    // The pairs cover an equal size, halving, enlarging, uneven ratios both ways and a single
    // pixel spread over 4x3.
    const NppiSize sizes[][2] = {{{5, 3}, {5, 3}},  {{4, 4}, {2, 2}}, {{2, 2}, {7, 5}},
                                 {{16, 9}, {7, 4}}, {{3, 8}, {9, 3}}, {{1, 1}, {4, 3}}};
    for (const auto& [sourceSize, destinationSize] : sizes)
    {
        CDevicePicture source(sourceSize.width, sourceSize.height, 3);
        source.FillWithCoordinates(7);
        CDevicePicture destination(destinationSize.width, destinationSize.height, 2);
        // Both rectangles cover their whole pictures, so only the scale decides the mapping.
        ASSERT_EQ(nppiResize_8u_C4R_Ctx(
                      source.Pixels(), source.Step(), sourceSize, {0, 0, sourceSize.width, sourceSize.height},
                      destination.Pixels(), destination.Step(), destinationSize,
                      {0, 0, destinationSize.width, destinationSize.height}, NPPI_INTER_NN, DefaultStream()),
                  NPP_SUCCESS);
        const std::vector<uint8_t> bytes = destination.Bytes();
        for (int y = 0; y < destinationSize.height; ++y)
        {
            for (int x = 0; x < destinationSize.width; ++x)
            {
                const uint8_t* pixel = &bytes[static_cast<size_t>(y) * destination.Step() + x * 4];
                ASSERT_EQ(pixel[0], NearestSource(x, sourceSize.width, destinationSize.width)) << x << "," << y;
                ASSERT_EQ(pixel[1], NearestSource(y, sourceSize.height, destinationSize.height)) << x << "," << y;
                ASSERT_EQ(pixel[2], 7);
            }
            // The bytes from width * 4 to the step are row padding, and the resize must leave them
            // alone.
            for (int x = destinationSize.width * 4; x < destination.Step(); ++x)
                ASSERT_EQ(bytes[static_cast<size_t>(y) * destination.Step() + x], 0xee) << "row padding untouched";
        }
    }
}

TEST(NppResize, RectanglesAreClippedToTheirPictures)
{
    CEmulatedCuda cuda;
    CDevicePicture source(8, 8, 0);
    source.FillWithCoordinates(1);
    CDevicePicture destination(6, 4, 0);
    // Source rectangle (4, 2, 8, 8) clips to (4, 2, 4, 6); destination rectangle (-2, 1, 8, 6)
    // keeps its scale and writes only columns 0 to 5 of rows 1 to 3.
    ASSERT_EQ(nppiResize_8u_C4R_Ctx(source.Pixels(), source.Step(), source.Size(), {4, 2, 8, 8}, destination.Pixels(),
                                    destination.Step(), destination.Size(), {-2, 1, 8, 6}, NPPI_INTER_NN,
                                    DefaultStream()),
              NPP_SUCCESS);
    const std::vector<uint8_t> bytes = destination.Bytes();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const uint8_t* pixel = &bytes[static_cast<size_t>(y) * destination.Step() + x * 4];
            if (y == 0)
            {
                // Any source pixel has 255 in its last byte, so a write anywhere in row 0 would
                // change this byte.
                EXPECT_EQ(pixel[3], 0xee) << "row 0 lies above the destination rectangle";
                continue;
            }
            // The destination rectangle starts two columns left of the picture, so column x is
            // rectangle column x + 2, mapped 4 over 8; x = 0 gives 4 + floor(2.5 * 4 / 8) = 5.
            EXPECT_EQ(pixel[0], 4 + NearestSource(x + 2, 4, 8)) << x << "," << y;
            // Heights 6 over 6 map one to one, so destination row 1 reads source row 2.
            EXPECT_EQ(pixel[1], 2 + NearestSource(y - 1, 6, 6)) << x << "," << y;
        }
}

TEST(NppResize, RefusesWhatItCannotDoAndWritesNothing)
{
    CEmulatedCuda cuda;
    CDevicePicture source(4, 4, 0);
    CDevicePicture destination(4, 4, 0);
    const NppiSize size{4, 4};
    const NppiRect whole{0, 0, 4, 4};
    struct Case
    {
        const char* What;
        NppStatus Status;
        NppStatus Expected;
    };
    // The destination size and the stream are fixed here; each call runs while the array below is
    // built, so all the resizes are done before any status is checked.
    auto resize = [&](const Npp8u* from, int fromStep, NppiSize fromSize, NppiRect fromRect, Npp8u* to, int toStep,
                      NppiRect toRect, int mode) {
        return nppiResize_8u_C4R_Ctx(from, fromStep, fromSize, fromRect, to, toStep, size, toRect, mode,
                                     DefaultStream());
    };
    const Case cases[] = {
        {"no source", resize(nullptr, 16, size, whole, destination.Pixels(), 16, whole, NPPI_INTER_NN),
         NPP_NULL_POINTER_ERROR},
        {"no destination", resize(source.Pixels(), 16, size, whole, nullptr, 16, whole, NPPI_INTER_NN),
         NPP_NULL_POINTER_ERROR},
        {"empty source picture", resize(source.Pixels(), 16, {0, 4}, whole, destination.Pixels(), 16, whole, 1),
         NPP_SIZE_ERROR},
        {"empty destination rectangle",
         resize(source.Pixels(), 16, size, whole, destination.Pixels(), 16, {0, 0, 4, 0}, 1), NPP_SIZE_ERROR},
        {"source rectangle outside the picture",
         resize(source.Pixels(), 16, size, {4, 0, 2, 2}, destination.Pixels(), 16, whole, 1), NPP_SIZE_ERROR},
        {"source step shorter than a row", resize(source.Pixels(), 12, size, whole, destination.Pixels(), 16, whole, 1),
         NPP_STEP_ERROR},
        {"destination step shorter than a row",
         resize(source.Pixels(), 16, size, whole, destination.Pixels(), 15, whole, 1), NPP_STEP_ERROR},
        {"linear interpolation",
         resize(source.Pixels(), 16, size, whole, destination.Pixels(), 16, whole, NPPI_INTER_LINEAR),
         NPP_INTERPOLATION_ERROR},
        {"destination rectangle outside the picture",
         resize(source.Pixels(), 16, size, whole, destination.Pixels(), 16, {4, 4, 2, 2}, 1),
         NPP_WRONG_INTERSECTION_ROI_WARNING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Status, c.Expected) << c.What;
    // The destination was never filled, so all 4 * 4 * 4 = 64 bytes must still hold the
    // constructor's 0xee after all nine calls.
    EXPECT_EQ(destination.Bytes(), std::vector<uint8_t>(64, 0xee));

    // The emulated kernel launch now reports a launch failure, which the resize must pass on as a
    // kernel execution error.
    mvcuemu::FailCall("cudaLaunchKernel", cudaErrorLaunchFailure);
    EXPECT_EQ(resize(source.Pixels(), 16, size, whole, destination.Pixels(), 16, whole, 1),
              NPP_CUDA_KERNEL_EXECUTION_ERROR);
}

}  // namespace
