#include "SessionName.h"

#include "StringHelpers.h"

namespace multiviewer
{

std::optional<std::string> CleanSessionName(const std::string& name)
{
    std::string cleaned = name;
    ToLower(ReplaceChars(Trim(cleaned), '_', "\\/:?\"<>|*"));
    if (cleaned.empty() || cleaned == "." || cleaned == "..")
        return std::nullopt;
    return cleaned;
}

}  // namespace multiviewer
