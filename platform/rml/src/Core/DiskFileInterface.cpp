/*
 * The default file interface, used when the program sets none. A `FileHandle` is a C `FILE*`
 * opened for binary reading, and each method forwards to the matching stdio call.
 */
#include "DiskFileInterface.h"

#include <cstdio>

namespace Rml
{

FileHandle DiskFileInterface::Open(const String& path)
{
    return reinterpret_cast<FileHandle>(std::fopen(path.c_str(), "rb"));
}

void DiskFileInterface::Close(FileHandle file)
{
    if (file)
        std::fclose(reinterpret_cast<FILE*>(file));
}

size_t DiskFileInterface::Read(void* buffer, size_t size, FileHandle file)
{
    return std::fread(buffer, 1, size, reinterpret_cast<FILE*>(file));
}

bool DiskFileInterface::Seek(FileHandle file, long offset, int origin)
{
    return std::fseek(reinterpret_cast<FILE*>(file), offset, origin) == 0;
}

size_t DiskFileInterface::Tell(FileHandle file)
{
    long position = std::ftell(reinterpret_cast<FILE*>(file));
    // An `ftell` failure (-1) is reported as position 0.
    return position < 0 ? 0 : static_cast<size_t>(position);
}

}  // namespace Rml
