#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// Files the program cannot use are kept for the user under the first free one of the names
// path + ".bad", ".bad.1", ".bad.2" and so on; a copy kept before is never replaced.

// Moves the file (whatever it is: a folder, a link or a pipe as well) to its kept name. Returns
// that name; nothing when the file could not be moved, in which case it stays where it was.
std::optional<std::string> MoveAside(const std::string& path);

// Keeps the content under path's next kept name, unless one of the kept copies already holds
// exactly this content. Returns the name that holds it; nothing when it could not be written.
std::optional<std::string> KeepCopyAside(const std::string& path, const std::string& content);

}  // namespace multiviewer
