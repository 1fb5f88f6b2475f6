#pragma once

#include "VirtualFileSystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes bytes to Path()/relativePath, creating the folders on the way; returns the full path.
    std::string Write(const std::string& relativePath, const std::string& bytes) const;

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& path);
// Everything a file reads from its current position, asking for a little more than its size.
std::string ReadAll(multiviewer::CVirtualFileSystem::CFile& file);

// Archive bytes holding the files in the given order, laid out independently of the product
// code: magic, table size, per file (name length, name, data size), then the data.
using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;
std::string ArchiveBytes(const ArchiveEntries& entries);
std::string LittleEndian32(uint32_t value);
