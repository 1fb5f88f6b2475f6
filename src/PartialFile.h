#pragma once

#include <string>
#include <sys/types.h>

namespace multiviewer
{

// Permission bits of the files the program makes: readable and writable by their owner alone.
constexpr mode_t kOwnerOnlyMode = 0600;

// A file being written before it takes its final name: made in the folder of that name under a
// short name of its own (".partial-" and six random characters), so it fits wherever the final
// name fits, however long that is. Its writer holds a lock on it for as long as it exists under
// that name, so one that nobody holds was left by a writer that died mid-write, and
// RemoveAbandonedPartialFiles may take it away.
class CPartialFile
{
public:
    // Creates the file, readable and writable by its owner alone; Valid() is false when it
    // cannot be created, and Failure() says why.
    explicit CPartialFile(const std::string& folder);
    // Removes the file unless it has taken its final name.
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    bool Valid() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Writes the content, gives the file the permission bits and flushes it to the disk.
    bool Fill(const std::string& content, mode_t mode);
    // Renames the file over path, replacing what is there, and makes the rename durable.
    bool Replace(const std::string& path);
    // Why the last step failed: what was being done, on which path, and the system's reason,
    // such as "cannot write /data/.partial-Ab12Cd: No space left on device". Empty while every
    // step has succeeded.
    const std::string& Failure() const { return m_failure; }
    // The file took its final name by other means; it is no longer removed.
    void Placed() { m_placed = true; }

private:
    // Notes the step that failed and the system's error for it; returns false for the step.
    bool Failed(int error, const std::string& step);

    std::string m_path;
    std::string m_failure;
    int m_fd = -1;
    bool m_placed = false;
};

// Whether a file name has the form of a partial file's.
bool IsPartialFileName(const std::string& name);

// Removes the partial files in the folder that no writer holds: those of a writer that was
// killed mid-write. Only what proves to be one of ours goes: a regular file of this user, of
// exactly the partial file's name form, with no other link, that nobody holds locked. One that
// another running program is writing is held under its lock and stays. Anything else stays,
// however much its name looks like a temporary file: a name such as "settings.json.backup" may
// be the user's own copy. Returns how many were removed.
int RemoveAbandonedPartialFiles(const std::string& folder);

}  // namespace multiviewer
