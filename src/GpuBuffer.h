#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include <GL/glew.h>

namespace multiviewer
{

// One OpenGL buffer object: mutable or immutable storage, binding, host copies through buffer
// mapping, resizing with or without its contents, and a byte-stream form (a 4-byte
// little-endian count, then the bytes). Every GL call needs the caller's GL context current.
class CGpuBuffer
{
public:
    // Generates the name and binds it to the target; no storage yet.
    CGpuBuffer(GLenum target, GLenum usage, uint64_t size, bool immutable);
    // Mutable (glBufferData) or immutable (glBufferStorage) storage, then Allocate. A data length of
    // -1 means the data covers the whole buffer.
    static std::unique_ptr<CGpuBuffer> Create(GLenum target, uint64_t size, GLenum usage, const void* data = nullptr,
                                              int64_t dataLength = -1);
    static std::unique_ptr<CGpuBuffer> CreateImmutable(GLenum target, uint64_t size, GLbitfield storageFlags,
                                                       const void* data = nullptr, int64_t dataLength = -1);

    // Called after every (re)allocation of storage.
    virtual void OnStorageAllocated() {}
    // Deletes the GL name when the buffer owns one.
    virtual ~CGpuBuffer();
    // length bytes from source into [offset, offset + length); false when that reaches beyond the
    // buffer or the mapping fails.
    virtual bool Upload(const void* source, uint64_t length, uint64_t offset);
    // The first length bytes into destination; false beyond the buffer or when the mapping fails.
    virtual bool Download(uint64_t length, void* destination);
    // Nothing when the size is unchanged; keeping copies min(old, new) bytes into new storage.
    virtual void Resize(uint64_t newSize, bool keepContents);
    // The stream form; false for a buffer of 2^31 bytes or more, which the count cannot hold.
    virtual bool Save(std::ostream& output);
    // Reads the stream form; a negative count, one beyond the cap or a short stream is refused and
    // leaves the buffer as it was.
    virtual bool Load(std::istream& input);

    void Allocate(GLenum target, GLenum usage, GLbitfield storageFlags, const void* data, int64_t dataLength);
    void Bind(GLenum target);
    void BindRange(GLenum target, GLuint index);
    void BindRange(GLenum target, GLuint index, uint64_t offset, uint64_t length);
    void Invalidate();
    void Invalidate(uint64_t offset, uint64_t length);

    GLuint GetGlName() const { return m_name; }
    uint64_t GetSize() const { return m_size; }
    void SetSize(uint64_t size) { m_size = size; }
    bool IsImmutable() const { return m_immutable; }

    // The most a stream count may announce: larger buffers are not made from a stream.
    static constexpr int64_t kMaxStreamBytes = int64_t{1} << 30;

protected:
    // A buffer without any GL object: for forms that keep their bytes elsewhere and must not touch
    // GL (threads without a context).
    explicit CGpuBuffer(uint64_t size);
    // Reads a stream count and the bytes behind it; false (nothing changed) when refused.
    static bool ReadStream(std::istream& input, std::unique_ptr<uint8_t[]>& bytes, uint64_t& count);
    static bool WriteStreamCount(std::ostream& output, uint64_t count);
    bool Fits(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

private:
    void MakeStorage(const void* data);

    GLuint m_name = 0;
    uint64_t m_size = 0;
    bool m_immutable = false;
    GLenum m_target = 0;
    GLenum m_usage = 0;
    GLbitfield m_storageFlags = 0;
};

// A scoped mapping of a whole buffer (glMapBuffer) or a range (glMapBufferRange), unmapped when it
// goes. Pointer is null when the mapping failed.
class GpuBufferMapping
{
public:
    GpuBufferMapping(const CGpuBuffer& buffer, GLenum target, GLenum access);
    GpuBufferMapping(const CGpuBuffer& buffer, GLenum target, uint64_t offset, uint64_t length, GLbitfield access);
    ~GpuBufferMapping();
    GpuBufferMapping(const GpuBufferMapping&) = delete;
    GpuBufferMapping& operator=(const GpuBufferMapping&) = delete;

    void* Pointer() const { return m_pointer; }

private:
    GLenum m_target;
    void* m_pointer = nullptr;
};

}  // namespace multiviewer
