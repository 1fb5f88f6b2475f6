// The wide row kernel of the linear resize against the plain one: both must give the same
// bytes for every geometry, whether the wide one takes blocks of 32, 16 or 8 destination bytes,
// meets a partial last block, a window moved left at the row's end or a resize it cannot do.
#include "Picture422.h"
#include "ResizeRows.h"

#include <gtest/gtest.h>
#include <ipp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

using Guard = GuardedBuffer::Guard;

// Describes one comparison: the source size, the region of it to resize, the destination size, and
// which side of the source gets the guard page.
struct KernelCase
{
    IppiSize src;
    IppiRect roi;
    IppiSize dst;
    Guard srcGuard;
};

// For example, "200x100+100+30 of 300x130 to 98x77".
std::string Describe(const KernelCase& c)
{
    return std::to_string(c.roi.width) + "x" + std::to_string(c.roi.height) + "+" + std::to_string(c.roi.x) + "+" +
           std::to_string(c.roi.y) + " of " + std::to_string(c.src.width) + "x" + std::to_string(c.src.height) +
           " to " + std::to_string(c.dst.width) + "x" + std::to_string(c.dst.height);
}

// The destination rows are wider than the region, and the bytes beyond it must stay as they were.
std::vector<Ipp8u> ResizeWith(bool wide, const Picture422& src, const KernelCase& c)
{
    // Each destination row gets 40 extra bytes of 0x5A after the region, and the kernels' results
    // are compared over the whole buffer, slack included.
    constexpr int kSlack = 40;
    const int dstStep = c.dst.width * 2 + kSlack;
    std::vector<Ipp8u> dst(static_cast<std::size_t>(dstStep) * c.dst.height, 0x5A);
    int bufferSize = 0;
    // The work buffer is exactly the queried size with a guard page after it, so a kernel that
    // uses more than it asked for faults.
    EXPECT_EQ(ippiResizeYCbCr422GetBufSize(c.roi, c.dst, IPPI_INTER_LINEAR, &bufferSize), ippStsNoErr);
    GuardedBuffer work(static_cast<std::size_t>(bufferSize), Guard::After);
    // The switch is global. It is set back to true below even if an EXPECT here failed, because
    // EXPECT does not return.
    ipp_detail::SetWideResizeEnabled(wide);
    EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(src.data(), c.src, src.step(), c.roi, dst.data(), dstStep, c.dst,
                                        IPPI_INTER_LINEAR, work.data()),
              ippStsNoErr);
    ipp_detail::SetWideResizeEnabled(true);
    return dst;
}

TEST(ResizeKernels, WideKernelGivesThePlainKernelsBytes)
{
    if (!ipp_detail::WideResizeAvailable())
        GTEST_SKIP() << "this processor has no wide kernel";
    // Covers halving, quartering, a third, a non-integer shrink from 1920 to 424, an enlargement,
    // odd destination sizes, a wide but short source, 64 to 62, a 50:1 shrink, and an offset
    // region inside a larger source.
    const KernelCase cases[] = {
        {{1920, 1080}, {0, 0, 1920, 1080}, {960, 540}, Guard::After},
        {{1920, 1080}, {0, 0, 1920, 1080}, {480, 270}, Guard::Before},
        {{1920, 1080}, {0, 0, 1920, 1080}, {424, 240}, Guard::After},
        {{1920, 1080}, {0, 0, 1920, 1080}, {640, 360}, Guard::After},
        {{1280, 720}, {0, 0, 1280, 720}, {1920, 1080}, Guard::After},
        {{1280, 720}, {0, 0, 1280, 720}, {958, 539}, Guard::Before},
        {{3840, 240}, {0, 0, 3840, 240}, {480, 30}, Guard::After},
        {{64, 6}, {0, 0, 64, 6}, {62, 5}, Guard::After},
        {{1000, 20}, {0, 0, 1000, 20}, {20, 7}, Guard::After},
        {{300, 130}, {100, 30, 200, 100}, {98, 77}, Guard::After},
    };
    // A fixed seed makes a failing geometry repeat with the same bytes.
    std::mt19937 random(7);
    for (const KernelCase& c : cases)
    {
        // The step equals the row width, so the random bytes fill the whole buffer.
        Picture422 src(c.src.width, c.src.height, c.src.width * 2, c.srcGuard);
        const std::size_t bytes = static_cast<std::size_t>(c.src.width) * 2 * c.src.height;
        for (std::size_t i = 0; i < bytes; ++i)
            src.data()[i] = static_cast<Ipp8u>(random());

        const std::vector<Ipp8u> wide = ResizeWith(true, src, c);
        const std::vector<Ipp8u> plain = ResizeWith(false, src, c);
        // The reported offset is the first differing byte of the destination buffer, slack
        // included.
        const auto mismatch = std::mismatch(wide.begin(), wide.end(), plain.begin());
        EXPECT_TRUE(mismatch.first == wide.end())
            << Describe(c) << ": first difference at byte " << (mismatch.first - wide.begin());
    }
}

// The work buffer keeps the tables of its last geometry: a call with another geometry, or after
// the caller wrote over the buffer, must not use them.
TEST(ResizeKernels, WorkBufferTablesFollowTheGeometryAndSurviveBeingOverwritten)
{
    std::mt19937 random(11);
    Picture422 small(1280, 720, 1280 * 2, Guard::After);
    Picture422 large(1920, 1080, 1920 * 2, Guard::After);
    for (Picture422* src : {&small, &large})
        for (int i = 0; i < src->width() * 2 * src->height(); ++i)
            src->data()[i] = static_cast<Ipp8u>(random());
    // A job pairs a source picture with its region and the destination size.
    struct Job
    {
        Picture422* src;
        IppiRect roi;
        IppiSize size;
    };
    // The second job differs from the first only in the source height, the tables of whose rows
    // stay inside the second source.
    const Job jobs[] = {{&large, {0, 0, 1920, 540}, {960, 540}},
                        {&large, {0, 0, 1920, 1080}, {960, 540}},
                        {&small, {0, 0, 1280, 720}, {960, 540}},
                        {&large, {0, 0, 1920, 1080}, {424, 240}},
                        {&large, {0, 0, 1920, 1080}, {1918, 1080}}};
    const auto bufferSize = [](const Job& job) {
        int bytes = 0;
        EXPECT_EQ(ippiResizeYCbCr422GetBufSize(job.roi, job.size, IPPI_INTER_LINEAR, &bytes), ippStsNoErr);
        return bytes;
    };
    // The shared buffer has the largest queried size, so every job fits in it.
    int largest = 0;
    for (const Job& job : jobs)
        largest = std::max(largest, bufferSize(job));
    const auto resize = [](const Job& job, Ipp8u* work) {
        std::vector<Ipp8u> dst(static_cast<std::size_t>(job.size.width) * 2 * job.size.height);
        const IppiSize srcSize{job.src->width(), job.src->height()};
        EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(job.src->data(), srcSize, job.src->step(), job.roi, dst.data(),
                                            job.size.width * 2, job.size, IPPI_INTER_LINEAR, work),
                  ippStsNoErr);
        return dst;
    };
    // A new vector of exactly the job's size starts zeroed and holds no tables from an earlier
    // call.
    const auto fresh = [&](const Job& job) {
        std::vector<Ipp8u> work(static_cast<std::size_t>(bufferSize(job)));
        return resize(job, work.data());
    };

    std::vector<Ipp8u> shared(static_cast<std::size_t>(largest));
    // The jobs run in order on the one shared buffer, each after the previous job's geometry, and
    // each must match its fresh result.
    for (const Job& job : jobs)
        EXPECT_TRUE(resize(job, shared.data()) == fresh(job))
            << job.roi.width << "x" << job.roi.height << " to " << job.size.width << "x" << job.size.height;

    // Every byte after the first 64 becomes 0xFF. jobs[4] is the job that last used the buffer, so
    // its geometry matches the stored one, and only the overwrite can make its result differ.
    std::fill(shared.begin() + 64, shared.end(), Ipp8u{0xFF});
    EXPECT_TRUE(resize(jobs[4], shared.data()) == fresh(jobs[4])) << "after the buffer was overwritten";
}

// A CbYCr source resizes to what its reordered YCbCr copy gives, with either kernel and either
// interpolation.
TEST(ResizeKernels, CbYCrSourceGivesTheResultOfItsReorderedCopy)
{
    struct Case
    {
        IppiSize src;
        IppiSize dst;
        int interpolation;
    };
    // Three linear geometries from the wide-kernel cases, plus one nearest-neighbour enlargement
    // from 16 × 9.
    const Case cases[] = {{{1920, 1080}, {480, 270}, IPPI_INTER_LINEAR},
                          {{1280, 720}, {958, 539}, IPPI_INTER_LINEAR},
                          {{1000, 20}, {20, 7}, IPPI_INTER_LINEAR},
                          {{16, 9}, {424, 240}, IPPI_INTER_NN}};
    std::mt19937 random(5);
    for (const Case& c : cases)
    {
        Picture422 cbYCr(c.src.width, c.src.height, c.src.width * 2, Guard::After);
        // The copy is guarded before and the original after, so a read past either end of the two
        // sources faults.
        Picture422 yCbCr(c.src.width, c.src.height, c.src.width * 2, Guard::Before);
        const std::size_t bytes = static_cast<std::size_t>(c.src.width) * 2 * c.src.height;
        for (std::size_t i = 0; i < bytes; ++i)
            cbYCr.data()[i] = static_cast<Ipp8u>(random());
        ASSERT_EQ(ippiCbYCr422ToYCbCr422_8u_C2R(cbYCr.data(), cbYCr.step(), yCbCr.data(), yCbCr.step(), c.src),
                  ippStsNoErr);
        const IppiRect roi{0, 0, c.src.width, c.src.height};
        int bufferSize = 0;
        ASSERT_EQ(ippiResizeYCbCr422GetBufSize(roi, c.dst, c.interpolation, &bufferSize), ippStsNoErr);
        // Both kernels run. The two resizes share one guarded work buffer of the queried size, so
        // the second runs after the first has filled it.
        for (const bool wide : {true, false})
        {
            ipp_detail::SetWideResizeEnabled(wide);
            std::vector<Ipp8u> fromCbYCr(static_cast<std::size_t>(c.dst.width) * 2 * c.dst.height);
            std::vector<Ipp8u> fromYCbCr(fromCbYCr.size());
            GuardedBuffer work(static_cast<std::size_t>(bufferSize), Guard::After);
            EXPECT_EQ(ippiResizeCbYCr422ToYCbCr422_8u_C2R(cbYCr.data(), c.src, cbYCr.step(), roi, fromCbYCr.data(),
                                                          c.dst.width * 2, c.dst, c.interpolation, work.data()),
                      ippStsNoErr);
            EXPECT_EQ(ippiResizeYCbCr422_8u_C2R(yCbCr.data(), c.src, yCbCr.step(), roi, fromYCbCr.data(),
                                                c.dst.width * 2, c.dst, c.interpolation, work.data()),
                      ippStsNoErr);
            EXPECT_TRUE(fromCbYCr == fromYCbCr) << c.src.width << " to " << c.dst.width << (wide ? " wide" : " plain");
        }
        // Restores the switch to true so that later tests run with the wide kernel enabled.
        ipp_detail::SetWideResizeEnabled(true);
    }
}

}  // namespace
