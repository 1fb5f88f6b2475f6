#pragma once

#include <cstdint>
#include <string>
#include <vector>

// String helpers work on bytes. Text is UTF-8; in the C locale that the program runs in, the
// case and white-space helpers leave every byte from 0x80 up as it is.
namespace multiviewer
{

// Pieces between delimiters, empty ones included; a trailing delimiter adds no empty piece and
// an empty text gives none.
std::vector<std::string> Split(const std::string& text, char delimiter);
// As Split, appending the pieces to `pieces`.
void SplitInto(const std::string& text, char delimiter, std::vector<std::string>& pieces);

bool EndsWith(const std::string& text, const std::string& suffix);

// The current local time as "%d-%m-%Y %H-%M-%S".
std::string GetTimestampString();
// The local time of a moment, in seconds since 1970, in the same form.
std::string GetTimestampString(int64_t secondsSince1970);

// Every non-overlapping occurrence of pattern, searched from the left, replaced.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
// Every byte of text that occurs in characters becomes replacement.
std::string& ReplaceChars(std::string& text, char replacement, const std::string& characters);

std::string& ToLower(std::string& text);
std::string& ToUpper(std::string& text);
// Removes leading and trailing white space.
std::string& Trim(std::string& text);

}  // namespace multiviewer
