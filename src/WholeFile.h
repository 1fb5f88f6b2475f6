#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace multiviewer
{

// Largest file ReadWholeFile reads. Six full multiviews take some tens of kilobytes; the limit
// leaves room for hand-kept files with names of megabytes, and keeps a file that is not one of
// ours (a 50 MB one held the GUI thread for seconds) from being parsed at all.
constexpr size_t kMaxWholeFileBytes = size_t{16} << 20;

// The whole content of a regular file of at most maxBytes; nothing when the path names anything
// else (a folder, a named pipe, a device, a socket, or a link to one), when the file is larger,
// or when it cannot be opened or read. Never waits for a writer.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes = kMaxWholeFileBytes);

// What WriteWholeFileSafely did.
struct WholeFileWrite
{
    // Empty when the file was written; otherwise the step that failed, the path it failed on and
    // the system's reason, such as "cannot write /data/.partial-Ab12Cd: No space left on device".
    std::string Failure;

    bool Written() const { return Failure.empty(); }
};

// Replaces the file with the content so that a crash at any moment leaves either the old file
// or the new one, never a torn mix: the content goes to a partial file beside it, is flushed to
// the disk, and then renamed over the old name. A symbolic link is followed and its target
// replaced, so the link stays. The new file keeps the old one's permission bits; a file made
// anew is readable and writable by its owner alone. A file this process may not write, or one
// that is not a regular file, stays as it is and the write fails, as does any other failure
// (the old file untouched). Never throws.
[[nodiscard]] WholeFileWrite WriteWholeFileSafely(const std::string& path, const std::string& content);

// The file that WriteWholeFileSafely(path, ...) replaces: path itself, or the end of its chain
// of symbolic links (which need not exist yet); its partial files are made in that file's
// folder. Nothing for a chain that loops or cannot be read.
std::optional<std::string> FileWrittenThrough(const std::string& path);

}  // namespace multiviewer
