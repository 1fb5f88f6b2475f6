/*
 * Normalises asset paths and forwards them to the virtual Internal operations of the installed
 * file system. The installed file system is one process-wide instance held in a function-local
 * static. GetInstance creates a default one over "data" when nothing has been installed.
 */
#include "VirtualFileSystem.h"

#include "FileSystemVfs.h"

#include <cstring>
#include <utility>

namespace multiviewer
{

namespace
{

// Characters that no asset path may hold: drive letters, Windows separators and wildcards.
bool IsForbiddenPathByte(char byte)
{
    // strchr also finds the string's terminating NUL, so byte 0 is excluded explicitly.
    return byte != '\0' && std::strchr("\"*:<>?\\|", byte) != nullptr;
}

std::unique_ptr<CVirtualFileSystem>& Instance()
{
    static std::unique_ptr<CVirtualFileSystem> instance;
    return instance;
}

}  // namespace

std::string NormalizePath(const std::string& path)
{
    std::string result;
    const size_t length = path.size();
    size_t i = 0;
    while (i < length)
    {
        const char byte = path[i];
        if (IsForbiddenPathByte(byte))
            return {};
        // A dot only starts a "." or ".." component at the path start or right after a '/'.
        const bool beginsComponent = i == 0 || path[i - 1] == '/';
        if (byte == '.' && beginsComponent)
        {
            // A "./" component is dropped.
            if (i + 1 < length && path[i + 1] == '/')
            {
                i += 2;
                continue;
            }
            if (i + 2 < length && path[i + 1] == '.' && path[i + 2] == '/')
            {
                // A "../" with nothing before it would climb above the root. For example, "../a"
                // gives "".
                if (result.empty())
                    return {};
                // result ends in "/": cut it back to just after the "/" before its last component.
                const size_t cut = result.size() >= 2 ? result.rfind('/', result.size() - 2) : std::string::npos;
                // For example, result "a/b/" cuts at the '/' at index 1, leaving "a/". Result "a/"
                // finds no earlier '/' and is cleared.
                if (cut == std::string::npos)
                    result.clear();
                else
                    result.resize(cut + 1);
                i += 3;
                continue;
            }
        }
        if (byte == '/' || byte == '.')
        {
            // This drops leading slashes and dots and collapses repeated slashes. For example,
            // "//a" gives "a", "a//b" gives "a/b" and "a/.b" gives "a/b".
            if (!result.empty() && result.back() != '/')
                result += byte;
        }
        else
        {
            result += byte;
        }
        ++i;
    }
    return result;
}

std::unique_ptr<CVirtualFileSystem::CFile> CVirtualFileSystem::Open(const std::string& path)
{
    const std::string normalized = NormalizePath(path);
    // An empty normalised path is invalid here, so OpenInternal is never asked for it.
    if (normalized.empty())
        return nullptr;
    return OpenInternal(normalized);
}

bool CVirtualFileSystem::FileExists(const std::string& path)
{
    const std::string normalized = NormalizePath(path);
    return !normalized.empty() && FileExistsInternal(normalized);
}

bool CVirtualFileSystem::DirectoryExists(const std::string& path)
{
    const std::string normalized = NormalizePath(path);
    return !normalized.empty() && DirectoryExistsInternal(normalized);
}

void CVirtualFileSystem::List(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    // Unlike the other operations, the empty result is passed on, and ListInternal treats it as
    // the root.
    ListInternal(NormalizePath(path), names);
}

CVirtualFileSystem* CVirtualFileSystem::GetInstance()
{
    auto& instance = Instance();
    // The default file system is created lazily on first use.
    if (!instance)
        instance = std::make_unique<CFileSystemVfs>("data");
    return instance.get();
}

void CVirtualFileSystem::SetInstance(std::unique_ptr<CVirtualFileSystem> fs)
{
    // Ignoring null keeps an installed instance from being cleared.
    if (fs)
        Instance() = std::move(fs);
}

std::unique_ptr<CVirtualFileSystem> CVirtualFileSystem::ExchangeInstance(std::unique_ptr<CVirtualFileSystem> fs)
{
    if (!fs)
        return nullptr;
    // The previous instance comes back to the caller and can be null when none was created yet.
    return std::exchange(Instance(), std::move(fs));
}

}  // namespace multiviewer
