/*
 * Lends persistently mapped unpack buffers and recycles them behind GL fences. Lend hands out a
 * buffer of the last asked size that is neither lent nor fenced, and its deleter brings it back
 * through Return. On the GL thread, an upload goes Bind, texture upload with a null pointer, then
 * Uploaded, which fences the buffer. Service clears the fences GL has passed, drops buffers of
 * other sizes once they are back, and makes new ones up to the pool's count. Lend never makes
 * buffers itself: a new size returns null until Service has run.
 */
#include "PixelUnpackPool.h"

#include <algorithm>

namespace multiviewer
{

namespace
{

// Enough for the picture GL reads, the one being made and a few queued between them.
constexpr size_t kBuffersPerPool = 5;
// Persistent keeps the mapping valid while GL uses the buffer. Coherent makes CPU writes visible
// to GL without an explicit flush.
constexpr GLbitfield kMapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

}  // namespace

std::shared_ptr<CPixelUnpackPool> CPixelUnpackPool::Create()
{
    // The function pointers are checked as well as the version flags, since each of them is called
    // later.
    if (!(GLEW_VERSION_4_4 || GLEW_ARB_buffer_storage) || !glBufferStorage || !glMapBufferRange || !glFenceSync)
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<CPixelUnpackPool>(new CPixelUnpackPool());
}

CPixelUnpackPool::~CPixelUnpackPool() = default;

std::shared_ptr<uint8_t[]> CPixelUnpackPool::Lend(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || bytes == 0)
        return nullptr;
    // Recorded even when no buffer is returned, so the next Service makes buffers of this size.
    m_wanted = bytes;
    for (Buffer& buffer : m_buffers)
    {
        if (buffer.lent || buffer.fence || buffer.size != bytes)
            continue;
        buffer.lent = true;
        // The deleter holds the pool, so the pool outlives every lent buffer. Return runs on
        // whichever thread drops the last reference.
        return std::shared_ptr<uint8_t[]>(buffer.bytes,
                                          [pool = shared_from_this()](uint8_t* bytes) { pool->Return(bytes); });
    }
    return nullptr;
}

void CPixelUnpackPool::Return(uint8_t* bytes)
{
    std::lock_guard lock(m_mutex);
    for (Buffer& buffer : m_buffers)
        if (buffer.bytes == bytes)
            buffer.lent = false;
}

bool CPixelUnpackPool::Bind(const uint8_t* bytes)
{
    std::lock_guard lock(m_mutex);
    auto buffer = std::find_if(m_buffers.begin(), m_buffers.end(),
                               [&](const Buffer& b) { return b.lent && b.bytes == bytes; });
    if (buffer == m_buffers.end())
        return false;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer->name);
    return true;
}

void CPixelUnpackPool::Uploaded(const uint8_t* bytes)
{
    // Unbound first, so that later uploads from ordinary memory are not read as offsets into this
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    std::lock_guard lock(m_mutex);
    for (Buffer& buffer : m_buffers)
    {
        if (buffer.bytes != bytes)
            continue;
        if (buffer.fence)
            glDeleteSync(buffer.fence);
        // Any older fence is replaced. The new fence signals once every command issued so far,
        // this upload included, has finished.
        buffer.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

void CPixelUnpackPool::Service()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    for (Buffer& buffer : m_buffers)
    {
        if (!buffer.fence)
            continue;
        // A zero timeout only polls, so Service never blocks on the GPU.
        const GLenum status = glClientWaitSync(buffer.fence, 0, 0);
        if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED)
        {
            glDeleteSync(buffer.fence);
            buffer.fence = nullptr;
        }
    }
    // Buffers of another size than asked for go once they are back.
    std::erase_if(m_buffers, [&](Buffer& buffer) {
        if (buffer.lent || buffer.size == m_wanted)
            return false;
        Delete(buffer);
        return true;
    });
    // Nothing has been asked for yet, so there is no size to make buffers of.
    if (m_wanted == 0)
        return;
    while (m_buffers.size() < kBuffersPerPool)
    {
        Buffer buffer;
        buffer.size = m_wanted;
        glGenBuffers(1, &buffer.name);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer.name);
        // Immutable storage of exactly the wanted size. m_wanted is non-zero here because of the
        // check above.
        glBufferStorage(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(buffer.size), nullptr, kMapping);
        buffer.bytes = static_cast<uint8_t*>(
            glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(buffer.size), kMapping));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        if (!buffer.bytes)
        {
            // The driver would not map it: pictures are uploaded from ordinary memory instead.
            Delete(buffer);
            // The pool may stay below its count. The next Service tries again, and until then Lend
            // may return null.
            return;
        }
        m_buffers.push_back(buffer);
    }
}

void CPixelUnpackPool::Close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    // Lent buffers stay in the list, still mapped, because their memory is still in use.
    std::erase_if(m_buffers, [](Buffer& buffer) {
        if (buffer.lent)
            return false;
        Delete(buffer);
        return true;
    });
}

size_t CPixelUnpackPool::BufferCount()
{
    std::lock_guard lock(m_mutex);
    // Buffers of an older size that are still out are not counted.
    return static_cast<size_t>(
        std::count_if(m_buffers.begin(), m_buffers.end(), [&](const Buffer& b) { return b.size == m_wanted; }));
}

size_t CPixelUnpackPool::LentCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_buffers.begin(), m_buffers.end(), [](const Buffer& b) { return b.lent; }));
}

void CPixelUnpackPool::Delete(Buffer& buffer)
{
    if (buffer.fence)
        glDeleteSync(buffer.fence);
    if (buffer.name)
    {
        // Deleting a mapped buffer unmaps it.
        glDeleteBuffers(1, &buffer.name);
    }
    // Resetting to defaults leaves name 0 and fence null, so a second Delete does nothing.
    buffer = Buffer();
}

}  // namespace multiviewer
