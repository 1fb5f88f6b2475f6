/*
 * Checks that IPP initialises and reports a non-empty name and version. Also checks that
 * ippsMalloc_8u returns 64-byte-aligned blocks whose first and last requested bytes can be
 * written, and returns null for zero or negative lengths.
 */
#include <gtest/gtest.h>
#include <ipp.h>

#include <cstdint>
#include <string>

namespace
{

TEST(Core, StartsAndNamesItself)
{
    EXPECT_EQ(ippInit(), ippStsNoErr);
    const IppLibraryVersion* version = ippiGetLibVersion();
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(std::string(version->Name).empty());
    EXPECT_FALSE(std::string(version->Version).empty());
}

TEST(Core, ScratchMemoryIsAlignedAndEmptyRequestsGetNothing)
{
    for (const int length : {1, 63, 64, 1000, 1920 * 1080 * 2})
    {
        Ipp8u* memory = ippsMalloc_8u(length);
        ASSERT_NE(memory, nullptr) << length;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0u) << length;
        memory[0] = 1;
        memory[length - 1] = 2;
        ippsFree(memory);
    }
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
    ippsFree(nullptr);
}

}  // namespace
