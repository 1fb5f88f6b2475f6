#include "VirtualFileSystem.h"

#include <gtest/gtest.h>
#include <random>

using multiviewer::NormalizePath;

namespace
{

struct PathCase
{
    std::string path;
    std::string expected;
};

TEST(NormalizePath, GivesTheLookupFormOrEmpty)
{
    const PathCase cases[] = {
        {"gui/view/overview.rml", "gui/view/overview.rml"},
        {"/gui//view/./overview.rml", "gui/view/overview.rml"},
        {"gui/view/../img/x.svg", "gui/img/x.svg"},
        {"./gui", "gui"},
        {"gui/", "gui/"},
        {"a/..", "a/"},
        {"a/../", ""},
        {"a/b/../../c", "c"},
        {"a/./../x", "x"},
        // Above the root.
        {"../x", ""},
        {"gui/../../x", ""},
        {"/../x", ""},
        // Drive letters, backslashes and the other forbidden characters, wherever they stand.
        {"c:/x", ""},
        {"C:\\data\\x", ""},
        {"gui\\view\\x.rml", ""},
        {"gui/x.rml\\", ""},
        {"gui/x?.rml", ""},
        {"gui/*.rml", ""},
        {"gui/\"x\"", ""},
        {"gui/<x>", ""},
        {"gui/x|y", ""},
        // Hidden names lose their leading dots; dots inside or at the end of a name stay.
        {"gui/.hidden", "gui/hidden"},
        {".hidden", "hidden"},
        {"gui/..hidden", "gui/hidden"},
        {".../x", "x"},
        {"file.txt", "file.txt"},
        {"a..b", "a..b"},
        {"x.", "x."},
        {"gui/x./y", "gui/x./y"},
        // Nothing left.
        {".", ""},
        {"..", ""},
        {"", ""},
        {"/", ""},
        {"./", ""},
        {"//./", ""},
        // Bytes above 127 are ordinary name bytes.
        {"gui/caf\xC3\xA9.rml", "gui/caf\xC3\xA9.rml"},
        {"\xFF/\x80", "\xFF/\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizePath(c.path), c.expected) << "path: " << c.path;
}

TEST(NormalizePath, LeavesANormalisedPathUnchanged)
{
    // Random paths over the bytes that matter: separators, dots, a forbidden byte, letters.
    const std::string alphabet = "//..ab\\\xE9";
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int i = 0; i < 20000; ++i)
    {
        std::string path;
        for (int n = length(random); n > 0; --n)
            path += alphabet[pick(random)];
        const std::string once = NormalizePath(path);
        ASSERT_EQ(NormalizePath(once), once) << "path: " << path;
        ASSERT_EQ(once.find("//"), std::string::npos) << "path: " << path;
        ASSERT_NE(once.rfind('/', 0), 0u) << "path: " << path;
        ASSERT_EQ(once.find("/."), std::string::npos) << "path: " << path;
    }
}

}  // namespace
