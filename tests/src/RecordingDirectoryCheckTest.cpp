// Whether a folder can take recordings: what the user is told, and that the test leaves the
// folder as it found it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "FileText.h"
#include "RecordingDirectoryCheck.h"
#include "TempFolder.h"

namespace multiviewer
{
namespace
{

TEST(RecordingDirectoryCheck, NamesWhatKeepsRecordingsOut)
{
    CTempFolder folder;
    const std::string file = folder.Write("a-file", "x");
    std::filesystem::create_directory(folder.File("read-only"));
    chmod(folder.File("read-only").c_str(), 0555);
    // Nobody can write into a read-only folder but the super-user, who can write anywhere.
    const std::string readOnlyResult = geteuid() == 0 ? "" : "Recording directory is not writable.";
    const struct
    {
        std::string directory;
        std::string expected;
    } cases[] = {
        {folder.Path(), ""},
        {folder.Path() + "/", ""},
        {folder.File("missing"), "Recording directory does not exist."},
        {folder.File("missing/deeper"), "Recording directory does not exist."},
        // A file passes the existence test but takes no files.
        {file, "Recording directory is not writable."},
        {folder.File("read-only"), readOnlyResult},
        // The file system refuses to look: a component longer than any name may be.
        {folder.File(std::string(300, 'n')), "Recording directory cannot be checked: File name too long."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRecordingDirectory(c.directory), c.expected) << c.directory;
    chmod(folder.File("read-only").c_str(), 0755);
}

// The probe leaves the folder as it found it: a file of the user's named like a probe keeps its
// bytes, and no probe is left behind.
TEST(RecordingDirectoryCheck, LeavesTheFolderAsItWas)
{
    CTempFolder folder;
    const std::string dummy = folder.Write("dummy", "the user's own bytes");
    ASSERT_EQ(CheckRecordingDirectory(folder.Path()), "");
    EXPECT_EQ(ReadTextFile(dummy), "the user's own bytes");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace multiviewer
