// Files from the disk folder and from the archive behave the same for read, seek, tell and
// stream; the archived file sits between two neighbours whose bytes must never leak into it.
#include "ArchiveVfs.h"
#include "FileSystemVfs.h"
#include "TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using multiviewer::CArchiveVfs;
using multiviewer::CFileSystemVfs;
using multiviewer::CVirtualFileSystem;

namespace
{

const std::string kContent = "0123456789";

// Byte i is 'a' + i % 26, so in a 3000-byte file a dropped, repeated or shifted block changes the
// comparison.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

enum class Backend
{
    Disk,
    Archive
};

class FileAccess : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // The same two files go to the disk folder and into the archive, so both backends must
        // serve identical bytes.
        const ArchiveEntries files = {{"x.bin", kContent}, {"big.txt", Pattern(3000)}};
        // The 64-byte neighbours before and after the files mean a read past an archived entry's
        // bounds picks up B or A bytes and fails the comparisons.
        ArchiveEntries entries = {{"/before", std::string(64, 'B')}};
        for (const auto& [name, bytes] : files)
        {
            m_folder.Write("data/" + name, bytes);
            entries.push_back({"/" + name, bytes});
        }
        entries.push_back({"/after", std::string(64, 'A')});
        if (GetParam() == Backend::Disk)
            m_fs = std::make_unique<CFileSystemVfs>(m_folder.Path() + "/data");
        else
            m_fs = std::make_unique<CArchiveVfs>(m_folder.Write("data.dat", ArchiveBytes(entries)));
    }

    // Records the failure but still returns null, leaving the caller's ASSERT to stop the test.
    std::unique_ptr<CVirtualFileSystem::CFile> Open(const std::string& path)
    {
        auto file = m_fs->Open(path);
        EXPECT_TRUE(file) << path;
        return file;
    }

    CTempFolder m_folder;
    std::unique_ptr<CVirtualFileSystem> m_fs;
};

// Empty prefix; the name generator labels the two instances Disk and Archive.
INSTANTIATE_TEST_SUITE_P(, FileAccess, testing::Values(Backend::Disk, Backend::Archive),
                         [](const auto& info) { return info.param == Backend::Disk ? "Disk" : "Archive"; });

// One operation on an open file and what must follow from it.
struct Step
{
    enum Kind
    {
        Seek,
        Read
    } kind;
    int64_t offset;    // Seek: offset
    int origin;        // Seek: origin
    size_t count;      // Read: bytes asked
    std::string read;  // Read: bytes expected
    // Checked after every step of either kind.
    int64_t tell;      // position expected afterwards
};

Step SeekTo(int64_t offset, int origin, int64_t tell)
{
    return {Step::Seek, offset, origin, 0, "", tell};
}

Step ReadOf(size_t count, std::string read, int64_t tell)
{
    return {Step::Read, 0, 0, count, std::move(read), tell};
}

struct Script
{
    const char* what;
    std::vector<Step> steps;
};

TEST_P(FileAccess, ReadSeekAndTellFollowTheFile)
{
    // kFar lies far beyond the 10-byte file yet leaves room to add to it; adding kMax to any
    // positive position overflows int64_t.
    constexpr int64_t kFar = int64_t{1} << 40;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Origins 0, 1 and 2 are start, current and end. A seek landing before zero or overflowing
    // leaves the position unchanged: at 4, a seek of -5 from here stays at 4. A seek past the end
    // is kept, and reads there return nothing.
    const Script scripts[] = {
        {"read more than there is", {ReadOf(100, "0123456789", 10), ReadOf(1, "", 10)}},
        {"read in pieces", {ReadOf(3, "012", 3), ReadOf(3, "345", 6), ReadOf(0, "", 6), ReadOf(5, "6789", 10)}},
        {"from the end", {SeekTo(-2, 2, 8), ReadOf(2, "89", 10)}},
        {"from the start before any read", {SeekTo(3, 0, 3), ReadOf(2, "34", 5)}},
        {"back from the current position", {ReadOf(4, "0123", 4), SeekTo(-3, 1, 1), ReadOf(2, "12", 3)}},
        {"forward from the current position", {SeekTo(2, 1, 2), ReadOf(1, "2", 3)}},
        {"before the start from the start", {SeekTo(-1, 0, 0), ReadOf(3, "012", 3)}},
        {"before the start from here", {ReadOf(4, "0123", 4), SeekTo(-5, 1, 4), ReadOf(1, "4", 5)}},
        {"before the start from the end", {ReadOf(2, "01", 2), SeekTo(-11, 2, 2), ReadOf(1, "2", 3)}},
        {"to the start from the end", {SeekTo(-10, 2, 0), ReadOf(1, "0", 1)}},
        {"at the end", {SeekTo(10, 0, 10), ReadOf(4, "", 10)}},
        {"past the end", {SeekTo(5, 2, 15), ReadOf(10, "", 15), SeekTo(-1, 2, 9), ReadOf(5, "9", 10)}},
        {"far past the end", {SeekTo(kFar, 0, kFar), ReadOf(1, "", kFar), SeekTo(-kFar, 1, 0), ReadOf(1, "0", 1)}},
        {"position overflowing 64 bits", {SeekTo(kFar, 0, kFar), SeekTo(kMax, 1, kFar), SeekTo(kMax, 2, kFar)}},
    };
    for (const auto& script : scripts)
    {
        auto file = Open("x.bin");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Size(), kContent.size());
        EXPECT_EQ(file->Tell(), 0);
        for (size_t i = 0; i < script.steps.size(); ++i)
        {
            const Step& step = script.steps[i];
            if (step.kind == Step::Seek)
            {
                file->Seek(step.offset, step.origin);
            }
            else
            {
                // Eight spare bytes, so a Read that returned more than asked would still stay in
                // the buffer and show up as a longer string.
                std::string bytes(step.count + 8, '\0');
                bytes.resize(file->Read(bytes.data(), step.count));
                EXPECT_EQ(bytes, step.read) << script.what << ", step " << i;
            }
            EXPECT_EQ(file->Tell(), step.tell) << script.what << ", step " << i;
        }
    }
}

// Origins outside 0 to 2 throw rather than being folded into one of the three.
TEST_P(FileAccess, UnknownSeekOriginIsRefused)
{
    auto file = Open("x.bin");
    ASSERT_TRUE(file);
    EXPECT_THROW(file->Seek(1, 3), std::runtime_error);
    EXPECT_THROW(file->Seek(1, -1), std::runtime_error);
}

TEST_P(FileAccess, StreamReadsOnFromTheCurrentPosition)
{
    auto file = Open("x.bin");
    ASSERT_TRUE(file);
    file->Seek(4, 0);
    // The stream begins at the file's current position, here 4, and not at its start.
    std::string rest((std::istreambuf_iterator<char>(file->GetStream())), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "456789");
}

TEST_P(FileAccess, StreamDeliversEveryByteThenTheEnd)
{
    auto file = Open("big.txt");
    ASSERT_TRUE(file);
    std::istream& stream = file->GetStream();
    std::string bytes(4000, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Asking for 4000 yields exactly the 3000 bytes and sets eof.
    EXPECT_EQ(stream.gcount(), 3000);
    EXPECT_TRUE(stream.eof());
    bytes.resize(static_cast<size_t>(stream.gcount()));
    EXPECT_EQ(bytes, Pattern(3000));
}

TEST_P(FileAccess, ReadsAfterAStreamReachedTheEndStillWork)
{
    auto file = Open("x.bin");
    ASSERT_TRUE(file);
    std::string all((std::istreambuf_iterator<char>(file->GetStream())), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, kContent);
    // Draining the stream must leave the file able to seek and read; the position is taken from
    // the file, not from the stream's state.
    file->Seek(-3, 2);
    EXPECT_EQ(file->Tell(), 7);
    char bytes[3] = {};
    ASSERT_EQ(file->Read(bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
}

TEST(FileSystemVfs, OnlyRegularFilesOpen)
{
    CTempFolder folder;
    folder.Write("data/gui/view/x.rml", "<rml/>");
    CFileSystemVfs fs(folder.Path() + "/data");
    EXPECT_EQ(fs.Open("gui"), nullptr);
    // A trailing slash names a directory, so this path does not open either.
    EXPECT_EQ(fs.Open("gui/view/"), nullptr);
    EXPECT_FALSE(fs.FileExists("gui/view"));
    EXPECT_TRUE(fs.DirectoryExists("gui/view"));
    EXPECT_FALSE(fs.DirectoryExists("gui/view/x.rml"));
    EXPECT_FALSE(fs.DirectoryExists("nothing"));
    EXPECT_TRUE(fs.FileExists("gui/view/x.rml"));
    EXPECT_FALSE(fs.FileExists("gui/view/y.rml"));
    // A path that climbs out of the root is refused even though it leads back into it.
    EXPECT_FALSE(fs.FileExists("gui/view/../../../data/gui/view/x.rml"));
    // Dot segments and doubled slashes are normalised before the lookup.
    auto file = fs.Open("./gui//view/x.rml");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 6u);
}

TEST(FileSystemVfs, ListsTheEntriesOfAFolder)
{
    CTempFolder folder;
    folder.Write("data/gui/a.rml", "");
    folder.Write("data/gui/img/b.svg", "");
    CFileSystemVfs fs(folder.Path() + "/data");
    // The left-over entry shows that List replaces the vector's contents.
    std::vector<std::string> names{"left over"};
    fs.List("gui", names);
    // Sorted because the listing order of a disk folder is not relied on.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.rml", "img"}));
    fs.List("", names);
    EXPECT_EQ(names, std::vector<std::string>{"gui"});
    // A missing folder and a path naming a file both list as empty.
    fs.List("missing", names);
    EXPECT_EQ(names, std::vector<std::string>{});
    fs.List("gui/a.rml", names);
    EXPECT_EQ(names, std::vector<std::string>{});
}

}  // namespace
