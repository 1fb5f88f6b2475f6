/*
 * Checks that CleanSessionName trims names, lowercases ASCII, turns path and reserved characters
 * into underscores and keeps other bytes. It refuses blank names and those that trim to . or ..,
 * while ... is kept.
 */
#include "SessionName.h"

#include <gtest/gtest.h>

using multiviewer::CleanSessionName;

TEST(SessionName, CleaningAndRefusal)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"alpha", "alpha"},
        {"  Studio A/B: Live?\t", "studio a_b_ live_"},
        {"\\/:?\"<>|*", "_________"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"..\\x", ".._x"},
        {"Caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},  // bytes beyond ASCII stay as they are
        {"a.b", "a.b"},
        {"...", "..."},
        {"", std::nullopt},
        {" \t\r\n ", std::nullopt},
        {".", std::nullopt},
        {" .. ", std::nullopt},
    };
    for (const auto& [typed, expected] : cases)
    {
        SCOPED_TRACE(typed);
        EXPECT_EQ(CleanSessionName(typed), expected);
    }
}
