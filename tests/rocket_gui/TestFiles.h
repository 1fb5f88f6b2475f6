#pragma once

#include "FileText.h"
#include "TempFolder.h"
#include "VirtualFileSystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Everything a file reads from its current position, asking for a little more than its size.
std::string ReadAll(multiviewer::CVirtualFileSystem::CFile& file);

// Archive bytes holding the files in the given order, laid out independently of the product
// code: magic, table size, per file (name length, name, data size), then the data.
using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;
std::string ArchiveBytes(const ArchiveEntries& entries);
std::string LittleEndian32(uint32_t value);
