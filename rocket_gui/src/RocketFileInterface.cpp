/*
 * Connects the GUI library's file callbacks to the virtual file system. Open releases the file
 * object the virtual file system returns and hands it out as an opaque handle, every other call
 * casts that handle back, and Close deletes it, so a handle owns its file from Open to Close. Read
 * clamps each request to the bytes left between the current position and the end.
 */
#include "RocketFileInterface.h"

#include "VirtualFileSystem.h"

#include <algorithm>

namespace multiviewer
{

namespace
{

CVirtualFileSystem::CFile* FileOf(Rml::FileHandle handle)
{
    // The handle is the raw pointer Open released, so it is valid only until Close deletes it.
    return reinterpret_cast<CVirtualFileSystem::CFile*>(handle);
}

}  // namespace

Rml::FileHandle CRocketFileInterface::Open(const Rml::String& path)
{
    return reinterpret_cast<Rml::FileHandle>(CVirtualFileSystem::GetInstance()->Open(path).release());
}

void CRocketFileInterface::Close(Rml::FileHandle file)
{
    delete FileOf(file);
}

size_t CRocketFileInterface::Read(void* buffer, size_t size, Rml::FileHandle file)
{
    CVirtualFileSystem::CFile* opened = FileOf(file);
    const int64_t position = opened->Tell();
    // For a 100-byte file at position 90, a request for 50 bytes reads 10; a negative position, or
    // one past the end, leaves 0 to read.
    const size_t left = position < 0 ? 0 : opened->Size() - std::min(opened->Size(), static_cast<size_t>(position));
    return opened->Read(buffer, std::min(size, left));
}

bool CRocketFileInterface::Seek(Rml::FileHandle file, long offset, int origin)
{
    if (origin < 0 || origin > 2)
        return false;
    FileOf(file)->Seek(offset, origin);
    return true;
}

size_t CRocketFileInterface::Tell(Rml::FileHandle file)
{
    return static_cast<size_t>(FileOf(file)->Tell());
}

size_t CRocketFileInterface::Length(Rml::FileHandle file)
{
    return FileOf(file)->Size();
}

}  // namespace multiviewer
