// data-packer <folder> <archive>: writes every regular file under the folder into the archive,
// in ascending byte order of their paths. Files whose path the program could never look up
// (hidden names, forbidden characters) are left out with a warning. The archive is written to
// a temporary file beside it and renamed over it only when complete.
#include "ArchiveFormat.h"
#include "VirtualFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace multiviewer;

namespace
{

// Each entry is one archive member: the file its bytes come from, plus the name and size recorded
// in the table.
struct Entry
{
    std::string name;  // "/" followed by the path relative to the folder
    fs::path source;
    uint64_t size;
};

// Throws when the value exceeds INT32_MAX; for example, a file of 2147483648 bytes is one byte too
// many.
int32_t CheckedInt32(uint64_t value, const std::string& what)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw std::runtime_error(what + " does not fit in the archive format");
    return static_cast<int32_t>(value);
}

std::vector<Entry> CollectFiles(const fs::path& folder)
{
    std::vector<Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(folder))
    {
        if (!item.is_regular_file())
            continue;
        const std::string relative = item.path().lexically_relative(folder).generic_string();
        // A path is kept only when NormalizePath leaves it unchanged.
        if (NormalizePath(relative) != relative)
        {
            std::cerr << "data-packer: skipping " << relative << ": not reachable as an asset path\n";
            continue;
        }
        entries.push_back({"/" + relative, item.path(), item.file_size()});
    }
    // Comparing names byte by byte fixes the order of both the table and the file data, whatever
    // order the directory iterator returns.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// For each entry, the table holds an int32 name length, the name bytes, then an int32 size.
std::string BuildTable(const std::vector<Entry>& entries)
{
    std::string table;
    for (const Entry& entry : entries)
    {
        archive::AppendInt32(table, CheckedInt32(entry.name.size(), "the name " + entry.name));
        table += entry.name;
        archive::AppendInt32(table, CheckedInt32(entry.size, "the size of " + entry.name));
    }
    // The header stores the table length as an int32, so the whole table must fit in one too.
    CheckedInt32(table.size(), "the table of contents");
    return table;
}

void CopyExactly(const Entry& entry, std::ostream& out)
{
    std::ifstream in(entry.source, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    uint64_t copied = 0;
    // Each read asks only for the bytes still owed, capped at the 64 KiB buffer, so a file that
    // has grown is never copied past its recorded size.
    while (in && copied < entry.size)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min<uint64_t>(buffer.size(), entry.size - copied)));
        out.write(buffer.data(), in.gcount());
        copied += static_cast<uint64_t>(in.gcount());
    }
    // A short count means the file shrank, and a byte left to peek means it grew; either way the
    // recorded size no longer matches.
    if (copied != entry.size || in.peek() != std::ifstream::traits_type::eof())
        throw std::runtime_error(entry.source.string() + " changed while it was packed");
}

void WriteArchive(const std::vector<Entry>& entries, const fs::path& archivePath)
{
    const std::string table = BuildTable(entries);
    const fs::path temporary = archivePath.string() + ".tmp";
    try
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
        std::string header(archive::kMagic, sizeof(archive::kMagic));
        archive::AppendInt32(header, static_cast<int32_t>(table.size()));
        // The archive is written as the magic, the table length, the table, then every file's
        // bytes back to back in table order.
        out << header << table;
        for (const Entry& entry : entries)
            CopyExactly(entry, out);
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temporary.string());
        out.close();
        // The rename is reached only after every copy and write has succeeded, so a partial
        // archive never takes the final name.
        fs::rename(temporary, archivePath);
    }
    catch (...)
    {
        // The error code stops a failed removal from replacing the exception that is rethrown.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: data-packer <folder> <archive>\n";
        // The program exits with 2 for wrong usage, 1 for any caught failure, and 0 on success.
        return 2;
    }
    try
    {
        const auto entries = CollectFiles(argv[1]);
        WriteArchive(entries, argv[2]);
        std::cout << "data-packer: " << entries.size() << " files packed into " << argv[2] << "\n";
    }
    catch (const std::exception& error)
    {
        std::cerr << "data-packer: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
