/*
 * Tests the archive file system on archives built by ArchiveBytes: the layout of a small example,
 * folders implied by file names, listing order, repeated names, separate read positions, and
 * malformed archives refused with a fixed message. For those, CreateDataFileSystem serves the data
 * folder alone. Each test writes its archive into a fresh temporary folder.
 */
#include "ArchiveVfs.h"
#include "DataFileSystem.h"
#include "LogLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <stdexcept>

using multiviewer::CArchiveVfs;
using multiviewer::CreateDataFileSystem;
using multiviewer::CVirtualFileSystem;

namespace
{

using Names = std::vector<std::string>;

Names ListOf(CVirtualFileSystem& fs, const std::string& folder)
{
    // The list starts non-empty, so each check also proves that List replaces the contents rather
    // than appending to them.
    Names names{"left over"};
    fs.List(folder, names);
    return names;
}

// Returns the constructor's runtime_error message, or "opened" when construction succeeds, so each
// case can be matched to its exact message.
std::string ConstructionError(const std::string& archivePath)
{
    try
    {
        CArchiveVfs archive(archivePath);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "opened";
}

TEST(ArchiveVfs, ExampleArchiveHasTheDocumentedLayoutAndListings)
{
    CTempFolder folder;
    const std::string bytes = ArchiveBytes({{"/gui/a.rml", "abc"}, {"/gui/img/b.svg", "<svg>"}});
    // Four magic bytes and a 4-byte table size come first, then entries of name length, name and
    // data size, then the data. '/gui/a.rml' takes 4 + 10 + 4 = 18 bytes and '/gui/img/b.svg'
    // takes 22, so the table is 40 bytes, data starts at 48 and the total is 56.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(bytes.substr(4, 4), LittleEndian32(40));
    EXPECT_EQ(bytes.substr(48, 3), "abc");
    EXPECT_EQ(bytes.substr(51, 5), "<svg>");

    CArchiveVfs archive(folder.Write("data.dat", bytes));
    EXPECT_EQ(ListOf(archive, ""), Names{"gui"});
    EXPECT_EQ(ListOf(archive, "gui"), (Names{"a.rml", "img"}));
    // A leading slash and '.' parts are accepted in paths.
    EXPECT_EQ(ListOf(archive, "/gui/./img"), Names{"b.svg"});
    // Listing a file, or a folder that does not exist, gives an empty list.
    EXPECT_EQ(ListOf(archive, "gui/a.rml"), Names{});
    EXPECT_EQ(ListOf(archive, "nothing"), Names{});

    EXPECT_TRUE(archive.FileExists("gui/a.rml"));
    EXPECT_TRUE(archive.FileExists("/gui/./img/b.svg"));
    EXPECT_FALSE(archive.FileExists("gui"));
    EXPECT_FALSE(archive.FileExists("gui/img"));
    EXPECT_TRUE(archive.DirectoryExists("gui"));
    EXPECT_TRUE(archive.DirectoryExists("gui/img"));
    EXPECT_FALSE(archive.DirectoryExists("gui/a.rml"));
    // The root is not reported as a directory.
    EXPECT_FALSE(archive.DirectoryExists(""));

    auto a = archive.Open("gui/a.rml");
    auto b = archive.Open("gui/img/b.svg");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Size(), 3u);
    EXPECT_EQ(b->Size(), 5u);
    EXPECT_EQ(ReadAll(*a), "abc");
    EXPECT_EQ(ReadAll(*b), "<svg>");
    EXPECT_EQ(archive.Open("gui/missing.rml"), nullptr);
    EXPECT_EQ(archive.Open("gui"), nullptr);
    // A path that climbs above the root opens nothing.
    EXPECT_EQ(archive.Open("../gui/a.rml"), nullptr);
}

TEST(ArchiveVfs, EmptyArchiveHoldsNothing)
{
    CTempFolder folder;
    CArchiveVfs archive(folder.Write("data.dat", ArchiveBytes({})));
    EXPECT_EQ(ListOf(archive, ""), Names{});
    EXPECT_FALSE(archive.DirectoryExists("gui"));
    EXPECT_EQ(archive.Open("x"), nullptr);
}

TEST(ArchiveVfs, FoldersAreImpliedByEveryNameAndListedInByteOrder)
{
    CTempFolder folder;
    CArchiveVfs archive(folder.Write("data.dat", ArchiveBytes({{"/z.txt", "1"},
                                                               {"/gui/view/x.rml", "2"},
                                                               {"/gui/B.rml", "3"},
                                                               {"/gui/\xC3\xA9.rml", "4"},
                                                               {"/gui/a.rml", "5"},
                                                               {"/shaders/gui.vs.glsl", "6"}})));
    // Listing order is plain byte order: uppercase B (0x42) comes before a (0x61), and the
    // two-byte é, whose first byte is 0xC3, comes after all ASCII names.
    EXPECT_EQ(ListOf(archive, ""), (Names{"gui", "shaders", "z.txt"}));
    EXPECT_EQ(ListOf(archive, "gui"), (Names{"B.rml", "a.rml", "view", "\xC3\xA9.rml"}));
    EXPECT_EQ(ListOf(archive, "gui/view"), Names{"x.rml"});
    EXPECT_EQ(ListOf(archive, "shaders"), Names{"gui.vs.glsl"});
}

TEST(ArchiveVfs, LaterEntryOfTheSameNameWins)
{
    CTempFolder folder;
    CArchiveVfs archive(folder.Write("data.dat", ArchiveBytes({{"/a", "first"}, {"/b", "bee"}, {"/a", "second!"}})));
    auto a = archive.Open("a");
    auto b = archive.Open("b");
    ASSERT_TRUE(a && b);
    // The last entry for a name wins. The name appears once in listings, and b still reads its own
    // bytes, so data offsets also advance past the overridden entry.
    EXPECT_EQ(ReadAll(*a), "second!");
    EXPECT_EQ(ReadAll(*b), "bee");
    EXPECT_EQ(ListOf(archive, ""), (Names{"a", "b"}));
}

TEST(ArchiveVfs, FilesOpenAtTheSameTimeKeepTheirOwnPositions)
{
    CTempFolder folder;
    CArchiveVfs archive(folder.Write("data.dat", ArchiveBytes({{"/x", "0123456789"}})));
    auto first = archive.Open("x");
    auto second = archive.Open("x");
    char bytes[4] = {};
    // Reads through one handle never move the other, so each keeps its own position.
    ASSERT_EQ(first->Read(bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    ASSERT_EQ(second->Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "01");
    ASSERT_EQ(first->Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "45");
    EXPECT_EQ(first->Tell(), 6);
    EXPECT_EQ(second->Tell(), 2);
}

TEST(ArchiveVfs, FileOpensAfterItsArchiveObjectIsGone)
{
    CTempFolder folder;
    const std::string path = folder.Write("data.dat", ArchiveBytes({{"/x", "kept"}}));
    // Declared outside the block, so the archive object is destroyed before any read.
    std::unique_ptr<CVirtualFileSystem::CFile> file;
    {
        CArchiveVfs archive(path);
        file = archive.Open("x");
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*file), "kept");
}

struct InvalidArchive
{
    const char* what;
    std::string bytes;
};

TEST(ArchiveVfs, InvalidArchiveIsRefusedAndTheFolderServesAlone)
{
    // One valid entry: name '/a' with 3 data bytes, 10 table bytes in all.
    const std::string entryA = LittleEndian32(2) + "/a" + LittleEndian32(3);
    // Table sizes count only the entry bytes after the 8-byte header. Each case breaks one rule: a
    // wrong magic, a table size out of range, entries not ending exactly at the table's end, a
    // zero or out-of-range name length, or data running past the file.
    const InvalidArchive cases[] = {
        {"empty file", ""},
        {"short magic", "QXM"},
        {"wrong magic", "QXMW" + LittleEndian32(0)},
        {"magic in lower case", "qxmv" + LittleEndian32(0)},
        {"no table size", "QXMV"},
        {"short table size", std::string("QXMV\x01\x00", 6)},
        {"negative table size", "QXMV" + LittleEndian32(0xFFFFFFFF)},
        {"table larger than the archive", "QXMV" + LittleEndian32(12) + entryA.substr(0, 9)},
        {"table of 3 bytes", "QXMV" + LittleEndian32(3) + "abc"},
        {"name length 0", "QXMV" + LittleEndian32(8) + LittleEndian32(0) + LittleEndian32(0)},
        {"negative name length", "QXMV" + LittleEndian32(9) + LittleEndian32(0xFFFFFFFF) + "/" + LittleEndian32(0)},
        {"name past the table", "QXMV" + LittleEndian32(10) + LittleEndian32(3) + "/a" + LittleEndian32(0)},
        {"size past the table", "QXMV" + LittleEndian32(9) + LittleEndian32(2) + "/a" + std::string(3, '\0')},
        {"negative data size", "QXMV" + LittleEndian32(10) + LittleEndian32(2) + "/a" + LittleEndian32(0x80000000)},
        {"trailing bytes in the table", "QXMV" + LittleEndian32(11) + entryA + "x" + "abc"},
        // 4 + L + 4 wraps to a small number in 32 bits; the entry must still be refused.
        {"name length near the 32-bit limit",
         "QXMV" + LittleEndian32(16) + LittleEndian32(0x7FFFFFFC) + "/abc" + LittleEndian32(0) + LittleEndian32(0)},
        // The data area holds 3 bytes; the entry claims more, up to the 31-bit limit, which a
        // reader would size its buffer by.
        {"data one byte past the end",
         "QXMV" + LittleEndian32(10) + LittleEndian32(2) + "/a" + LittleEndian32(4) + "abc"},
        {"data to the 31-bit limit",
         "QXMV" + LittleEndian32(10) + LittleEndian32(2) + "/a" + LittleEndian32(0x7FFFFFFF) + "abc"},
        {"second entry's data past the end",
         "QXMV" + LittleEndian32(20) + entryA + LittleEndian32(2) + "/b" + LittleEndian32(1) + "abc"},
        {"second entry past the table",
         "QXMV" + LittleEndian32(20) + entryA + LittleEndian32(6) + "/b" + std::string(4, '\0') + "abc"},
    };
    CTempFolder base;
    base.Write("data/in-folder.txt", "folder");
    for (const auto& c : cases)
    {
        // Each case overwrites the same data.dat beside the data folder.
        const std::string archivePath = base.Write("data.dat", c.bytes);
        EXPECT_EQ(ConstructionError(archivePath), "Invalid archive file") << c.what;

        // The program's file system leaves the archive out without a word and serves the folder.
        CLogLines log;
        // With a bad archive, creating the file system logs nothing.
        auto fs = CreateDataFileSystem(base.Path() + "/");
        EXPECT_EQ(log.Lines(), Names{}) << c.what;
        auto file = fs->Open("in-folder.txt");
        ASSERT_TRUE(file) << c.what;
        EXPECT_EQ(ReadAll(*file), "folder") << c.what;
        // Several cases name a file '/a', yet it must not be found, and only this failed open
        // writes a log line.
        EXPECT_EQ(fs->Open("a"), nullptr) << c.what;
        EXPECT_EQ(log.Lines(), Names{"ERROR Unable to open file `a'"}) << c.what;
        // The root lists the folder's file alone.
        EXPECT_EQ(ListOf(*fs, ""), Names{"in-folder.txt"}) << c.what;
    }
}

TEST(ArchiveVfs, MissingArchiveOrFolderCannotBeOpened)
{
    CTempFolder folder;
    EXPECT_EQ(ConstructionError(folder.Path() + "/missing.dat"), "Cannot open archive");
    // A missing path and a path that is a folder give the same message, which differs from the
    // invalid-archive message.
    EXPECT_EQ(ConstructionError(folder.Path()), "Cannot open archive");
}

}  // namespace
