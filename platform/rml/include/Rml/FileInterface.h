#pragma once

#include "Rml/Types.h"

namespace Rml
{

// How the library reads documents, style sheets and fonts. A handle of 0 means no file.
class FileInterface
{
public:
    virtual ~FileInterface();

    virtual FileHandle Open(const String& path) = 0;
    virtual void Close(FileHandle file) = 0;
    virtual size_t Read(void* buffer, size_t size, FileHandle file) = 0;
    // origin is SEEK_SET, SEEK_CUR or SEEK_END.
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual size_t Tell(FileHandle file) = 0;
    // The default seeks to the end and back.
    virtual size_t Length(FileHandle file);
    // The default opens, reads whole and closes; false when the file cannot be read.
    virtual bool LoadFile(const String& path, String& out_data);
};

}  // namespace Rml
