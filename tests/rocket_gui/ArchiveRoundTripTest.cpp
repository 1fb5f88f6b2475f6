// The packer and the archive file system agree: the build's packed data.dat holds exactly the
// laid-out data folder, and the packer writes the archive layout byte for byte.
#include "ArchiveVfs.h"
#include "FileSystemVfs.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

using multiviewer::CArchiveVfs;
using multiviewer::CFileSystemVfs;
using multiviewer::CVirtualFileSystem;

// posix_spawn is given this environment, so the child runs with the test's own variables.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

// Every regular file under folder, as a path relative to it with "/" separators.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    // Sorted in plain string order, as FilesInArchive also is, so the two lists compare directly.
    std::sort(files.begin(), files.end());
    return files;
}

// Every file reachable in an archive, found by walking its listings from the root.
std::vector<std::string> FilesInArchive(CArchiveVfs& archive, const std::string& folder = "")
{
    std::vector<std::string> files;
    std::vector<std::string> names;
    archive.List(folder, names);
    for (const auto& name : names)
    {
        // The root is listed with an empty folder name, so top-level paths take no leading slash.
        const std::string path = folder.empty() ? name : folder + "/" + name;
        // A name is checked as a file and as a folder separately, and a folder is walked down
        // into.
        if (archive.FileExists(path))
            files.push_back(path);
        if (archive.DirectoryExists(path))
        {
            const auto inner = FilesInArchive(archive, path);
            files.insert(files.end(), inner.begin(), inner.end());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

int RunPacker(const std::string& folder, const std::string& archive)
{
    // posix_spawn does not search PATH, so MV_DATA_PACKER is run from exactly the path given.
    std::vector<std::string> args = {MV_DATA_PACKER, folder, archive};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A packer that cannot be started counts as a failed run, -1.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit by signal also gives -1; otherwise the packer's own exit code is returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ArchiveRoundTrip, BuiltArchiveHoldsTheLaidOutDataFolderByteForByte)
{
    const auto files = FilesUnder(MV_DATA_FOLDER);
    // Makes sure the data folder really holds the expected files, so an empty folder cannot make
    // the comparison pass.
    ASSERT_NE(std::find(files.begin(), files.end(), "gui/font/Lato-Bold.ttf"), files.end());

    CArchiveVfs archive(MV_DATA_ARCHIVE);
    CFileSystemVfs folder(MV_DATA_FOLDER);
    EXPECT_EQ(FilesInArchive(archive), files);
    for (const auto& path : files)
    {
        auto packed = archive.Open(path);
        auto original = folder.Open(path);
        ASSERT_TRUE(packed && original) << path;
        // Sizes are checked against the file on disk as well as by comparing contents.
        EXPECT_EQ(packed->Size(), fs::file_size(fs::path(MV_DATA_FOLDER) / path)) << path;
        EXPECT_TRUE(ReadAll(*packed) == ReadAll(*original)) << path;
    }
}

TEST(ArchiveRoundTrip, PackerWritesTheLayoutInByteOrderAndSkipsUnreachableNames)
{
    CTempFolder work;
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    // The input holds every byte value, names that differ only in case, an empty file, hidden
    // entries at two levels and an empty folder. Only the three visible files may reach the
    // archive.
    work.Write("in/gui/b.bin", everyByte);
    work.Write("in/gui/B.txt", "upper");
    work.Write("in/a.txt", "");
    work.Write("in/gui/.hidden", "hidden");
    work.Write("in/.git/config", "ignored");
    fs::create_directories(work.Path() + "/in/empty-folder");
    const std::string archivePath = work.Path() + "/data.dat";

    ASSERT_EQ(RunPacker(work.Path() + "/in", archivePath), 0);
    // Entries are expected in byte order, so B.txt comes before b.bin, and each name begins with a
    // slash.
    EXPECT_EQ(ReadTextFile(archivePath),
              ArchiveBytes({{"/a.txt", ""}, {"/gui/B.txt", "upper"}, {"/gui/b.bin", everyByte}}));
    // No temporary file may be left beside the archive.
    EXPECT_FALSE(fs::exists(archivePath + ".tmp"));

    CArchiveVfs archive(archivePath);
    auto file = archive.Open("gui/b.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), everyByte);
}

TEST(ArchiveRoundTrip, PackerFailsWithoutTouchingTheArchiveWhenTheFolderIsMissing)
{
    CTempFolder work;
    const std::string archivePath = work.Write("data.dat", "previous");
    // With no input folder the packer fails, and the existing archive keeps its old contents.
    EXPECT_NE(RunPacker(work.Path() + "/missing", archivePath), 0);
    EXPECT_EQ(ReadTextFile(archivePath), "previous");
    EXPECT_FALSE(fs::exists(archivePath + ".tmp"));
}

}  // namespace
