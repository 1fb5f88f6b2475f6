/*
 * Pins down the string helpers with table cases, and each failure names its input. Most tables mix
 * in kNonAscii to show that bytes above 127, negative as a plain char, pass through splitting,
 * replacing, case change and trimming unchanged. The last test checks the timestamp's format and
 * that it falls between two clock readings.
 */
#include "StringHelpers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using namespace multiviewer;

namespace
{

// "Ä" in UTF-8, then bytes that are negative as a plain char.
const std::string kNonAscii = "\xC3\x84\x80\xA0\xFF";

}  // namespace

TEST(StringHelpers, SplitKeepsEmptyPiecesButNoTrailingOne)
{
    const struct
    {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"", {}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
        {"no delimiter", {"no delimiter"}},
        {kNonAscii + "," + kNonAscii, {kNonAscii, kNonAscii}},
    };
    // "," yields one empty piece, the one before the comma; the empty piece after it is dropped.
    // An empty text yields no pieces at all.
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text, ','), c.pieces) << "'" << c.text << "'";
}

TEST(StringHelpers, SplitIntoAppends)
{
    std::vector<std::string> pieces{"kept"};
    // SplitInto keeps what the vector already holds and appends after it.
    SplitInto("a/b", '/', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST(StringHelpers, EndsWith)
{
    const struct
    {
        std::string text;
        std::string suffix;
        bool expected;
    } cases[] = {
        {"session.json", ".json", true}, {"session.json", "", true},        {"", "", true},
        {"json", "session.json", false}, {"session.jsonx", ".json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsWith(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
}

TEST(StringHelpers, ReplaceAllReplacesNonOverlappingOccurrencesFromTheLeft)
{
    const struct
    {
        std::string text;
        std::string pattern;
        std::string replacement;
        std::string expected;
    } cases[] = {
        {"a&b&c", "&", "&amp;", "a&amp;b&amp;c"},
        {"a&b&c", "", "&amp;", "a&b&c"},
        {"abc", "x", "y", "abc"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"&&", "&", "", ""},
        {kNonAscii + "<", "<", "&lt;", kNonAscii + "&lt;"},
    };
    // Matching runs left to right on the original text. "aaa" with "aa" consumes bytes 0 and 1,
    // and the lone last "a" cannot match, giving "ba". Inserted text is never rescanned, so
    // replacing "a" with "aa" stops at "aaaa". An empty pattern changes nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

TEST(StringHelpers, ReplaceCharsChangesEveryByteOfTheSet)
{
    std::string text = "a/b:c";
    // ReplaceChars changes the string in place and returns a reference to that same string, which
    // is checked by address.
    EXPECT_EQ(&ReplaceChars(text, '_', "/:"), &text);
    EXPECT_EQ(text, "a_b_c");

    std::string name = "a\\b/c:d?e\"f<g>h|i*j" + kNonAscii;
    EXPECT_EQ(ReplaceChars(name, '_', "\\/:?\"<>|*"), "a_b_c_d_e_f_g_h_i_j" + kNonAscii);
}

TEST(StringHelpers, CaseChangesOnlyAsciiLetters)
{
    const struct
    {
        std::string text;
        std::string lower;
        std::string upper;
    } cases[] = {
        {"Studio B-12", "studio b-12", "STUDIO B-12"},
        {kNonAscii + "aZ", kNonAscii + "az", kNonAscii + "AZ"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        std::string lower = c.text;
        std::string upper = c.text;
        // ToLower and ToUpper change their argument, so each gets its own copy of the text.
        EXPECT_EQ(ToLower(lower), c.lower);
        EXPECT_EQ(ToUpper(upper), c.upper);
    }
}

TEST(StringHelpers, TrimRemovesAsciiWhiteSpaceAtBothEnds)
{
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {"     ", ""},
        {"", ""},
        {" \t\r\n a b \v\f", "a b"},
        {"x", "x"},
        // No-break space and next-line as single bytes are not white space in UTF-8 text.
        {"\xA0x\x85", "\xA0x\x85"},
        {" " + kNonAscii + " ", kNonAscii},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        // Trim works in place on a copy, so c.text stays available for the failure message.
        EXPECT_EQ(Trim(text), c.expected) << "'" << c.text << "'";
    }
}

TEST(StringHelpers, TimestampIsTheCurrentLocalTime)
{
    const std::time_t before = std::time(nullptr);
    const std::string stamp = GetTimestampString();
    const std::time_t after = std::time(nullptr);

    // Day-month-year, then hour-minute-second, separated by dashes, with zero-padded fields.
    ASSERT_TRUE(std::regex_match(stamp, std::regex(R"([0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}-[0-9]{2}-[0-9]{2})")))
        << stamp;
    std::tm parsed{};
    ASSERT_NE(strptime(stamp.c_str(), "%d-%m-%Y %H-%M-%S", &parsed), nullptr);
    // The stamp carries no daylight-saving flag; -1 lets mktime decide it, so a summer stamp does
    // not come out an hour off.
    parsed.tm_isdst = -1;
    const std::time_t stampTime = std::mktime(&parsed);
    // Both the stamp and std::time have whole-second resolution, so the stamp lies within [before,
    // after].
    EXPECT_GE(stampTime, before);
    EXPECT_LE(stampTime, after);
}
