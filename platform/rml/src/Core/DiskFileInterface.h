#pragma once

#include "Rml/FileInterface.h"

namespace Rml
{

// Reads files from disk; used until the program sets a file interface of its own.
class DiskFileInterface : public FileInterface
{
public:
    FileHandle Open(const String& path) override;
    void Close(FileHandle file) override;
    size_t Read(void* buffer, size_t size, FileHandle file) override;
    bool Seek(FileHandle file, long offset, int origin) override;
    size_t Tell(FileHandle file) override;
};

}  // namespace Rml
