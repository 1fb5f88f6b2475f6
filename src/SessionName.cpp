#include "SessionName.h"

#include <cctype>

namespace multiviewer
{
namespace
{

// White space as isspace knows it in the "C" locale.
std::string Trimmed(const std::string& text)
{
    static const char* const kBlanks = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<std::string> CleanSessionName(const std::string& name)
{
    static const std::string kNotInFileNames = "\\/:?\"<>|*";
    std::string cleaned = Trimmed(name);
    for (char& c : cleaned)
    {
        if (kNotInFileNames.find(c) != std::string::npos)
            c = '_';
        else
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (cleaned.empty() || cleaned == "." || cleaned == "..")
        return std::nullopt;
    return cleaned;
}

}  // namespace multiviewer
