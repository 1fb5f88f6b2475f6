/*
 * Table tests for DecodeUtf8, showing which parts of ill-formed input each become a replacement
 * character, and for Utf8Prefix, which trims to a byte limit without splitting a character.
 */
#include <gtest/gtest.h>

#include "Utf8.h"

namespace multiviewer
{
namespace
{

TEST(DecodeUtf8, DecodesWellFormedTextAndReplacesEachIllFormedPart)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::u32string expected;
    };
    // Overlong, surrogate and out-of-range sequences give one replacement per byte, while a
    // sequence cut short gives one for the whole cut part.
    const Case cases[] = {
        {"ascii", "CAM 2", U"CAM 2"},
        {"two-byte", "Cam\xC3\xA9ra", U"Caméra"},
        {"three-byte", "\xE2\x82\xAC", U"€"},
        {"four-byte", "\xF0\x9F\x8E\xA5", U"\U0001F3A5"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"cut off at the end", "a\xE2\x82", U"a\uFFFD"},
        {"cut off by ascii",
         "\xE2\x82"
         "a",
         U"\uFFFDa"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"latin-1 byte", "Cam\xE9ra", U"Cam\uFFFDra"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecodeUtf8(c.text), c.expected) << c.name;
    }
}

TEST(Utf8Prefix, CutsBetweenCharactersOnly)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5";  // a, é, €, and a four-byte character
    // Limits inside a character round down to the last whole one: 5 keeps 3 bytes, because the
    // euro sign spans bytes 3 to 5 and needs a limit of 6.
    const struct
    {
        std::size_t maxBytes;
        std::string_view expected;
    } cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"},
        {3, "a\xC3\xA9"},
        {5, "a\xC3\xA9"},
        {6, "a\xC3\xA9\xE2\x82\xAC"},
        {9, "a\xC3\xA9\xE2\x82\xAC"},
        {10, text},
        {100, text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Prefix(text, c.maxBytes), c.expected) << c.maxBytes;
    // A run of stray continuation bytes: the cut goes back three bytes at most.
    EXPECT_EQ(Utf8Prefix("\x80\x80\x80\x80\x80", 4), "\x80");
}

}  // namespace
}  // namespace multiviewer
