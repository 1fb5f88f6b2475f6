/*
 * Splits a command line into words in one pass, ending a word at each blank or tab outside double
 * quotes.
 */
#include "os/Process.h"

namespace multiviewer::os
{

std::vector<std::string> SplitCommandLine(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : text)
    {
        if (c == '"')
        {
            quoted = !quoted;
            // This marks a word even when nothing else follows, so a bare "" pair yields an empty
            // word.
            inWord = true;
        }
        else if ((c == ' ' || c == '\t') && !quoted)
        {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

}  // namespace multiviewer::os
