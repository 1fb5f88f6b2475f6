/*
 * Finds tally state in metadata text by plain substring search: text without "tally" gives
 * nothing, and otherwise each attribute's value is cut at the next quote and compared with TRUE,
 * ignoring case.
 */
#include "TallyMetadata.h"

#include <cctype>

namespace multiviewer
{
namespace
{

// The text after `attribute="` up to the next quote or the end; nothing when it is absent.
std::optional<std::string_view> AttributeValue(std::string_view text, std::string_view attribute)
{
    const size_t start = text.find(attribute);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = text.substr(start + attribute.size());
    // With no closing quote, find gives npos and substr keeps the rest; on_program="tRuE" yields
    // tRuE, which IsTrue accepts.
    return rest.substr(0, rest.find('"'));
}

bool IsTrue(std::optional<std::string_view> value)
{
    constexpr std::string_view kTrue = "TRUE";
    if (!value || value->size() != kTrue.size())
        return false;
    for (size_t i = 0; i < kTrue.size(); ++i)
    {
        if (std::toupper(static_cast<unsigned char>((*value)[i])) != kTrue[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<TallyState> ParseTallyMetadata(std::string_view text)
{
    if (text.find("tally") == std::string_view::npos)
        return std::nullopt;
    return TallyState{IsTrue(AttributeValue(text, "on_program=\"")), IsTrue(AttributeValue(text, "on_preview=\""))};
}

}  // namespace multiviewer
