/*
 * Checks the data file system built over a base folder, which is a cascade of the data folder and
 * the data.dat archive beside it. A file in the folder hides the archive's file of the same path,
 * and files found in only one member still open. The fixture writes both members into a temporary
 * folder before each test, and CreateDataFileSystem is given that folder ending in a slash. The
 * tests also cover path normalisation, logging on a miss, merged existence checks and listings,
 * and the Add order of a hand-built CCascadingVfs. They cover a missing or non-archive data.dat,
 * and the process-wide instance that can be read, exchanged and restored.
 */
#include "ArchiveVfs.h"
#include "CascadingVfs.h"
#include "DataFileSystem.h"
#include "FileSystemVfs.h"
#include "LogLines.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace multiviewer;

namespace
{

using Names = std::vector<std::string>;

// base/data holds a.rml and folder-only.txt; base/data.dat holds a.rml, archive-only.txt and
// gui/b.svg with other contents.
class DataFolderAndArchive : public testing::Test
{
protected:
    void SetUp() override
    {
        m_base.Write("data/gui/a.rml", "from the folder");
        m_base.Write("data/folder-only.txt", "folder");
        // ArchiveBytes builds the archive in memory. Its gui/a.rml has contents different from the
        // folder's copy, so reading that file shows which member served it.
        m_base.Write("data.dat", ArchiveBytes({{"/gui/a.rml", "from the archive"},
                                               {"/archive-only.txt", "archive"},
                                               {"/gui/b.svg", "<svg/>"}}));
    }

    // Ends in a slash, the same form GetExecutableFolder returns, so data and data.dat are found
    // directly beneath it.
    std::string Base() const { return m_base.Path() + "/"; }

    CTempFolder m_base;
};

TEST_F(DataFolderAndArchive, FolderHidesTheArchiveAndEachServesItsOwnFiles)
{
    // Capture starts before the file system is built, so any message logged during construction
    // would also fail the empty-log check at the end.
    CLogLines log;
    auto fs = CreateDataFileSystem(Base());
    // The second path shows that a leading slash and a ./ segment reduce to gui/a.rml before
    // lookup, and it still reaches the folder's copy.
    const std::pair<const char*, const char*> reads[] = {
        {"gui/a.rml", "from the folder"}, {"/gui/./a.rml", "from the folder"},
        {"folder-only.txt", "folder"},    {"archive-only.txt", "archive"},
        {"gui/b.svg", "<svg/>"},
    };
    for (const auto& [path, contents] : reads)
    {
        auto file = fs->Open(path);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(ReadAll(*file), contents) << path;
    }
    EXPECT_EQ(log.Lines(), Names{});
}

TEST_F(DataFolderAndArchive, MissLogsOneErrorWithTheNormalisedPath)
{
    auto fs = CreateDataFileSystem(Base());
    // Captured after construction so only the failed open is counted. The logged path is the
    // normalised one, without the leading slash or ./ segment.
    CLogLines log;
    EXPECT_EQ(fs->Open("/gui/./missing.rml"), nullptr);
    EXPECT_EQ(log.Lines(), Names{"ERROR Unable to open file `gui/missing.rml'"});
}

TEST_F(DataFolderAndArchive, PathThatNormalisesToNothingIsNotThereAndNotLogged)
{
    auto fs = CreateDataFileSystem(Base());
    CLogLines log;
    // A parent step, a backslash, a drive prefix, an empty path and a lone dot each normalise to
    // nothing. Such paths are reported absent by all three calls without any error line, unlike an
    // ordinary miss.
    for (const char* path : {"../data/gui/a.rml", "gui\\a.rml", "c:/gui/a.rml", "", "."})
    {
        EXPECT_EQ(fs->Open(path), nullptr) << path;
        EXPECT_FALSE(fs->FileExists(path)) << path;
        EXPECT_FALSE(fs->DirectoryExists(path)) << path;
    }
    EXPECT_EQ(log.Lines(), Names{});
}

TEST_F(DataFolderAndArchive, ExistenceAndListingsJoinTheMembers)
{
    auto fs = CreateDataFileSystem(Base());
    EXPECT_TRUE(fs->FileExists("folder-only.txt"));
    EXPECT_TRUE(fs->FileExists("archive-only.txt"));
    // gui exists only as a folder in both members, so it counts as a directory and never as a
    // file.
    EXPECT_FALSE(fs->FileExists("gui"));
    EXPECT_TRUE(fs->DirectoryExists("gui"));

    Names names;
    fs->List("", names);
    // The folder's names in its own order, then the archive's new ones in byte order.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
              (std::set<std::string>{"gui", "folder-only.txt"}));
    EXPECT_EQ(names[2], "archive-only.txt");
    fs->List("gui", names);
    // The second List replaced the root names rather than appending to them. a.rml is in both
    // members yet appears once, and b.svg comes from the archive alone.
    EXPECT_EQ(names, (Names{"a.rml", "b.svg"}));
}

TEST_F(DataFolderAndArchive, CascadeAsksItsMembersInTheOrderAdded)
{
    CFileSystemVfs folder(m_base.Path() + "/data");
    CArchiveVfs archive(m_base.Path() + "/data.dat");
    CCascadingVfs archiveFirst;
    // With the archive added first it wins for gui/a.rml, so precedence follows the order of Add
    // calls, not the kind of member.
    archiveFirst.Add(&archive);
    archiveFirst.Add(&folder);
    auto file = archiveFirst.Open("gui/a.rml");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), "from the archive");

    CLogLines log;
    // A cascade with no members still logs the miss, using the same message as a populated one.
    CCascadingVfs empty;
    EXPECT_EQ(empty.Open("gui/a.rml"), nullptr);
    EXPECT_EQ(log.Lines(), Names{"ERROR Unable to open file `gui/a.rml'"});
}

TEST(DataFileSystem, MissingArchiveOrFolderInItsPlaceLeavesTheFolderAlone)
{
    // Covers no data.dat at all and a data.dat that is a folder. Neither may log during
    // construction, and the folder's gui/a.rml inside the fake archive must not be served.
    for (const bool archiveIsAFolder : {false, true})
    {
        CTempFolder base;
        base.Write("data/x.txt", "x");
        if (archiveIsAFolder)
            base.Write("data.dat/gui/a.rml", "not an archive");
        CLogLines log;
        auto fs = CreateDataFileSystem(base.Path() + "/");
        EXPECT_EQ(log.Lines(), Names{});
        auto file = fs->Open("x.txt");
        ASSERT_TRUE(file);
        EXPECT_EQ(ReadAll(*file), "x");
        EXPECT_EQ(fs->Open("gui/a.rml"), nullptr);
        EXPECT_EQ(log.Lines(), Names{"ERROR Unable to open file `gui/a.rml'"});
    }
}

TEST(DataFileSystem, ExecutableFolderIsTheFolderOfThisProgram)
{
    const std::string folder = GetExecutableFolder();
    // /proc/self/exe is a Linux link to the running binary, so this check relies on that platform.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(folder, program.parent_path().string() + "/");
}

TEST(VirtualFileSystemInstance, DefaultsToDataInTheWorkingFolderAndCanBeReplaced)
{
    CTempFolder folder;
    folder.Write("data/x.txt", "working folder");
    folder.Write("other/x.txt", "other");
    const auto previousWorkingFolder = std::filesystem::current_path();
    // The default instance is the data folder under the working folder, so the working folder is
    // switched first and restored at the end.
    std::filesystem::current_path(folder.Path());

    CVirtualFileSystem* initial = CVirtualFileSystem::GetInstance();
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(CVirtualFileSystem::GetInstance(), initial);
    auto file = initial->Open("x.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), "working folder");

    // Setting null leaves the current instance in place.
    CVirtualFileSystem::SetInstance(nullptr);
    EXPECT_EQ(CVirtualFileSystem::GetInstance(), initial);

    auto replacement = std::make_unique<CFileSystemVfs>(folder.Path() + "/other");
    CVirtualFileSystem* replacementPointer = replacement.get();
    // Exchanging with null installs nothing and returns null; the next exchange still returns the
    // initial instance.
    EXPECT_EQ(CVirtualFileSystem::ExchangeInstance(nullptr), nullptr);
    auto previous = CVirtualFileSystem::ExchangeInstance(std::move(replacement));
    EXPECT_EQ(previous.get(), initial);
    EXPECT_EQ(CVirtualFileSystem::GetInstance(), replacementPointer);
    file = CVirtualFileSystem::GetInstance()->Open("x.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), "other");

    // Puts the original back so later tests in this process see the default instance.
    CVirtualFileSystem::SetInstance(std::move(previous));
    EXPECT_EQ(CVirtualFileSystem::GetInstance(), initial);
    std::filesystem::current_path(previousWorkingFolder);
}

}  // namespace
