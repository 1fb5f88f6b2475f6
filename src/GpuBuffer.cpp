/*
 * Wraps one GL buffer object: factories generate a name, then Allocate makes mutable or immutable
 * storage and fills it directly or through a mapped range. Upload, Download, Save and Load copy
 * through a GpuBufferMapping on GL_ARRAY_BUFFER, so each leaves that binding on this buffer.
 * Resize swaps in a fresh GL name rather than respecifying storage, and every (re)allocation ends
 * in OnStorageAllocated, the hook a derived class overrides.
 */
#include "GpuBuffer.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace multiviewer
{

// Allocate is a separate step because a virtual call made in this constructor would not reach a
// derived OnStorageAllocated.
CGpuBuffer::CGpuBuffer(GLenum target, GLenum usage, uint64_t size, bool immutable)
    : m_size(size), m_immutable(immutable), m_target(target), m_usage(usage)
{
    glGenBuffers(1, &m_name);
    glBindBuffer(target, m_name);
}

// No GL name is generated, so m_name stays 0 and the destructor deletes nothing.
CGpuBuffer::CGpuBuffer(uint64_t size) : m_size(size) {}

CGpuBuffer::~CGpuBuffer()
{
    if (m_name != 0)
        glDeleteBuffers(1, &m_name);
}

std::unique_ptr<CGpuBuffer> CGpuBuffer::Create(GLenum target, uint64_t size, GLenum usage, const void* data,
                                               int64_t dataLength)
{
    auto buffer = std::make_unique<CGpuBuffer>(target, usage, size, false);
    buffer->Allocate(target, usage, 0, data, dataLength);
    return buffer;
}

std::unique_ptr<CGpuBuffer> CGpuBuffer::CreateImmutable(GLenum target, uint64_t size, GLbitfield storageFlags,
                                                        const void* data, int64_t dataLength)
{
    auto buffer = std::make_unique<CGpuBuffer>(target, 0, size, true);
    buffer->Allocate(target, 0, storageFlags, data, dataLength);
    return buffer;
}

void CGpuBuffer::MakeStorage(const void* data)
{
    if (m_immutable)
        glBufferStorage(m_target, static_cast<GLsizeiptr>(m_size), data, m_storageFlags);
    else
        glBufferData(m_target, static_cast<GLsizeiptr>(m_size), data, m_usage);
}

void CGpuBuffer::Allocate(GLenum target, GLenum usage, GLbitfield storageFlags, const void* data, int64_t dataLength)
{
    m_target = target;
    m_usage = usage;
    // A length of -1 hands data straight to the storage call; any other length allocates
    // uninitialised storage and uploads afterwards, so size 256 with length 64 fills bytes 0 to
    // 63.
    const bool wholeData = dataLength == -1;
    // Host copies go through mappings, which immutable storage allows only when asked for.
    m_storageFlags = m_immutable && !wholeData ? storageFlags | GL_MAP_READ_BIT | GL_MAP_WRITE_BIT : storageFlags;
    glBindBuffer(target, m_name);
    MakeStorage(wholeData ? data : nullptr);
    OnStorageAllocated();
    // With no data the storage stays uninitialised.
    if (data != nullptr && !wholeData)
        Upload(data, static_cast<uint64_t>(dataLength), 0);
}

bool CGpuBuffer::Upload(const void* source, uint64_t length, uint64_t offset)
{
    // Fits subtracts offset from the size rather than adding it to length, so no sum overflows:
    // offset 100 and length 50 on a 120-byte buffer is refused.
    if (!Fits(offset, length))
        return false;
    if (length == 0)
        return true;
    // Mapping rebinds GL_ARRAY_BUFFER to this buffer; the range is unmapped when mapping goes out
    // of scope.
    GpuBufferMapping mapping(*this, GL_ARRAY_BUFFER, offset, length, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    if (mapping.Pointer() == nullptr)
        return false;
    std::memcpy(mapping.Pointer(), source, length);
    return true;
}

bool CGpuBuffer::Download(uint64_t length, void* destination)
{
    if (!Fits(0, length))
        return false;
    if (length == 0)
        return true;
    GpuBufferMapping mapping(*this, GL_ARRAY_BUFFER, 0, length, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    if (mapping.Pointer() == nullptr)
        return false;
    std::memcpy(destination, mapping.Pointer(), length);
    return true;
}

void CGpuBuffer::Resize(uint64_t newSize, bool keepContents)
{
    // An unchanged size returns at once, so contents stay even when keepContents is false.
    if (newSize == m_size)
        return;
    // A new name is needed because immutable storage cannot be specified twice; without keeping,
    // the old one goes first and the new storage is uninitialised.
    if (!keepContents)
    {
        glDeleteBuffers(1, &m_name);
        glGenBuffers(1, &m_name);
        glBindBuffer(m_target, m_name);
        m_size = newSize;
        MakeStorage(nullptr);
        OnStorageAllocated();
        return;
    }
    // The old name lives until glCopyBufferSubData has read it: growing 100 bytes to 160 copies
    // 100, shrinking to 40 copies 40.
    const GLuint oldName = m_name;
    const uint64_t kept = std::min(m_size, newSize);
    glGenBuffers(1, &m_name);
    glBindBuffer(m_target, m_name);
    m_size = newSize;
    MakeStorage(nullptr);
    OnStorageAllocated();
    glBindBuffer(GL_COPY_READ_BUFFER, oldName);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(kept));
    glDeleteBuffers(1, &oldName);
}

bool CGpuBuffer::WriteStreamCount(std::ostream& output, uint64_t count)
{
    // The four bytes are read back as signed, so 2^31 or more is refused before anything is
    // written.
    if (count > static_cast<uint64_t>(INT32_MAX))
        return false;
    const uint8_t bytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                              static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    output.write(reinterpret_cast<const char*>(bytes), 4);
    return static_cast<bool>(output);
}

bool CGpuBuffer::ReadStream(std::istream& input, std::unique_ptr<uint8_t[]>& bytes, uint64_t& count)
{
    uint8_t countBytes[4] = {};
    if (!input.read(reinterpret_cast<char*>(countBytes), 4))
        return false;
    // Little-endian and signed: bytes 2, 1, 0, 0 give 258, and a set top bit reads as negative and
    // is refused.
    const int32_t announced = static_cast<int32_t>(uint32_t{countBytes[0]} | uint32_t{countBytes[1]} << 8 |
                                                   uint32_t{countBytes[2]} << 16 | uint32_t{countBytes[3]} << 24);
    if (announced < 0 || announced > kMaxStreamBytes)
        return false;
    // Read in pieces: a count that the stream does not back never costs its whole size up front.
    constexpr size_t kPiece = 1 << 20;
    std::vector<uint8_t> received;
    while (received.size() < static_cast<size_t>(announced))
    {
        const size_t piece = std::min(kPiece, static_cast<size_t>(announced) - received.size());
        const size_t before = received.size();
        received.resize(before + piece);
        if (!input.read(reinterpret_cast<char*>(received.data() + before), static_cast<std::streamsize>(piece)))
            return false;
    }
    count = static_cast<uint64_t>(announced);
    // At least one byte, so an empty stream still yields a non-null array.
    bytes = std::make_unique<uint8_t[]>(received.empty() ? 1 : received.size());
    std::copy(received.begin(), received.end(), bytes.get());
    return true;
}

bool CGpuBuffer::Save(std::ostream& output)
{
    if (!WriteStreamCount(output, m_size))
        return false;
    if (m_size == 0)
        return true;
    GpuBufferMapping mapping(*this, GL_ARRAY_BUFFER, 0, m_size, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    if (mapping.Pointer() == nullptr)
        return false;
    output.write(static_cast<const char*>(mapping.Pointer()), static_cast<std::streamsize>(m_size));
    return static_cast<bool>(output);
}

bool CGpuBuffer::Load(std::istream& input)
{
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t count = 0;
    if (!ReadStream(input, bytes, count))
        return false;
    // ReadStream came first so a refused stream changes nothing; Resize drops the old contents, or
    // does nothing when the size matches and the copy below overwrites them.
    Resize(count, false);
    if (count == 0)
        return true;
    GpuBufferMapping mapping(*this, GL_ARRAY_BUFFER, 0, count, GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
    if (mapping.Pointer() == nullptr)
        return false;
    std::memcpy(mapping.Pointer(), bytes.get(), count);
    return true;
}

void CGpuBuffer::Bind(GLenum target)
{
    glBindBuffer(target, m_name);
}

void CGpuBuffer::BindRange(GLenum target, GLuint index)
{
    glBindBufferBase(target, index, m_name);
}

void CGpuBuffer::BindRange(GLenum target, GLuint index, uint64_t offset, uint64_t length)
{
    glBindBufferRange(target, index, m_name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

void CGpuBuffer::Invalidate()
{
    glInvalidateBufferData(m_name);
}

void CGpuBuffer::Invalidate(uint64_t offset, uint64_t length)
{
    glInvalidateBufferSubData(m_name, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

GpuBufferMapping::GpuBufferMapping(const CGpuBuffer& buffer, GLenum target, GLenum access) : m_target(target)
{
    // Binding changes the caller's binding of the target; the pointer is null when glMapBuffer
    // fails.
    glBindBuffer(target, buffer.GetGlName());
    m_pointer = glMapBuffer(target, access);
}

GpuBufferMapping::GpuBufferMapping(const CGpuBuffer& buffer, GLenum target, uint64_t offset, uint64_t length,
                                   GLbitfield access)
    : m_target(target)
{
    glBindBuffer(target, buffer.GetGlName());
    m_pointer = glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

// glUnmapBuffer acts on whatever is bound to the target, so this buffer must still be bound there;
// failed mappings are not unmapped.
GpuBufferMapping::~GpuBufferMapping()
{
    if (m_pointer != nullptr)
        glUnmapBuffer(m_target);
}

}  // namespace multiviewer
