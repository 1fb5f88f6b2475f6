/*
 * Builds the byte inputs of file tests: the whole readable contents of a virtual file, 32-bit
 * little-endian numbers, and archive images made from name and data pairs.
 */
#include "TestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadAll(multiviewer::CVirtualFileSystem::CFile& file)
{
    std::string bytes(file.Size() + 16, '\0');
    // The buffer is trimmed to what Read actually returned.
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return bytes;
}

std::string LittleEndian32(uint32_t value)
{
    // The low byte comes first: 0x01020304 gives the bytes 04 03 02 01.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

std::string ArchiveBytes(const ArchiveEntries& entries)
{
    std::string table;
    std::string data;
    for (const auto& [name, bytes] : entries)
    {
        table += LittleEndian32(static_cast<uint32_t>(name.size())) + name +
                 LittleEndian32(static_cast<uint32_t>(bytes.size()));
        data += bytes;
    }
    // The size field counts the table's bytes only, not the magic or the field itself.
    return "QXMV" + LittleEndian32(static_cast<uint32_t>(table.size())) + table + data;
}
