#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace multiviewer
{

// What stands at a path, as far as telling one file from another, and a file from itself after a
// change of its content: equal stamps taken at two times mean the same file, unchanged, was
// there both times (or the path could not be looked at, for the same reason, both times).
struct FileStamp
{
    int Error = 0;  // why the path could not be looked at (ENOENT when nothing is there); 0 otherwise
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;  // time of the last change of the content

    bool operator==(const FileStamp&) const = default;
};

// The stamp of what path names now, a symbolic link followed.
FileStamp StampOf(const std::string& path);

}  // namespace multiviewer
