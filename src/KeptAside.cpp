#include "KeptAside.h"

#include "PartialFile.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace multiviewer
{
namespace
{

// Beyond this many kept copies the next one is refused rather than searched for without end.
constexpr int kMaxKeptCopies = 1000;

std::string KeptName(const std::string& path, int number)
{
    return path + ".bad" + (number == 0 ? "" : "." + std::to_string(number));
}

// Renames from to to unless to exists; errno is EEXIST when it does.
bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a new link is refused on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

// Moves from to the first kept name of path that is free (moved is then true), or gives the
// first taken one that already holds what from holds, by alreadyKept.
std::optional<std::string> MoveToKeptName(const std::string& from, const std::string& path,
                                          const std::function<bool(const std::string&)>& alreadyKept, bool& moved)
{
    moved = false;
    for (int number = 0; number < kMaxKeptCopies; ++number)
    {
        const std::string name = KeptName(path, number);
        if (MoveWithoutReplacing(from, name))
        {
            moved = true;
            return name;
        }
        if (errno != EEXIST)
            return std::nullopt;
        if (alreadyKept(name))
            return name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> MoveAside(const std::string& path)
{
    bool moved = false;
    return MoveToKeptName(
        path, path, [](const std::string&) { return false; }, moved);
}

std::optional<std::string> KeepCopyAside(const std::string& path, const std::string& content)
{
    CPartialFile partial(std::filesystem::path(path).parent_path().string());
    if (!partial.Fill(content, kOwnerOnlyMode))
        return std::nullopt;
    bool moved = false;
    std::optional<std::string> kept = MoveToKeptName(
        partial.Path(), path, [&content](const std::string& name) { return ReadWholeFile(name) == content; }, moved);
    if (moved)
        partial.Placed();
    return kept;
}

}  // namespace multiviewer
