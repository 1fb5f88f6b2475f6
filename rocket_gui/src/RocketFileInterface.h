#pragma once

#include <Rml/FileInterface.h>

namespace multiviewer
{

// The GUI library reads documents, style sheets and fonts through the program's virtual file
// system; a handle owns the open file.
class CRocketFileInterface : public Rml::FileInterface
{
public:
    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override;
    // Origins 0 (start), 1 (current) and 2 (end); false for any other.
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;
    size_t Length(Rml::FileHandle file) override;
};

}  // namespace multiviewer
