#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file with the content so that a crash at any moment leaves either the old file
// or the new one, never a torn mix: the content goes to a new file beside it, is flushed to
// the disk, and then renamed over the old name. Returns false (the old file untouched) on any
// failure; never throws.
bool WriteWholeFileSafely(const std::string& path, const std::string& content);

}  // namespace multiviewer
