#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// The form in which a session name names its file: trimmed of white space, each backslash,
// slash, colon, question mark, double quote, less-than, greater-than, vertical bar and asterisk
// turned into "_", and in lower case. Nothing when no file may carry the name: empty after
// trimming, or "." or "..", which name folders. A name cleaned this way never leads out of the
// sessions folder.
std::optional<std::string> CleanSessionName(const std::string& name);

}  // namespace multiviewer
