// Damaged archives (truncated, bytes flipped, integer fields set to extremes) either are refused
// as invalid or open and read within bounds; none may crash or read outside memory (run under
// AddressSanitizer).
#include "ArchiveVfs.h"
#include "TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

using multiviewer::CArchiveVfs;
using multiviewer::CVirtualFileSystem;

namespace
{

// Entries of several sizes, including an empty one and nested folders, give the table a spread of
// name lengths and data sizes to damage.
const ArchiveEntries kEntries = {
    {"/gui/view/overview.rml", std::string(300, 'o')},
    {"/gui/img/a.svg", "<svg/>"},
    {"/gui/font/Lato-Bold.ttf", std::string(100, 'f')},
    {"/shaders/gui.vs.glsl", "void main() {}"},
    {"/empty", ""},
};

// Offsets of the table size and of every name length and data size in the intact archive.
std::vector<size_t> IntegerFieldOffsets()
{
    // Layout as these offsets assume: the table size at 4, then per entry a 4-byte name length,
    // the name and a 4-byte data size. For example, /gui/view/overview.rml (22 bytes) puts fields
    // at 8 and 34, and the next entry at 38.
    std::vector<size_t> offsets = {4};
    size_t entry = 8;
    for (const auto& [name, bytes] : kEntries)
    {
        offsets.push_back(entry);
        offsets.push_back(entry + 4 + name.size());
        entry += 8 + name.size();
    }
    return offsets;
}

std::vector<std::string> CorruptedArchives()
{
    const std::string intact = ArchiveBytes(kEntries);
    std::vector<std::string> archives;
    // Every third prefix length, from empty up to just short of the whole archive.
    for (size_t length = 0; length < intact.size(); length += 3)
        archives.push_back(intact.substr(0, length));

    for (size_t offset : IntegerFieldOffsets())
    {
        // Zero, small counts, and values at and near the signed and unsigned 32-bit limits, where
        // offset sums can overflow or wrap.
        for (uint32_t value : {0u, 1u, 7u, 0x7FFFFFF0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u})
        {
            std::string archive = intact;
            archive.replace(offset, 4, LittleEndian32(value));
            archives.push_back(archive);
        }
    }

    const size_t tableEnd = intact.size() - 420;  // the data of all entries is 420 bytes
    std::mt19937 random(2024);
    // Limiting most flips to the table lands them on sizes and names rather than on payload bytes,
    // which no check could notice.
    std::uniform_int_distribution<size_t> inTable(0, tableEnd - 1);
    std::uniform_int_distribution<size_t> anywhere(0, intact.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    std::uniform_int_distribution<int> flips(1, 4);
    for (int i = 0; i < 400; ++i)
    {
        std::string archive = intact;
        for (int n = flips(random); n > 0; --n)
        {
            // Every fourth archive takes its flips anywhere in the file; the others only in the
            // table.
            const size_t at = i % 4 == 3 ? anywhere(random) : inTable(random);
            archive[at] = static_cast<char>(archive[at] ^ (1 << bit(random)));
        }
        // Every fifth is also cut at a random length, combining flipped bits with truncation.
        if (i % 5 == 4)
            archive.resize(anywhere(random));
        archives.push_back(archive);
    }
    return archives;
}

// Reads what the file offers by every means, checking that it never exceeds its size.
void ExerciseFile(CVirtualFileSystem::CFile& file, size_t archiveSize, const std::string& what)
{
    // Size comes from the possibly damaged table, so every total is bounded by the real archive
    // length as well.
    const size_t size = file.Size();
    char buffer[64];
    size_t total = 0;
    for (size_t read; (read = file.Read(buffer, sizeof(buffer))) > 0;)
    {
        ASSERT_LE(read, sizeof(buffer)) << what;
        total += read;
        ASSERT_LE(total, std::min(size, archiveSize)) << what;
    }
    // Seeks before the start, past the end and from each origin. After each one the position must
    // not be negative, and a read must not exceed the bytes left before Size.
    for (const auto& [offset, origin] : std::vector<std::pair<int64_t, int>>{{-1, 0}, {-1, 2}, {1, 2}, {-7, 1}, {3, 0}})
    {
        file.Seek(offset, origin);
        const int64_t position = file.Tell();
        ASSERT_GE(position, 0) << what;
        const size_t read = file.Read(buffer, sizeof(buffer));
        ASSERT_LE(static_cast<int64_t>(read), std::max<int64_t>(0, static_cast<int64_t>(size) - position)) << what;
    }
    file.Seek(0, 0);
    std::istream& stream = file.GetStream();
    total = 0;
    // The gcount test also counts the last partial block, whose read sets the fail state.
    while (stream.read(buffer, sizeof(buffer)) || stream.gcount() > 0)
    {
        total += static_cast<size_t>(stream.gcount());
        ASSERT_LE(total, std::min(size, archiveSize)) << what;
    }
}

TEST(CorruptArchive, IsRefusedOrReadsWithinBounds)
{
    CTempFolder folder;
    const auto archives = CorruptedArchives();
    ASSERT_GT(archives.size(), 500u);
    int refused = 0;
    for (size_t i = 0; i < archives.size(); ++i)
    {
        const std::string what = "archive " + std::to_string(i);
        const std::string path = folder.Write("data.dat", archives[i]);
        std::unique_ptr<CArchiveVfs> archive;
        try
        {
            archive = std::make_unique<CArchiveVfs>(path);
        }
        catch (const std::runtime_error& error)
        {
            // Refusal must come as this exact message; any other runtime_error fails the check,
            // and other exception types escape the test.
            EXPECT_STREQ(error.what(), "Invalid archive file") << what;
            ++refused;
            continue;
        }
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : kEntries)
            paths.push_back(name);
        std::vector<std::string> names;
        // Opens what each listing names too, so entries whose names were damaged are exercised and
        // not just the intact paths.
        for (const std::string parent : {"", "gui", "gui/view", "gui/img", "gui/font", "shaders"})
        {
            archive->List(parent, names);
            for (const auto& name : names)
                paths.push_back(parent + "/" + name);
        }
        for (const auto& candidate : paths)
        {
            // Damaged names may fail to open; only the files that do open are read.
            if (auto file = archive->Open(candidate))
                ExerciseFile(*file, archives[i].size(), what + " " + candidate);
        }
    }
    // The damage must actually reach the checks, not only the data bytes.
    EXPECT_GT(refused, 200);
    // At least one damaged archive must open, so the read paths are reached and not only the
    // refusals.
    EXPECT_LT(refused, static_cast<int>(archives.size()));
}

}  // namespace
