#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace multiviewer
{

// Turns a path into the form every file system looks up: relative to the root, single "/"
// between components, no "." or ".." components and no leading dots on a component. Returns
// the empty string for a path that cannot name anything (a forbidden character, a "../"
// above the root, nothing left).
std::string NormalizePath(const std::string& path);

// Read-only file system through which every asset is read. Users call the non-virtual
// operations, which normalise the path and hand it to the virtual ones.
class CVirtualFileSystem
{
public:
    // An open file; deleting it closes it.
    class CFile
    {
    public:
        virtual ~CFile() = default;
        // Reads up to count bytes at the current position, never past the end of the file, and
        // advances the position by the number returned.
        virtual size_t Read(void* buffer, size_t count) = 0;
        // Size in bytes, fixed when the file was opened.
        virtual size_t Size() = 0;
        // origin 0: from the start, 1: from the current position, 2: from the end. A position
        // before the start is refused and leaves the position unchanged; a position past the
        // end is kept and reads there return nothing. Any other origin throws
        // std::runtime_error.
        virtual void Seek(int64_t offset, int origin) = 0;
        virtual int64_t Tell() = 0;
        // The file as an input stream reading on from the current position.
        virtual std::istream& GetStream() = 0;
    };

    virtual ~CVirtualFileSystem() = default;

    // Null when the path is not there.
    std::unique_ptr<CFile> Open(const std::string& path);
    bool FileExists(const std::string& path);
    bool DirectoryExists(const std::string& path);
    // Replaces names with the files and folders directly inside the folder; an empty path
    // lists the root.
    void List(const std::string& path, std::vector<std::string>& names);

    // The process-wide instance; a file system over "data" in the working folder until one
    // is set.
    static CVirtualFileSystem* GetInstance();
    // Takes ownership of fs and deletes the previous instance; null is ignored.
    static void SetInstance(std::unique_ptr<CVirtualFileSystem> fs);
    // Installs fs and hands the previous instance back to the caller; null changes nothing and
    // returns null.
    static std::unique_ptr<CVirtualFileSystem> ExchangeInstance(std::unique_ptr<CVirtualFileSystem> fs);

protected:
    virtual std::unique_ptr<CFile> OpenInternal(const std::string& normalizedPath) = 0;
    virtual bool FileExistsInternal(const std::string& normalizedPath) = 0;
    virtual bool DirectoryExistsInternal(const std::string& normalizedPath) = 0;
    // Appends the names directly inside the folder.
    virtual void ListInternal(const std::string& normalizedPath, std::vector<std::string>& names) = 0;
};

}  // namespace multiviewer
