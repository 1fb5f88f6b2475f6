#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// A typed session name as the user meant it: trimmed of white space, and each backslash, slash,
// colon, question mark, double quote, less-than, greater-than, vertical bar and asterisk turned
// into "_"; its case is kept. Empty when only white space was typed.
std::string TidySessionName(const std::string& typed);

// The form in which a session name names its file: tidied as above and in lower case. Nothing
// when no file may carry the name: empty after trimming, or "." or "..", which name folders. A
// name cleaned this way never leads out of the sessions folder.
std::optional<std::string> CleanSessionName(const std::string& name);

}  // namespace multiviewer
