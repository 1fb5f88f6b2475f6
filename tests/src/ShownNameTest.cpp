/*
 * Checks that ShownName returns names of up to kShownNameBytes bytes unchanged and cuts longer
 * ones back to a whole UTF-8 character before adding the ellipsis bytes. The cases sit in one
 * table, and each failure prints its what text.
 */
#include <gtest/gtest.h>

#include <string>

#include "ShownName.h"

namespace multiviewer
{
namespace
{

TEST(ShownName, KeepsNamesUpToTheBoundAndCutsLongerOnesAtACharacterWithAnEllipsis)
{
    const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case
    {
        const char* what;
        std::string name;
        std::string expected;
    };
    // The result may be longer than the bound, because the ellipsis comes after the kept bytes.
    // Worked case: kShownNameBytes - 3 is 253 "a"s, and the 3-byte euro then ends exactly at byte
    // 256, so the euro stays and only the "b" gives way to the ellipsis.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Studio A", "Studio A"},
        {"exactly the bound", std::string(kShownNameBytes, 'a'), std::string(kShownNameBytes, 'a')},
        {"one byte over", std::string(kShownNameBytes + 1, 'a'), std::string(kShownNameBytes, 'a') + ellipsis},
        // 254 bytes of "a", then euros: the euro at bytes 254-256 would be cut, so it goes whole.
        {"a character across the bound", std::string(kShownNameBytes - 2, 'a') + euro + euro,
         std::string(kShownNameBytes - 2, 'a') + ellipsis},
        {"a character ending at the bound", std::string(kShownNameBytes - 3, 'a') + euro + "b",
         std::string(kShownNameBytes - 3, 'a') + euro + ellipsis},
        {"ten megabytes", std::string(10'000'000, 'x'), std::string(kShownNameBytes, 'x') + ellipsis},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShownName(c.name), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace multiviewer
