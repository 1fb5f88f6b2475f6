/*
 * Byte-wise string helpers cover splitting on one delimiter, a suffix test, local timestamps,
 * pattern and byte replacement, case change and trimming. The mutating helpers change their
 * argument in place and return it, so calls can be chained.
 */
#include "StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>

namespace multiviewer
{
namespace
{

// The <cctype> functions take an unsigned char value (or EOF); a plain char above 0x7F is
// negative and must not reach them.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::vector<std::string> Split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    SplitInto(text, delimiter, pieces);
    return pieces;
}

void SplitInto(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    // getline returns a piece for each delimiter it reaches and for any trailing text, so "a,,b,"
    // gives "a", "", "b".
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string GetTimestampString()
{
    return GetTimestampString(std::time(nullptr));
}

std::string GetTimestampString(int64_t secondsSince1970)
{
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one, so concurrent calls do
    // not interfere.
    localtime_r(&moment, &local);
    char text[64];
    // strftime returns 0 when the text does not fit. With a four-digit year the form takes 19
    // characters, well inside 64.
    const size_t length = std::strftime(text, sizeof text, "%d-%m-%Y %H-%M-%S", &local);
    return std::string(text, length);
}

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    // An empty pattern would match at every position without moving on.
    if (pattern.empty())
        return text;
    std::string result;
    size_t from = 0;
    // Searching resumes after each match, so replacement text is never rescanned and "aaa" with
    // "aa" to "b" gives "ba".
    for (size_t found; (found = text.find(pattern, from)) != std::string::npos; from = found + pattern.size())
    {
        result.append(text, from, found - from);
        result += replacement;
    }
    result.append(text, from);
    return result;
}

std::string& ReplaceChars(std::string& text, char replacement, const std::string& characters)
{
    for (char& c : text)
    {
        if (characters.find(c) != std::string::npos)
            c = replacement;
    }
    return text;
}

std::string& ToLower(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string& ToUpper(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string& Trim(std::string& text)
{
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsSpace));
    // base() of the reverse iterator points just past the last non-space byte. An all-space text
    // is already empty after the first erase.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), IsSpace).base(), text.end());
    return text;
}

}  // namespace multiviewer
