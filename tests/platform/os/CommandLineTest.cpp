/*
 * Checks that SplitCommandLine splits only on spaces and tabs and treats double quotes as
 * grouping, even inside a word or when left open, while shell signs, single quotes, backslashes
 * and any bytes pass through as plain text.
 */
#include "os/Process.h"

#include <gtest/gtest.h>

using multiviewer::os::SplitCommandLine;

TEST(SplitCommandLine, WordsQuotesAndNothingElse)
{
    const struct
    {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"--no-crash-handler", {"--no-crash-handler"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"two  words\" after", {"two  words", "after"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"pre\"fix suf\"fix", {"prefix suffix"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"$HOME ;|&*`x` 'q' \\", {"$HOME", ";|&*`x`", "'q'", "\\"}},
        {"\xC3\xA4\xFF", {"\xC3\xA4\xFF"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.words) << "'" << c.text << "'";
}
