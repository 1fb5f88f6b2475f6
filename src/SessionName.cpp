/*
 * Normalises typed session names. CleanSessionName builds on TidySessionName, adds lower case, and
 * rejects names that would stand for a folder.
 */
#include "SessionName.h"

#include "StringHelpers.h"

namespace multiviewer
{

std::string TidySessionName(const std::string& typed)
{
    std::string tidy = typed;
    return ReplaceChars(Trim(tidy), '_', "\\/:?\"<>|*");
}

std::optional<std::string> CleanSessionName(const std::string& name)
{
    std::string cleaned = TidySessionName(name);
    ToLower(cleaned);
    if (cleaned.empty() || cleaned == "." || cleaned == "..")
        return std::nullopt;
    return cleaned;
}

}  // namespace multiviewer
